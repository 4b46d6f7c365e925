#include "ZarTest.h"

#include "common/ZarTableView.h"
#include "common/ZarTableWidget.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>

namespace {

// Sizes the table so that exactly `available` pixels are left for columns.
template <typename Table>
void SetAvailable(Table& table, int available)
{
    table.resize(available + table.width() - table.AvailableWidth(), 200);
}

template <typename Table>
QList<int> Widths(const Table& table, int count)
{
    QList<int> widths;
    for (int c = 0; c < count; ++c)
        widths << table.columnWidth(c);
    return widths;
}

}  // namespace

class ZarTablesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Three 100-pixel columns, the first fixed, laid out in 400 pixels: the
    // fixed one stays, the others share the rest.
    void freeColumnsFillTheWidth()
    {
        ZarTableWidget table;
        table.setRowCount(3);
        table.setColumnCount(3);
        table.SetColumnWidth(0, {100, true});
        table.SetColumnWidth(1, {100, false});
        table.SetColumnWidth(2, {100, false});
        SetAvailable(table, 400);
        table.show();
        QCOMPARE(table.AvailableWidth(), 400);
        QCOMPARE(Widths(table, 3), (QList<int>{100, 150, 150}));
        QCOMPARE(table.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(table.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(table.horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);

        // Shrunk to 200: the free columns keep their set width of 100 and the
        // horizontal scroll bar appears.
        SetAvailable(table, 200);
        QCOMPARE(table.AvailableWidth(), 200);
        QCOMPARE(Widths(table, 3), (QList<int>{100, 100, 100}));
        QCOMPARE(table.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        // Wide again: the columns stretch and the scroll bar goes.
        SetAvailable(table, 500);
        QCOMPARE(Widths(table, 3), (QList<int>{100, 200, 200}));
        QCOMPARE(table.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    // Once the user drags a column, resizing the table changes no width.
    void userResizeStopsStretching()
    {
        ZarTableWidget table;
        table.setColumnCount(3);
        for (int c = 0; c < 3; ++c)
            table.SetColumnWidth(c, {100, c == 0});
        SetAvailable(table, 400);
        table.show();
        QVERIFY(!table.UserResized());
        table.horizontalHeader()->resizeSection(1, 180);
        QVERIFY(table.UserResized());
        QCOMPARE(Widths(table, 3), (QList<int>{100, 180, 150}));
        QCOMPARE(table.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        SetAvailable(table, 700);
        QCOMPARE(Widths(table, 3), (QList<int>{100, 180, 150}));
        QCOMPARE(table.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        SetAvailable(table, 250);
        QCOMPARE(Widths(table, 3), (QList<int>{100, 180, 150}));
        QCOMPARE(table.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void columnSettingsOutOfRangeAreIgnored()
    {
        ZarTableWidget table;
        table.setColumnCount(2);
        const int before = table.columnWidth(1);
        table.SetColumnWidth(2, {77, true});
        table.SetColumnWidth(-1, {77, true});
        QCOMPARE(table.columnWidth(1), before);
        QCOMPARE(table.ColumnSetting(2).width, 0);
        table.SetColumnWidth(1, {77, true});
        QCOMPARE(table.columnWidth(1), 77);
        QVERIFY(table.ColumnSetting(1).fixed);

        ZarTableView view;
        view.SetColumnWidth(0, {50, false});  // no model yet
        QCOMPARE(view.ColumnSetting(0).width, 0);
        view.show();  // no model: nothing to lay out
    }

    // Showing a table again must not connect the header twice: a drag of 10
    // pixels widens the column's cell widget by 10, not more.
    void cellWidgetsFollowADragOnce()
    {
        ZarTableWidget table;
        table.setRowCount(2);
        table.setColumnCount(3);
        for (int c = 0; c < 3; ++c)
            table.SetColumnWidth(c, {80, false});
        auto* inColumn = new QLabel(QStringLiteral("in"));
        auto* right = new QLabel(QStringLiteral("right"));
        table.setCellWidget(1, 1, inColumn);
        table.setCellWidget(0, 2, right);
        SetAvailable(table, 300);
        for (int i = 0; i < 3; ++i) {
            table.show();
            QVERIFY(QTest::qWaitForWindowExposed(&table));
            table.hide();
        }
        table.show();
        QVERIFY(ZarTest::WaitFor([&] { return inColumn->isVisible() && right->isVisible(); }));
        // Measured and dragged without the event loop in between, so only
        // the table's own handling of the drag moves the widgets.
        const int width = inColumn->width();
        const int old = table.columnWidth(1);
        table.horizontalHeader()->resizeSection(1, old + 10);
        QCOMPARE(inColumn->width(), width + 10);
        QCOMPARE(right->x(), table.columnViewportPosition(2));
    }

    void cellHelpers()
    {
        ZarTableWidget table;
        table.setRowCount(2);
        table.setColumnCount(2);
        table.SetItem(0, 0, QStringLiteral("text"), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(table.item(0, 0)->text(), QStringLiteral("text"));
        QCOMPARE(table.item(0, 0)->toolTip(), QStringLiteral("text"));
        QCOMPARE(table.item(0, 0)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
        table.SetItem(0, 1, QStringLiteral("red"), QColor(Qt::red), Qt::AlignCenter, QStringLiteral("tip"));
        QCOMPARE(table.item(0, 1)->toolTip(), QStringLiteral("tip"));
        QCOMPARE(table.item(0, 1)->foreground().color(), QColor(Qt::red));
        QCOMPARE(table.item(0, 1)->foreground().style(), Qt::SolidPattern);

        table.setColumnWidth(1, 60);
        table.setRowHeight(1, 40);
        QPixmap picture(200, 100);
        picture.fill(Qt::green);
        table.SetCellPixmap(1, 1, picture, 0.5);
        auto* label = qobject_cast<QLabel*>(table.cellWidget(1, 1));
        QVERIFY(label);
        QCOMPARE(label->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
        QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(40, 20));
        table.SetCellPixmap(1, 1, picture, 1.0);
        QCOMPARE(table.cellWidget(1, 1), label);
        QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(60, 30));

        table.SetCellWidgetToolTip(1, 1, QStringLiteral("picture"));
        QCOMPARE(label->toolTip(), QStringLiteral("picture"));
        table.SetCellWidgetToolTip(0, 0, QStringLiteral("no widget"));  // nothing to do
    }

    void viewKeepsColumnsLikeTheWidget()
    {
        QStandardItemModel model(4, 3);
        ZarTableView view;
        view.setModel(&model);
        view.SetColumnWidth(0, {60, false});
        view.SetColumnWidth(1, {120, true});
        view.SetColumnWidth(2, {60, false});
        view.SetColumnWidth(3, {60, false});  // beyond the model's columns
        QCOMPARE(view.ColumnSetting(3).width, 0);
        SetAvailable(view, 360);
        view.show();
        QCOMPARE(Widths(view, 3), (QList<int>{120, 120, 120}));
        SetAvailable(view, 200);
        QCOMPARE(Widths(view, 3), (QList<int>{60, 120, 60}));
        QCOMPARE(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        view.horizontalHeader()->resizeSection(0, 90);
        QVERIFY(view.UserResized());
        SetAvailable(view, 600);
        QCOMPARE(Widths(view, 3), (QList<int>{90, 120, 60}));
    }
};

ZAR_TEST(ZarTablesTest)
#include "tst_zartables.moc"

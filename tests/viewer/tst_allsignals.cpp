// The all-signals browser's names: the tree of levels named by "/", the
// flat list, and short names.
#include "ZarTest.h"

#include "viewer/AllSignalsTreeModel.h"

namespace {

// The rows as shown: a level's rows follow it, one "." per depth.
QString Shown(const AllSignalsTreeModel& model, const QModelIndex& parent = QModelIndex(), int depth = 0)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        rows << QString(depth, QLatin1Char('.')) + model.data(index).toString();
        const QString below = Shown(model, index, depth + 1);
        if (!below.isEmpty())
            rows << below;
        if (model.parent(index) != parent)
            return QStringLiteral("bad parent of ") + model.data(index).toString();
    }
    return rows.join(' ');
}

}  // namespace

class AllSignalsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void namesAsTreeAndList_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("list");
        QTest::addColumn<bool>("shortNames");
        QTest::addColumn<QString>("shown");
        const QStringList topAbX{"top/a", "top/b", "x"};
        QTest::newRow("tree: a level with its signals, then x") << topAbX << false << false << "top .a .b x";
        QTest::newRow("list with short names") << topAbX << true << true << "a b x";
        QTest::newRow("list with full names") << topAbX << true << false << "top/a top/b x";
        QTest::newRow("levels are shared in first order")
            << QStringList{"u/v/w", "x", "u/y", "u/v/z"} << false << false << "u .v ..w ..z .y x";
        QTest::newRow("empty parts are nodes with empty names")
            << QStringList{"/a", "b/"} << false << false << " .a b .";
        QTest::newRow("levels are case-sensitive") << QStringList{"T/a", "t/b"} << false << false << "T .a t .b";
    }
    void namesAsTreeAndList()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, list);
        QFETCH(bool, shortNames);
        QFETCH(QString, shown);
        AllSignalsTreeModel model;
        model.SetNames(names, list);
        model.SetShortNames(shortNames);
        QCOMPARE(Shown(model), shown);
    }
};

ZAR_TEST(AllSignalsTest)
#include "tst_allsignals.moc"

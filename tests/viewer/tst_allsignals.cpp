// The all-signals browser: the tree of levels named by "/", the flat list
// and short names, the filter, the names a drag carries, the window's
// stored options, and the window opened from the viewer's action.
#include "ZarTest.h"

#include "PanelFixture.h"

#include "viewer/widgets/AllSignalsDialog.h"
#include "viewer/widgets/AllSignalsTree.h"
#include "viewer/model/AllSignalsTreeModel.h"
#include "viewer/model/ShellActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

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

// The rows the tree view shows through its filter, as Shown does.
QString Visible(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex(), int depth = 0)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        rows << QString(depth, QLatin1Char('.')) + model.data(index).toString();
        const QString below = Visible(model, index, depth + 1);
        if (!below.isEmpty())
            rows << below;
    }
    return rows.join(' ');
}

QModelIndex Row(const QAbstractItemModel& model, const QString& text)
{
    const QModelIndexList found =
        model.match(model.index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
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
        // A leading "/" (names read from a VCD) gives a level with an
        // empty name, shown as such.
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

    // The filter is a case-sensitive substring; a level stays while a row
    // below it matches, and a matching level hides its other rows. The
    // names of a drag are every signal below the selected row, filtered
    // out or not, each once.
    void filterAndDraggedNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("viewType");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("visible");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("dragged");
        const QStringList topAbX{"top/a", "top/b", "x"};
        QTest::newRow("A does not match top/a") << topAbX << 0 << "A" << "" << "" << QStringList{};
        QTest::newRow("a level kept above a match") << topAbX << 0 << "b" << "top .b" << "top"
                                                      << QStringList{"top/a", "top/b"};
        QTest::newRow("a matching level hides its rows, a drag still takes them")
            << topAbX << 0 << "top" << "top" << "top" << QStringList{"top/a", "top/b"};
        QTest::newRow("list view filters the whole name")
            << topAbX << 1 << "top" << "top/a top/b" << "top/b" << QStringList{"top/b"};
        QTest::newRow("a signal that also names a level is that level")
            << QStringList{"top", "top/a"} << 0 << "" << "top .a" << "top" << QStringList{"top/a"};
        QTest::newRow("a level first: the later signal is a node of its own")
            << QStringList{"top/a", "top"} << 0 << "" << "top .a top" << "a" << QStringList{"top/a"};
        QTest::newRow("a dump's names: a level below the leading / drags whole names")
            << QStringList{"/top/a", "/top/b"} << 0 << "" << " .top ..a ..b" << "top"
            << QStringList{"/top/a", "/top/b"};
        QTest::newRow("deep names keep their levels")
            << QStringList{"u/v/w", "u/v/z"} << 0 << "" << "u .v ..w ..z" << "u" << QStringList{"u/v/w", "u/v/z"};
    }
    void filterAndDraggedNames()
    {
        QFETCH(QStringList, names);
        QFETCH(int, viewType);
        QFETCH(QString, filter);
        QFETCH(QString, visible);
        QFETCH(QString, selected);
        QFETCH(QStringList, dragged);
        AllSignalsTree tree;
        tree.SetSignalNames(names);
        tree.SetViewType(viewType);
        tree.SetFilter(filter);
        QCOMPARE(Visible(*tree.model()), visible);
        if (!selected.isEmpty()) {
            const QModelIndex row = Row(*tree.model(), selected);
            QVERIFY(row.isValid());
            tree.selectionModel()->select(row, QItemSelectionModel::ClearAndSelect);
        }
        QCOMPARE(tree.SelectedSignalNames(), dragged);
    }

    // A dump's 200,000 scopes side by side, one signal each: every scope a
    // level of its own under top, in order; the leading level (its name
    // empty) drags every name once, in order, and a filter keeps the levels
    // above its match.
    void manySiblingLevels()
    {
        constexpr int Scopes = 200000;
        QStringList names;
        names.reserve(Scopes);
        for (int i = 0; i < Scopes; ++i)
            names << QStringLiteral("/top/s%1/v").arg(i);
        AllSignalsTree tree;
        tree.SetSignalNames(names);
        const QAbstractItemModel& model = *tree.model();
        QCOMPARE(model.rowCount(), 1);
        const QModelIndex slash = model.index(0, 0);
        QCOMPARE(model.data(slash).toString(), QString());
        QCOMPARE(model.rowCount(slash), 1);
        const QModelIndex top = model.index(0, 0, slash);
        QCOMPARE(model.data(top).toString(), QStringLiteral("top"));
        QCOMPARE(model.rowCount(top), Scopes);
        for (int row : {0, 1, 123456, Scopes - 1}) {
            const QModelIndex scope = model.index(row, 0, top);
            QCOMPARE(model.data(scope).toString(), QStringLiteral("s%1").arg(row));
            QCOMPARE(model.parent(scope), top);
            QCOMPARE(model.rowCount(scope), 1);
            QCOMPARE(model.data(model.index(0, 0, scope)).toString(), QStringLiteral("v"));
        }
        tree.selectionModel()->select(slash, QItemSelectionModel::ClearAndSelect);
        QCOMPARE(tree.SelectedSignalNames(), names);
        tree.SetFilter(QStringLiteral("s199999"));
        QCOMPARE(Visible(model), QStringLiteral(" .top ..s199999"));
    }

    // An expanded level opens again when a filter change shows it anew;
    // a rebuilt model forgets it without touching the old nodes.
    void expansionSurvivesTheFilter()
    {
        AllSignalsTree tree;
        tree.SetSignalNames({"top/a", "top/b", "x"});
        tree.expand(Row(*tree.model(), QStringLiteral("top")));
        tree.SetFilter(QStringLiteral("x"));
        QVERIFY(!Row(*tree.model(), QStringLiteral("top")).isValid());
        tree.SetFilter(QString());
        QVERIFY(tree.isExpanded(Row(*tree.model(), QStringLiteral("top"))));
        tree.SetViewType(1);
        tree.SetViewType(0);
        tree.SetFilter(QStringLiteral("a"));
        QVERIFY(!tree.isExpanded(Row(*tree.model(), QStringLiteral("top"))));
    }

    // A press and a release closer than the start-drag distance start no
    // drag and post no action.
    void shortMoveStartsNoDrag()
    {
        AllSignalsTree tree;
        tree.SetSignalNames({"top/a", "x"});
        tree.resize(200, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QSignalSpy actions(&tree, &AllSignalsTree::UserActionEvent);
        const QRect first = tree.visualRect(tree.model()->index(1, 0));
        QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
        QMouseEvent move(QEvent::MouseMove, first.center() + QPoint(1, 1), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &move);
        QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, first.center() + QPoint(1, 1));
        QCOMPARE(actions.count(), 0);
        QCOMPARE(tree.SelectedSignalNames(), QStringList{"x"});
    }

    // The window takes its options from the settings and stores each
    // change at once; the filter stays applied across a view change; short
    // names are offered only for the list.
    void windowOptionsAreStored()
    {
        SyrinthPersistentSettings settings(FreshPath(QStringLiteral("allsignals%1.ini")));
        settings.SetAllSignalsViewType(1);
        settings.SetAllSignalsNameFilter(QStringLiteral("top"));
        settings.SetAllSignalsShortNames(true);
        AllSignalsDialog dialog(&settings);
        dialog.Tree()->SetSignalNames({"top/a", "top/b", "x"});
        auto* viewType = dialog.findChild<QComboBox*>(QStringLiteral("viewType_comboBox"));
        auto* filter = dialog.findChild<QLineEdit*>(QStringLiteral("filter_lineEdit"));
        auto* shortNames = dialog.findChild<QCheckBox*>(QStringLiteral("shortNames_checkBox"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("All Signals"));
        QCOMPARE(viewType->currentIndex(), 1);
        QCOMPARE(filter->text(), QStringLiteral("top"));
        QVERIFY(shortNames->isChecked() && shortNames->isEnabled());
        QCOMPARE(Visible(*dialog.Tree()->model()), QStringLiteral("a b"));

        viewType->setCurrentIndex(0);
        QCOMPARE(settings.AllSignalsViewType(), 0);
        QVERIFY(!shortNames->isEnabled());
        QCOMPARE(Visible(*dialog.Tree()->model()), QStringLiteral("top"));
        filter->setText(QStringLiteral("x"));
        QCOMPARE(settings.AllSignalsNameFilter(), QStringLiteral("x"));
        shortNames->setChecked(false);
        QVERIFY(!settings.AllSignalsShortNames());
    }

    // The viewer's all-signals action opens the window on the open
    // database and closes it again; Close and closing the file delete it.
    void windowFromTheViewerAction()
    {
        PanelFixture f;
        QCOMPARE(f.panel.OpenFile(NewSdf()), 0);
        f.panel.WaitIdle();
        QVERIFY(f.Act(ShellActions::AllSignals()));
        QPointer<AllSignalsDialog> window = f.panel.AllSignalsWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(Visible(*window->Tree()->model()), QStringLiteral("data a b c nib"));
        QVERIFY(f.Act(ShellActions::AllSignals()));
        QVERIFY(!window);

        QVERIFY(f.Act(ShellActions::AllSignals()));
        window = f.panel.AllSignalsWindow();
        QVERIFY(window);
        window->findChild<QPushButton*>(QStringLiteral("close_pushButton"))->click();
        QVERIFY(ZarTest::WaitFor([&] { return window.isNull(); }));

        QVERIFY(f.Act(ShellActions::AllSignals()));
        window = f.panel.AllSignalsWindow();
        QVERIFY(window);
        QVERIFY(f.Act(ShellActions::CloseFile()));
        QVERIFY(!window);
    }
};

ZAR_TEST(AllSignalsTest)
#include "tst_allsignals.moc"

// The move keys of the name and value columns as a user meets them: real
// key presses on a shown panel move the selection a row up or down, and
// with Shift held they grow it from the row clicked first; the row moved to
// comes into view, as a row found by name does. The start is set with mouse
// clicks on the name column.
#include "ZarTest.h"

#include "PanelFixture.h"

#include "viewer/model/CfgObject.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/widgets/WavePanelSearch.h"
#include "viewer/widgets/WaveView.h"

#include <QScrollBar>
#include <QSignalSpy>

namespace {

// A shown panel with the fixture database open, the modifiers read from
// the application as the program reads them.
struct KeysPanel : PanelFixture
{
    explicit KeysPanel(const QString& database = NewSdf())
    {
        panel.resize(800, 300);
        panel.show();
        opened = !database.isEmpty() && panel.OpenFile(database) == 0;
        panel.WaitIdle();
    }

    CfgObject* Row(const QString& name)
    {
        for (CfgObject* object : panel.DataBaseState().Cfg().DisplayList())
            if (object->Name() == name)
                return object;
        return nullptr;
    }

    QStringList Selected()
    {
        QStringList names;
        for (CfgObject* object : panel.DataBaseState().Cfg().DisplayList())
            if (object->Selected())
                names << object->Name();
        return names;
    }

    // A click on the row's name, Ctrl held for every row after the first.
    // True when those rows, and only those, are selected.
    bool Click(const QStringList& names)
    {
        DrawingWidget* column = panel.NameView()->Drawing();
        for (int i = 0; i < names.size(); ++i) {
            CfgObject* row = Row(names[i]);
            if (!row)
                return false;
            // Right of the name: a press on a bus's expander opens it.
            const QPoint at(column->width() - 5, row->VerticalOffset() + int(row->Height()) / 2);
            QTest::mouseClick(column, Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier, at);
            if (!Settle())
                return false;
        }
        return Selected() == names;
    }

    // The key pressed on the column's drawing area and held until the
    // panel has handled it (it reads the modifiers held while it handles
    // the key), then released.
    bool Key(QWidget* column, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyPress(column, key, modifiers);
        const bool handled = Settle();
        QTest::keyRelease(column, key, modifiers);
        return handled && Settle();
    }

    bool opened = false;
};

// A shown panel with more rows than its window holds: thirty one-bit rows
// ("row0" ... "row29") over the fixture's signals a, b and c.
struct LongListPanel : KeysPanel
{
    LongListPanel() : KeysPanel(LongListSdf(30)) {}

    int Offset() { return panel.View()->VerticalOffset(); }
    int WindowHeight() { return panel.View()->Drawing()->height(); }
    bool Inside(CfgObject* row)
    {
        return row->VerticalOffset() >= Offset() &&
               row->VerticalOffset() + int(row->Height()) <= Offset() + WindowHeight();
    }
    // The colour the name column draws at the middle of the row, where the
    // row is now.
    QColor NamePixel(CfgObject* row)
    {
        DrawingWidget* names = panel.NameView()->Drawing();
        names->repaint();
        return names->BackBuffer().pixelColor(names->width() - 2,
                                              row->VerticalOffset() - Offset() + int(row->Height()) / 2);
    }
    // Every column shows the row where the offset puts it: the waves list
    // it among their visible rows, the scroll bar and the panel's state
    // stand at the offset, and the name column draws it selected.
    bool ShownSelected(CfgObject* row, const QColor& selectedColour)
    {
        const bool ok = ZarTest::WaitFor([&] {
            return Inside(row) && row->Visible() && panel.View()->VScrollbar()->value() == Offset() &&
                   panel.ViewState().VerticalOffset() == Offset() && NamePixel(row) == selectedColour;
        });
        if (!ok)
            qWarning("%s at %d of a window of %d: offset %d, bar %d, panel %d, among the visible rows %d",
                     qPrintable(row->Name()), row->VerticalOffset(), WindowHeight(), Offset(),
                     panel.View()->VScrollbar()->value(), panel.ViewState().VerticalOffset(), int(row->Visible()));
        return ok;
    }
};

QWidget* Column(KeysPanel& f, const QString& column)
{
    if (column == QLatin1String("names"))
        return f.panel.NameView()->Drawing();
    if (column == QLatin1String("values"))
        return f.panel.ValueView()->Drawing();
    return f.panel.View()->Drawing();
}

}  // namespace

class WaveSelectionKeysTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(KeysPanel().opened); }

    void moveKeys_data()
    {
        QTest::addColumn<QStringList>("clicked");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QList<int>>("keys");  // pressed one after the other, modifiers or'ed in
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("updates");  // how often Find Value hears of a new selection
        const int down = Qt::Key_Down;
        const int up = Qt::Key_Up;
        const int shift = int(Qt::ShiftModifier);
        QTest::newRow("Down moves the selection to the next row")
            << QStringList{"a"} << "names" << QList<int>{down} << QStringList{"b"} << 1;
        QTest::newRow("Up moves it to the row before")
            << QStringList{"b"} << "names" << QList<int>{up} << QStringList{"a"} << 1;
        QTest::newRow("Down after several selected rows goes below the last")
            << QStringList{"a", "b"} << "names" << QList<int>{down} << QStringList{"c"} << 1;
        QTest::newRow("Up after several selected rows goes above the first")
            << QStringList{"b", "c"} << "names" << QList<int>{up} << QStringList{"a"} << 1;
        QTest::newRow("Shift+Down extends the selection")
            << QStringList{"a"} << "names" << QList<int>{shift | down, shift | down} << QStringList{"a", "b", "c"}
            << 2;
        QTest::newRow("Shift+Up extends it upwards")
            << QStringList{"c"} << "names" << QList<int>{shift | up, shift | up} << QStringList{"a", "b", "c"} << 2;
        QTest::newRow("Down after Shift+Down leaves one row")
            << QStringList{"a"} << "names" << QList<int>{shift | down, down} << QStringList{"c"} << 2;
        QTest::newRow("the value column moves it too")
            << QStringList{"a"} << "values" << QList<int>{down, down} << QStringList{"c"} << 2;
        QTest::newRow("Up at the first row keeps it")
            << QStringList{"data"} << "names" << QList<int>{up, shift | up} << QStringList{"data"} << 0;
        QTest::newRow("Down at the last row keeps it")
            << QStringList{"nib"} << "names" << QList<int>{down, shift | down} << QStringList{"nib"} << 0;
        QTest::newRow("nothing selected: nothing to move")
            << QStringList() << "names" << QList<int>{down, up} << QStringList() << 0;
        QTest::newRow("the wave column scrolls and leaves the selection")
            << QStringList{"a"} << "waves" << QList<int>{down, shift | down} << QStringList{"a"} << 0;
    }
    void moveKeys()
    {
        QFETCH(QStringList, clicked);
        QFETCH(QString, column);
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, selected);
        QFETCH(int, updates);
        KeysPanel f;
        QVERIFY(f.opened);
        QCOMPARE(RowNames(f.panel.DataBaseState().Cfg()), (QStringList{"data", "a", "b", "c", "nib"}));
        QVERIFY(f.Click(clicked));
        QSignalSpy told(&f.panel.Searches(), &WavePanelSearch::FindValueUpdateSignal);
        for (int key : qAsConst(keys)) {
            const auto modifiers = Qt::KeyboardModifiers(key & int(Qt::KeyboardModifierMask));
            QVERIFY(f.Key(Column(f, column), Qt::Key(key & ~int(Qt::KeyboardModifierMask)), modifiers));
        }
        QCOMPARE(f.Selected().join(QLatin1Char(' ')), selected.join(QLatin1Char(' ')));
        QCOMPARE(told.count(), updates);
    }

    // Rows selected by another road than a click (Ctrl+A) count for the
    // move keys and go with the next click: the selection's own record of
    // its rows follows the rows' marks.
    void rowsSelectedByCtrlAGoWithTheNextClick()
    {
        KeysPanel f;
        QVERIFY(f.Click({"a"}));
        QWidget* names = f.panel.NameView()->Drawing();
        QVERIFY(f.Key(names, Qt::Key_A, Qt::ControlModifier));
        QCOMPARE(f.Selected(), (QStringList{"data", "a", "b", "c", "nib"}));
        // Below the last selected row there is none.
        QVERIFY(f.Key(names, Qt::Key_Down, Qt::NoModifier));
        QCOMPARE(f.Selected().size(), 5);
        QVERIFY(f.Click({"b"}));
        QVERIFY(f.Key(names, Qt::Key_Down, Qt::NoModifier));
        QCOMPARE(f.Selected(), QStringList{"c"});
        QVERIFY(f.Key(names, Qt::Key_Up, Qt::NoModifier));
        QVERIFY(f.Key(names, Qt::Key_Up, Qt::NoModifier));
        QCOMPARE(f.Selected(), QStringList{"a"});
    }

    // The rows drawn follow: a moved selection repaints the name column.
    void theNameColumnShowsTheMovedSelection()
    {
        KeysPanel f;
        QVERIFY(f.Click({"a"}));
        DrawingWidget* names = f.panel.NameView()->Drawing();
        CfgObject* a = f.Row("a");
        CfgObject* b = f.Row("b");
        const QPoint inA(names->width() - 2, a->VerticalOffset() + int(a->Height()) / 2);
        const QPoint inB(names->width() - 2, b->VerticalOffset() + int(b->Height()) / 2);
        auto pixel = [names](const QPoint& at) {
            names->repaint();
            return names->BackBuffer().pixelColor(at);
        };
        const QColor selectedColour = pixel(inA);
        const QColor plainColour = pixel(inB);
        QVERIFY(selectedColour != plainColour);
        QVERIFY(f.Key(names, Qt::Key_Down, Qt::NoModifier));
        QVERIFY(ZarTest::WaitFor([&] { return pixel(inB) == selectedColour && pixel(inA) == plainColour; }));
    }

    // Down past the bottom of the window scrolls the rows, all columns
    // together, just far enough that the new row shows whole at the
    // bottom; rows already inside move nothing. Up back past the top
    // brings each row in at the top, and Shift+Down scrolls as Down does.
    void theMovedToRowComesIntoView()
    {
        LongListPanel f;
        QVERIFY(f.opened);
        QCOMPARE(RowNames(f.panel.DataBaseState().Cfg()).mid(28), (QStringList{"row28", "row29", "data", "nib"}));
        QVERIFY(f.Click({"row0"}));
        QWidget* names = f.panel.NameView()->Drawing();
        CfgObject* first = f.Row(QStringLiteral("row0"));
        const QColor selectedColour = f.NamePixel(first);
        QVERIFY(selectedColour != f.NamePixel(f.Row(QStringLiteral("row1"))));
        QVERIFY(30 * int(first->Height()) > 2 * f.WindowHeight());
        QCOMPARE(f.Offset(), 0);

        int scrolled = 0;
        for (int i = 1; i < 30; ++i) {
            CfgObject* row = f.Row(QStringLiteral("row%1").arg(i));
            const bool wasInside = f.Inside(row);
            const int before = f.Offset();
            QVERIFY(f.Key(names, Qt::Key_Down, Qt::NoModifier));
            QCOMPARE(f.Selected(), QStringList{row->Name()});
            QVERIFY2(f.ShownSelected(row, selectedColour), qPrintable(row->Name()));
            if (wasInside) {
                QCOMPARE(f.Offset(), before);
            } else {
                QCOMPARE(f.Offset(), row->VerticalOffset() + int(row->Height()) - f.WindowHeight());
                ++scrolled;
            }
        }
        QVERIFY(scrolled > 0);
        QVERIFY(!f.Inside(first));

        for (int i = 28; i >= 0; --i) {
            CfgObject* row = f.Row(QStringLiteral("row%1").arg(i));
            const bool wasInside = f.Inside(row);
            const int before = f.Offset();
            QVERIFY(f.Key(names, Qt::Key_Up, Qt::NoModifier));
            QVERIFY2(f.ShownSelected(row, selectedColour), qPrintable(row->Name()));
            QCOMPARE(f.Offset(), wasInside ? before : row->VerticalOffset());
        }
        QCOMPARE(f.Offset(), 0);

        // The selection grows from row0 to the last row ("nib"); the value
        // column takes the keys as well.
        QWidget* values = f.panel.ValueView()->Drawing();
        for (int i = 1; i < 32; ++i)
            QVERIFY(f.Key(values, Qt::Key_Down, Qt::ShiftModifier));
        QCOMPARE(f.Selected().size(), 32);
        CfgObject* last = f.Row(QStringLiteral("nib"));
        QVERIFY(f.ShownSelected(last, selectedColour));
        QCOMPARE(f.Offset(), last->VerticalOffset() + int(last->Height()) - f.WindowHeight());
    }

    // A row found by name (as the Find Signal dialog asks) comes into view
    // at the top of the window, with the rows after it; searching back up
    // brings an earlier row in at the top as well.
    void aRowFoundByNameComesIntoView()
    {
        LongListPanel f;
        QVERIFY(f.opened);
        QVERIFY(f.Click({"row0"}));
        const QColor selectedColour = f.NamePixel(f.Row(QStringLiteral("row0")));
        auto find = [&f](const QString& text, bool forward) {
            auto* action =
                new UserActionFind(UserActionSource::WaveArea, UserActionType::Find, UserActionThread::Worker);
            action->byName = true;
            action->text = text;
            action->forward = forward;
            return f.Act(action);
        };
        QVERIFY(find(QStringLiteral("row15"), true));
        CfgObject* found = f.Row(QStringLiteral("row15"));
        QCOMPARE(f.Selected(), QStringList{"row15"});
        QVERIFY(f.ShownSelected(found, selectedColour));
        QCOMPARE(f.Offset(), found->VerticalOffset());

        QVERIFY(find(QStringLiteral("row5"), false));
        found = f.Row(QStringLiteral("row5"));
        QCOMPARE(f.Selected(), QStringList{"row5"});
        QVERIFY(f.ShownSelected(found, selectedColour));
        QCOMPARE(f.Offset(), found->VerticalOffset());
    }
};

ZAR_TEST(WaveSelectionKeysTest)
#include "tst_waveselectionkeys.moc"

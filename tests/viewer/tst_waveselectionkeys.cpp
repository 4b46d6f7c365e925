// The move keys of the name and value columns as a user meets them: real
// key presses on a shown panel move the selection a row up or down, and
// with Shift held they grow it from the row clicked first. The start is
// set with mouse clicks on the name column.
#include "ZarTest.h"

#include "PanelFixture.h"

#include "viewer/model/CfgObject.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/widgets/WavePanelSearch.h"
#include "viewer/widgets/WaveView.h"

#include <QSignalSpy>

namespace {

// A shown panel with the fixture database open, the modifiers read from
// the application as the program reads them.
struct KeysPanel : PanelFixture
{
    KeysPanel()
    {
        panel.resize(800, 300);
        panel.show();
        opened = panel.OpenFile(NewSdf()) == 0;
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
};

ZAR_TEST(WaveSelectionKeysTest)
#include "tst_waveselectionkeys.moc"

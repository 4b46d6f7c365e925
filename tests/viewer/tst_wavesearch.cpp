// The signal and value searches as the user meets them: the find dialogs
// opened through the panel's find actions, their buttons, the panel's event
// and trigger search actions, on a database whose value changes lie at
// known samples.
#include "ZarTest.h"

#include "PanelFixture.h"

#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/FindSignal.h"
#include "viewer/widgets/FindValue.h"
#include "viewer/model/ShellActions.h"
#include "viewer/widgets/WaveMarkers.h"
#include "viewer/widgets/WavePanelSearch.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/model/WaveSelection.h"
#include "viewer/widgets/WaveView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>

namespace {

using namespace SdfProducerTestUtil;

// Rows in file order: top/e1, top/data_in (8 bits), top/wide (16 bits),
// top/e2, data. top/data_in is 00, FF from 50, 12 from 60; top/wide is
// 0000, 00FF from 70, 1234 from 90; top/e1 is 1 from 120 to 149; top/e2 is
// 1 from 80 to 99; data rises at 30.
QString SearchSdf()
{
    const QVector<FixtureSignal> layout = {{1, 1, "top/e1", 1, 24},
                                        {2, 2, "top/data_in", 8, 0},
                                        {3, 2, "top/wide", 16, 8},
                                        {4, 1, "top/e2", 1, 25},
                                        {5, 1, "data", 1, 26}};
    QByteArray samples(200 * 4, '\0');
    for (int t = 0; t < 200; ++t) {
        const quint8 dataIn = t < 50 ? 0x00 : t < 60 ? 0xFF : 0x12;
        const quint16 wide = t < 70 ? 0x0000 : t < 90 ? 0x00FF : 0x1234;
        const int e1 = t >= 120 && t < 150;
        const int e2 = t >= 80 && t < 100;
        const int data = t >= 30;
        samples[4 * t] = char(dataIn);
        samples[4 * t + 1] = char(wide & 0xFF);
        samples[4 * t + 2] = char(wide >> 8);
        samples[4 * t + 3] = char(e1 | (e2 << 1) | (data << 2));
    }
    const QString path = FreshPath(QStringLiteral("search%1.sdf"));
    QFile::remove(SdfIntf::WaveConfigPath(path));
    return EncodeSamples(path, layout, 4, samples) == 0 ? path : QString();
}

// The current marker of the searches, as the marker rows would keep it.
class TestMarker : public WaveMarkerAccess
{
public:
    bool CurrentMarkerSample(quint64* sample) const override
    {
        if (!exists)
            return false;
        *sample = position;
        return true;
    }
    void MoveCurrentMarker(quint64 sample) override { position = sample; }

    std::atomic<bool> exists{true};
    std::atomic<quint64> position{0};
};

struct SearchFixture : PanelFixture
{
    // Without testMarker the searches keep the panel's own marker bar.
    explicit SearchFixture(bool testMarker = true)
    {
        Act(ShellActions::LoadFile(SearchSdf()));
        if (testMarker)
            panel.Searches().SetMarkers(&marker);
    }

    WavesCfg& Cfg() { return panel.DataBaseState().Cfg(); }
    void Select(const QStringList& names)
    {
        for (CfgObject* object : Cfg().DisplayList())
            object->SetSelected(names.contains(object->Name()));
    }
    QStringList Selected()
    {
        QStringList names;
        for (CfgObject* object : Cfg().DisplayList())
            if (object->Selected())
                names << object->Name();
        return names;
    }
    // The find action as a menu entry or the keys send it.
    void Find(bool forward, bool any, bool rising = false, bool falling = false, bool trigger = false)
    {
        auto* find = new UserActionFind(UserActionSource::WaveArea, UserActionType::Find, UserActionThread::Worker);
        find->forward = forward;
        find->anyTransition = any;
        find->risingEdge = rising;
        find->fallingEdge = falling;
        find->trigger = trigger;
        Act(find);
    }
    void Open(bool signal)
    {
        auto* open = new UserActionFind(UserActionSource::WaveArea, UserActionType::Find, UserActionThread::Gui);
        open->openFindSignal = signal;
        open->openFindValue = !signal;
        Act(open);
    }
    FindSignal* OpenFindSignal(const QString& text, bool wholeWord, bool matchCase)
    {
        Open(true);
        FindSignal* dialog = panel.Searches().FindSignalDialog();
        if (!dialog)
            return nullptr;
        dialog->findChild<QComboBox*>("findValue_comboBox")->setEditText(text);
        dialog->findChild<QCheckBox*>("matchWholeWord_checkBox")->setChecked(wholeWord);
        dialog->findChild<QCheckBox*>("matchCase_checkBox")->setChecked(matchCase);
        return dialog;
    }
    // Presses the dialog's button, then waits until its action has run.
    void Press(QWidget* dialog, const char* button)
    {
        dialog->findChild<QPushButton*>(button)->click();
        Settle();
    }

    TestMarker marker;
};

QString Message(QWidget* dialog)
{
    return dialog->findChild<QLabel*>("messasge_label")->text();
}

}  // namespace

class WaveSearchTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findSignalByName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QString>("found");
        QTest::newRow("case clear finds a part of the name") << "DATA" << false << false << "top/data_in";
        QTest::newRow("whole word in any case wants the whole name") << "DATA" << true << false << "data";
        QTest::newRow("matching case refuses DATA") << "DATA" << false << true << "";
        QTest::newRow("a part is not the whole name") << "data_in" << true << false << "";
        QTest::newRow("the full name, not the short one") << "top/wide" << true << true << "top/wide";
    }
    void findSignalByName()
    {
        QFETCH(QString, text);
        QFETCH(bool, wholeWord);
        QFETCH(bool, matchCase);
        QFETCH(QString, found);
        SearchFixture f;
        f.Select({"top/e1", "top/e2"});
        FindSignal* dialog = f.OpenFindSignal(text, wholeWord, matchCase);
        QVERIFY(dialog);
        f.Press(dialog, "findNext_pushButton");
        if (found.isEmpty()) {
            QVERIFY(f.Selected().isEmpty());
            QVERIFY(ZarTest::WaitFor([&] { return !Message(dialog).isEmpty(); }));
            QCOMPARE(Message(dialog), QString("<font color='red'>Signal not found.</font>"));
        } else {
            QCOMPARE(f.Selected(), QStringList{found});
            QCOMPARE(Message(dialog), QString());
        }
    }

    void notFoundMessageGoesAfterTwoSeconds()
    {
        SearchFixture f;
        FindSignal* dialog = f.OpenFindSignal("nothere", false, true);
        QElapsedTimer shown;
        f.Press(dialog, "findNext_pushButton");
        QVERIFY(ZarTest::WaitFor([&] { return !Message(dialog).isEmpty(); }));
        shown.start();
        QVERIFY(ZarTest::WaitFor([&] { return Message(dialog).isEmpty(); }, 10000));
        QVERIFY2(shown.elapsed() >= 1500, qPrintable(QString::number(shown.elapsed())));
    }

    void searchWalksTheDisplayList_data()
    {
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        QTest::newRow("next from the last without wrap finds nothing") << "data" << true << false << "" << "";
        QTest::newRow("next from the last with wrap starts at the top") << "data" << true << true << "" << "top/e1";
        QTest::newRow("wrap finds the anchor itself last") << "top/wide" << true << true << "wide" << "top/wide";
        QTest::newRow("previous from the second finds the first") << "top/data_in" << false << false << "top" << "top/e1";
        QTest::newRow("previous without anchor nor wrap examines nothing") << "" << false << false << "" << "";
        QTest::newRow("previous without anchor with wrap starts at the last") << "" << false << true << "" << "data";
        QTest::newRow("next without anchor starts after the first row") << "" << true << false << "top" << "top/data_in";
    }
    void searchWalksTheDisplayList()
    {
        QFETCH(QString, anchor);
        QFETCH(bool, forward);
        QFETCH(bool, wrap);
        QFETCH(QString, text);
        QFETCH(QString, found);
        SearchFixture f;
        WaveSelection& selection = f.panel.Selection();
        // The first search attaches the configuration; it leaves no anchor.
        f.Find(true, false);
        selection.SetAnchor(-1);
        for (CfgObject* object : f.Cfg().DisplayList())
            if (object->Name() == anchor)
                selection.SetAnchor(object->Id());
        FindSignalState state;
        state.wrapAround = wrap;
        f.Cfg().SearchHistory().SetFindSignalState(state);
        QCOMPARE(selection.FindName(text, forward), !found.isEmpty());
        QCOMPARE(f.Selected(), found.isEmpty() ? QStringList() : QStringList{found});
    }

    void searchedTextMovesToTheTopOnce()
    {
        SearchFixture f;
        FindSignalState state;
        state.texts = QStringList{"a", "wide", "b"};
        f.Cfg().SearchHistory().SetFindSignalState(state);
        FindSignal* dialog = f.OpenFindSignal("wide", false, true);
        f.Press(dialog, "findNext_pushButton");
        QCOMPARE(f.Cfg().SearchHistory().FindSignal().texts, (QStringList{"wide", "a", "b"}));
        auto* combo = dialog->findChild<QComboBox*>("findValue_comboBox");
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QString("wide"));
        // Closing deletes the dialog; the history keeps its state.
        f.Press(dialog, "close_pushButton");
        QVERIFY(ZarTest::WaitFor([&] { return f.panel.Searches().FindSignalDialog() == nullptr; }));
    }

    void findValue_data()
    {
        QTest::addColumn<QString>("wave");
        QTest::addColumn<quint64>("from");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<qint64>("found");
        QTest::newRow("ff is the 8-bit FF") << "top/data_in" << quint64(0) << true << "ff" << true << qint64(50);
        QTest::newRow("ff is in the 16-bit 00FF") << "top/wide" << quint64(0) << true << "ff" << false << qint64(70);
        QTest::newRow("ff is not the whole of 00FF") << "top/wide" << quint64(0) << true << "ff" << true << qint64(-1);
        QTest::newRow("a matching value under the marker is skipped")
            << "top/data_in" << quint64(55) << true << "FF" << true << qint64(-1);
        QTest::newRow("backward finds where that value began")
            << "top/data_in" << quint64(55) << false << "FF" << true << qint64(50);
        QTest::newRow("an empty text takes the next change")
            << "top/wide" << quint64(75) << true << "" << false << qint64(90);
    }
    void findValue()
    {
        QFETCH(QString, wave);
        QFETCH(quint64, from);
        QFETCH(bool, forward);
        QFETCH(QString, text);
        QFETCH(bool, wholeWord);
        QFETCH(qint64, found);
        SearchFixture f;
        f.Select({wave});
        f.marker.position = from;
        f.Open(false);
        FindValue* dialog = f.panel.Searches().FindValueDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("selectedSignals_label")->text(), wave);
        dialog->findChild<QLineEdit*>("value_lineEdit")->setText(text);
        dialog->findChild<QCheckBox*>("matchWholeWord_checkBox")->setChecked(wholeWord);
        dialog->findChild<QPushButton*>(forward ? "findNext_pushButton" : "findPrevious_pushButton")->click();
        if (found < 0) {
            QVERIFY(ZarTest::WaitFor([&] { return !Message(dialog).isEmpty(); }));
            QCOMPARE(Message(dialog), QString("<font color='red'>Value not found.</font>"));
            QCOMPARE(quint64(f.marker.position), from);
        } else {
            QVERIFY(ZarTest::WaitFor([&] { return f.marker.position == quint64(found); }));
            QCOMPARE(Message(dialog), QString());
        }
        QCOMPARE(f.Cfg().SearchHistory().FindValue().text, text);
    }

    void findValueMovesThePanelsCurrentMarker()
    {
        SearchFixture f(false);
        WaveMarkers* bar = f.panel.Markers();
        // The load placed a marker.
        QVERIFY(bar->CurrentMarker());
        bar->MoveCurrentToSample(0);
        f.Select({"top/data_in"});
        f.Open(false);
        FindValue* dialog = f.panel.Searches().FindValueDialog();
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>("value_lineEdit")->setText("FF");
        dialog->findChild<QPushButton*>("findNext_pushButton")->click();
        QVERIFY(ZarTest::WaitFor([&] { return bar->CurrentSample() == 50; }));
        QCOMPARE(Message(dialog), QString());
    }

    // The find-value dialog names the wave it searches: a click on another
    // wave (in the names or on the waves) renames it, and Find Next then
    // searches the wave it names.
    void findValueNamesTheClickedWave()
    {
        SearchFixture f;
        f.panel.resize(800, 400);
        f.panel.show();
        QVERIFY(ZarTest::WaitFor([&] { return f.panel.NameView()->Labels().size() == 5; }));
        f.Select({"top/data_in"});
        f.Open(false);
        FindValue* dialog = f.panel.Searches().FindValueDialog();
        QVERIFY(dialog);
        auto* named = dialog->findChild<QLabel*>("selectedSignals_label");
        QCOMPARE(named->text(), QStringLiteral("top/data_in"));

        auto rowCentre = [&](const QString& name) {
            for (CfgObject* row : f.Cfg().DisplayList())
                if (row->Name() == name)
                    return QPoint(20, row->VerticalOffset() + int(row->Height()) / 2);
            return QPoint();
        };
        QTest::mouseClick(f.panel.View()->Drawing(), Qt::LeftButton, Qt::NoModifier, rowCentre("top/wide"));
        QVERIFY(f.Settle());
        QCOMPARE(f.Selected(), QStringList{"top/wide"});
        QVERIFY(ZarTest::WaitFor([&] { return named->text() == QStringLiteral("top/wide"); }));

        // 00FF holds "ff" from sample 70; top/data_in would have it at 50.
        f.marker.position = 0;
        dialog->findChild<QLineEdit*>("value_lineEdit")->setText("ff");
        dialog->findChild<QCheckBox*>("matchWholeWord_checkBox")->setChecked(false);
        dialog->findChild<QPushButton*>("findNext_pushButton")->click();
        QVERIFY(ZarTest::WaitFor([&] { return f.marker.position == 70; }));

        QTest::mouseClick(f.panel.NameView()->Drawing(), Qt::LeftButton, Qt::NoModifier, rowCentre("data"));
        QVERIFY(f.Settle());
        QVERIFY(ZarTest::WaitFor([&] { return named->text() == QStringLiteral("data"); }));
    }

    void findValueNeedsACurrentMarker()
    {
        SearchFixture f;
        f.marker.exists = false;
        f.Open(false);
        QVERIFY(!f.panel.Searches().FindValueDialog());
    }

    void findEvent_data()
    {
        QTest::addColumn<QStringList>("waves");
        QTest::addColumn<quint64>("from");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint64>("to");
        QTest::newRow("next event is the nearer of 120 and 80")
            << QStringList{"top/e1", "top/e2"} << quint64(10) << true << 0 << quint64(80);
        QTest::newRow("previous event is the later of 120 and 100")
            << QStringList{"top/e1", "top/e2"} << quint64(130) << false << 0 << quint64(120);
        QTest::newRow("falling edges skip the rises") << QStringList{"top/e1", "top/e2"} << quint64(10) << true << 2
                                                      << quint64(100);
        QTest::newRow("rising edge on a bus is any change") << QStringList{"top/wide"} << quint64(0) << true << 1
                                                            << quint64(70);
        QTest::newRow("previous from a change goes to the one before")
            << QStringList{"top/wide"} << quint64(90) << false << 0 << quint64(70);
        QTest::newRow("nothing after the last change leaves the marker")
            << QStringList{"top/e1"} << quint64(160) << true << 0 << quint64(160);
        QTest::newRow("nothing selected leaves the marker") << QStringList{} << quint64(10) << true << 0 << quint64(10);
    }
    void findEvent()
    {
        QFETCH(QStringList, waves);
        QFETCH(quint64, from);
        QFETCH(bool, forward);
        QFETCH(int, kind);
        QFETCH(quint64, to);
        SearchFixture f;
        f.Select(waves);
        f.marker.position = from;
        f.Find(forward, kind == 0, kind == 1, kind == 2);
        QCOMPARE(quint64(f.marker.position), to);
    }

    // The wave column's search keys move the panel's own current marker
    // and the view follows it.
    void searchKeysMoveThePanelsMarker_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<quint64>("from");
        QTest::addColumn<quint64>("to");
        const int ctrl = int(Qt::ControlModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+E: next event, the nearer of 120 and 80") << int(Qt::Key_E) << ctrl << quint64(10)
                                                                       << quint64(80);
        QTest::newRow("Shift+Ctrl+E: previous event") << int(Qt::Key_E) << ctrlShift << quint64(130) << quint64(120);
        QTest::newRow("Ctrl+F: next falling edge") << int(Qt::Key_F) << ctrl << quint64(10) << quint64(100);
        QTest::newRow("Shift+Ctrl+R: previous rising edge") << int(Qt::Key_R) << ctrlShift << quint64(110)
                                                              << quint64(80);
        QTest::newRow("T: no trigger in the database leaves the marker") << int(Qt::Key_T) << 0 << quint64(10)
                                                                           << quint64(10);
    }
    void searchKeysMoveThePanelsMarker()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(quint64, from);
        QFETCH(quint64, to);
        SearchFixture f(false);
        Qt::KeyboardModifiers held = Qt::KeyboardModifiers(modifiers);
        f.panel.SetModifierSource([&held] { return held; });
        WaveMarkers* bar = f.panel.Markers();
        QVERIFY(bar->CurrentMarker());
        bar->MoveCurrentToSample(from);
        f.Select({"top/e1", "top/e2"});
        auto* press = new UserActionKeyboard(UserActionSource::WaveArea, UserActionType::Keyboard);
        press->key = key;
        press->pressed = true;
        QVERIFY(f.Act(press));
        QCOMPARE(bar->CurrentSample(), to);
        f.panel.SetModifierSource(nullptr);
    }

    void transitionAnswers()
    {
        SearchFixture f;
        WaveSearch& search = f.panel.Searches().Search();
        f.Find(true, false);  // attaches the open database
        f.marker.position = 120;
        f.Select({"top/e1"});
        QVERIFY(search.IsOnTransition());
        QCOMPARE(search.FindTransition(true, 0), qint64(150));
        QCOMPARE(search.FindTransition(true, 1), qint64(-1));
        f.marker.exists = false;
        QCOMPARE(search.FindTransition(true, 0), qint64(0));
        QVERIFY(!search.IsOnTransition());
    }
};

ZAR_TEST(WaveSearchTest)
#include "tst_wavesearch.moc"

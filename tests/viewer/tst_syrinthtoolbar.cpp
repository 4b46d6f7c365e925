// The toolbar's marker controls as a user meets them in a viewer window
// with a database open: "Snap to transition" and the event search with the
// type "Marker", checked by what they change on the panel (its snap
// setting, where a click puts the marker, which marker is current and
// what is shown).
#include "ZarTest.h"

#include "MenuEntry.h"
#include "PanelFixture.h"

#include "viewer/model/CfgObject.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/widgets/WaveMarkers.h"
#include "viewer/widgets/WaveView.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>

namespace {

using namespace SdfProducerTestUtil;

// clk toggles every sample; en is 0 up to sample 499 and 1 from 500 on.
// 1000 samples.
QString ToolbarSdf()
{
    const QString path = FreshPath(QStringLiteral("toolbar%1.sdf"));
    QFile::remove(SdfIntf::WaveConfigPath(path));
    const QVector<FixtureSignal> layout = {{1, 1, "clk", 1, 0}, {2, 1, "en", 1, 1}};
    QByteArray bytes(1000, '\0');
    for (int t = 0; t < 1000; ++t)
        bytes[t] = char((t % 2) | (t >= 500 ? 2 : 0));
    return EncodeSamples(path, layout, 1, bytes) == 0 ? path : QString();
}

// A shown viewer window with the database open.
struct ToolbarWindow
{
    ToolbarWindow() : settings(FreshPath(QStringLiteral("toolbar-settings-%1.ini"))), window(nullptr, &settings)
    {
        ZarMsgBox::setGuiEnabled(false);
        panel = window.findChild<WavePanel*>();
        window.resize(1000, 500);
        window.show();
        ZarTest::WaitFor([this] { return panel->View()->Drawing()->width() > 0; });
        QSignalSpy loaded(&window, &Syrinth::DataBaseLoaded);
        window.QueueLoadSdfFile(ToolbarSdf());
        opened = ZarTest::WaitFor([&] { return !loaded.isEmpty(); }) && loaded.first().first().toBool() && Settle();
    }
    ~ToolbarWindow() { ZarMsgBox::setGuiEnabled(true); }

    bool Settle() { return SettleQueueOf(*panel); }
    QToolButton* Button(const QString& toolTip) { return ToolbarButton(&window, toolTip); }
    QComboBox* EventType() { return window.findChild<QToolBar*>("mainToolBar")->findChild<QComboBox*>(); }
    WaveMarkers* Bar() { return panel->Markers(); }
    WavesCfg& Cfg() { return panel->DataBaseState().Cfg(); }
    // The middle of the row of en.
    int EnY()
    {
        const CfgObject* en = Cfg().DisplayList().at(1);
        return en->VerticalOffset() + int(en->Height()) / 2;
    }
    // A left click in the wave column at that x on the row of en (which
    // the click selects), as snapping sees it.
    quint64 ClickWavesAt(int x)
    {
        ClickAt(panel->View()->Drawing(), QPoint(x, EnY()));
        Settle();
        return Bar()->CurrentSample();
    }

    SyrinthPersistentSettings settings;
    Syrinth window;
    WavePanel* panel = nullptr;
    bool opened = false;
};

}  // namespace

class SyrinthToolbarTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each click of the button inverts the panel's own setting, so two
    // clicks bring it back; the marker a click in the waves places snaps to
    // the selected wave's transition nearby only while the setting is on.
    void snapToTransitionTogglesThePanelsSetting()
    {
        ToolbarWindow w;
        QVERIFY(w.opened);
        // Select "en" (row 1) by a click in the name column.
        ClickAt(w.panel->NameView()->Drawing(), QPoint(40, w.EnY()));
        QVERIFY(w.Settle());
        QCOMPARE(w.Cfg().SelectedWaves().size(), 1);
        QCOMPARE(w.Cfg().SelectedWaves().first()->Name(), QStringLiteral("en"));
        // A few pixels left of en's rise at 500.
        const int near500 = int(500.0 * w.panel->View()->DrawingWidth() / 999) - 6;

        QToolButton* snap = w.Button("Snap to transition");
        QVERIFY(snap && snap->isChecked());
        QVERIFY(w.Cfg().SnapTransition());
        QCOMPARE(w.ClickWavesAt(near500), quint64(500));

        snap->click();
        QVERIFY(w.Settle());
        QVERIFY(!snap->isChecked());
        QVERIFY(!w.Cfg().SnapTransition());
        const quint64 unsnapped = w.ClickWavesAt(near500);
        QVERIFY2(unsnapped < 500 && unsnapped > 480, qPrintable(QString::number(unsnapped)));

        snap->click();
        QVERIFY(w.Settle());
        QVERIFY(snap->isChecked());
        QVERIFY(w.Cfg().SnapTransition());
        w.ClickWavesAt(100);
        QCOMPARE(w.ClickWavesAt(near500), quint64(500));
        QCOMPARE(w.Cfg().SelectedWaves().first()->Name(), QStringLiteral("en"));
    }

    // "Find next event" and "Find previous event" with the type "Marker"
    // make the next or previous marker current, and bring it into view.
    void theMarkerSearchMovesToTheNextAndPreviousMarker()
    {
        ToolbarWindow w;
        QVERIFY(w.opened);
        // Markers on 100, 700 and 300, the one on 300 current.
        w.Bar()->MoveCurrentToSample(100);
        for (quint64 sample : {700, 300}) {
            w.Button("Add marker")->click();
            QVERIFY(w.Settle());
            w.Bar()->MoveCurrentToSample(sample);
        }
        QCOMPARE(w.Bar()->Markers().size(), 3);
        // Only the first 200 samples are shown.
        auto* range = new UserActionZoom(UserActionSource::WaveArea, UserActionType::VisibleRange);
        range->firstSample = 0;
        range->lastSample = 199;
        range->notFromScrollBar = true;
        Q_EMIT w.panel->UserActionEvent(range);
        QVERIFY(w.Settle());
        QCOMPARE(w.panel->VisibleRange().last, quint64(199));

        QComboBox* type = w.EventType();
        type->setCurrentIndex(6);
        QCOMPARE(type->currentText(), QStringLiteral("Marker"));
        auto step = [&](const char* button) {
            w.Button(button)->click();
            return w.Settle() ? w.Bar()->CurrentSample() : quint64(~0ull);
        };
        QCOMPARE(step("Find next event"), quint64(700));
        QVERIFY(w.panel->VisibleRange().first <= 700 && w.panel->VisibleRange().last >= 700);
        QCOMPARE(step("Find previous event"), quint64(300));
        QCOMPARE(step("Find previous event"), quint64(100));
        QVERIFY(w.panel->VisibleRange().first <= 100 && w.panel->VisibleRange().last >= 100);
        // None before the first: it stays current.
        QCOMPARE(step("Find previous event"), quint64(100));
        QCOMPARE(step("Find next event"), quint64(300));
        QCOMPARE(w.Bar()->Markers().size(), 3);
    }
};

ZAR_TEST(SyrinthToolbarTest)
#include "tst_syrinthtoolbar.moc"

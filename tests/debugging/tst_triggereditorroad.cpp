// The trigger editor on the capture road, with real processes on loopback:
// conditions entered through the editor as a user does (picker, operator
// box, typed values) land in the project's equations, and the capture
// configuration built from them makes the stand-in unit trigger, and store
// samples, where the equations say.
#include "ZarTest.h"

#include "CaptureRoadFixture.h"
#include "CaptureTestProject.h"
#include "TriggerEditorTest.h"

#include "debugging/AllTriggerSignals.h"
#include "debugging/CaptureControl.h"
#include "debugging/CaptureProgressTracking.h"
#include "debugging/DualEquationWidget.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfSignal.h"

#include <QListWidget>
#include <QPushButton>

using namespace CaptureRoad;
using namespace TriggerEditorTest;

namespace {

QList<FixtureSignal> DesignProbes()
{
    return {{"bus", 8, true, true}, {"counter", 16, true, true}, {"fast_en", 1, true, true}};
}

// Adds the named trigger signals to the pane through its picker.
void AddThroughPicker(EquationWidget* pane, const QStringList& names)
{
    OnModal([names](QWidget* modal) {
        auto* picker = qobject_cast<AllTriggerSignals*>(modal);
        QVERIFY(picker);
        for (int i = 0; i < picker->List()->count(); ++i)
            picker->List()->item(i)->setSelected(names.contains(picker->List()->item(i)->text()));
        picker->findChild<QPushButton*>(QStringLiteral("addSelected_pushButton"))->click();
        picker->findChild<QPushButton*>(QStringLiteral("done_pushButton"))->click();
    });
    Click(pane->findChild<QWidget*>(QStringLiteral("addSignals_label")));
}

EquationOperation* Row(EquationWidget* pane, const QString& name)
{
    return pane->Table()->OperationAt(RowOf(pane, name));
}

}  // namespace

class TriggerEditorRoadTest : public QObject
{
    Q_OBJECT
    RoadFixture road;
    std::unique_ptr<CaptureControl> control;

    void SetCapture(int unit, quint64 samples, quint64 triggerPosition)
    {
        CfgDBCaptureSettings& settings = road.project.DesignDebugging()->CaptureUnitSettingsAt(unit)->CaptureSettings();
        settings.SetTransferMode(0);
        settings.SetNumberOfSegments(1);
        settings.SetSamplesPerSegmentBurst(samples);
        settings.SetTriggerPosition(triggerPosition);
    }

    // Runs a triggered capture of the unit and opens what it stored.
    bool Capture(int unit, SdfIntf& sdf, QMap<QString, quint32>& ids)
    {
        QSignalSpy progress(control.get(), &CaptureControl::Progress);
        QSignalSpy log(control.get(), &CaptureControl::Log);
        control->StartCapture(CaptureTarget(Serial, LogicalUnit, unit), false);
        if (!ZarTest::WaitFor([&] { return Finished(progress, unit); }, 30000)) {
            qWarning("%s", qPrintable(LogText(log)));
            return false;
        }
        CaptureProgress last;
        LastProgress(progress, unit, last);
        if (last.getStateName() != QLatin1String("Done") || !log.isEmpty())
            return false;
        const QString path = last.outputFolder + QStringLiteral("/cu%1_dg0.sdf").arg(unit);
        if (sdf.Open(new SdfFileRemote(path, road.intf.get())) != 0)
            return false;
        for (SdfSignal* signal : sdf.Signals())
            ids.insert(signal->name, signal->id);
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        CaptureTestProject::AddCaptureUnits(road.project, 2, DesignProbes(), Serial, LogicalUnit);
        road.project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->SetStorageQualification(false);
        road.project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(1)->SetStorageQualification(true);
        QVERIFY(road.Start(QStringLiteral("triggereditor")));
        control = std::make_unique<CaptureControl>(&road.project, road.intf.get());
    }
    void cleanupTestCase()
    {
        control.reset();
        road.intf.reset();
        road.unit.reset();
    }

    // "bus == 55" AND "counter > 0400": the bus is 0x55 at clocks 113 + 256
    // k, the first of them above 0x400 is 1137.
    void andOfTwoConditions()
    {
        SetCapture(0, 256, 16);
        TriggerAndQualificationWidget editor;
        CfgDBTriggerSettings* settings = Settings(road.project, 0);
        editor.Load(&road.project, 0, 0, &settings->TriggerEquation(), &settings->QualificationEquation());
        editor.Refresh();
        EquationWidget* andPane = editor.TriggerPair()->AndPane();
        AddThroughPicker(andPane, {"bus", "counter"});
        TypeValue(Row(andPane, "bus"), 0, QStringLiteral("55"));
        QVERIFY(ChooseOperator(Row(andPane, "counter"), QStringLiteral(" >")));
        TypeValue(Row(andPane, "counter"), 0, QStringLiteral("0400"));

        const CfgDBEquationTerm& term = settings->TriggerEquation().AndTerm();
        QCOMPARE(term.SignalCount(), 2);
        QCOMPARE(term.SignalAt(0)->Value1Binary(), QStringLiteral("01010101"));
        QCOMPARE(term.SignalAt(1)->Operation(), int(CfgDBEquationSignal::Greater));
        QCOMPARE(term.SignalAt(1)->Value1Binary(), QStringLiteral("0000010000000000"));
        QVERIFY(settings->TriggerEquation().EnableAndInput());

        SdfIntf sdf;
        QMap<QString, quint32> ids;
        QVERIFY(Capture(0, sdf, ids));
        sdf.Lock(false);
        QCOMPARE(ValueAt(sdf, ids["bus"], 16), quint64(0x55));
        QCOMPARE(ValueAt(sdf, ids["counter"], 16), quint64(1137));
        QCOMPARE(ValueAt(sdf, ids["counter"], 15), quint64(1136));
        sdf.Unlock();
        sdf.Close();
    }

    // Trigger "bus == 55", qualification "fast_en == 1": after the trigger
    // the unit keeps only the samples of odd clocks.
    void qualifiedCapture()
    {
        SetCapture(1, 64, 8);
        TriggerAndQualificationWidget editor;
        CfgDBTriggerSettings* settings = Settings(road.project, 1);
        editor.Load(&road.project, 1, 0, &settings->TriggerEquation(), &settings->QualificationEquation());
        editor.Refresh();
        AddThroughPicker(editor.TriggerPair()->AndPane(), {"bus"});
        TypeValue(Row(editor.TriggerPair()->AndPane(), "bus"), 0, QStringLiteral("55"));
        QCOMPARE(editor.SelectTab(1), 1);
        EquationWidget* qualification = editor.QualificationPair()->AndPane();
        AddThroughPicker(qualification, {"fast_en"});
        TypeValue(Row(qualification, "fast_en"), 0, QStringLiteral("1"));
        QCOMPARE(settings->QualificationEquation().AndTerm().SignalAt(0)->Value1(), QStringLiteral("1"));

        SdfIntf sdf;
        QMap<QString, quint32> ids;
        QVERIFY(Capture(1, sdf, ids));
        sdf.Lock(false);
        QCOMPARE(ValueAt(sdf, ids["bus"], 8), quint64(0x55));
        QCOMPARE(ValueAt(sdf, ids["counter"], 8), quint64(113));
        // Before the trigger every clock, after it the odd ones.
        QCOMPARE(ValueAt(sdf, ids["counter"], 7), quint64(112));
        for (quint64 k = 1; k <= 5; ++k)
            QCOMPARE(ValueAt(sdf, ids["counter"], 8 + k), quint64(113 + 2 * k));
        sdf.Unlock();
        sdf.Close();
    }
};

ZAR_TEST(TriggerEditorRoadTest)
#include "tst_triggereditorroad.moc"

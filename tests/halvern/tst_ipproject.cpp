// An IP's design project read for Halvern: capture units, data groups and
// signals with their bit offsets and data-only flags; an unreadable file
// leaves the IP without capture units.

#include "ZarTest.h"

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"
#include "halvern/HActionHandler.h"
#include "halvern/HIpProject.h"
#include "halvern/HProjectActions.h"
#include "halvern/HalvernCfg.h"

#include <QTemporaryDir>

class IpProjectTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // One capture unit "cu" at 156.25 MHz: group "dg" with probes of widths
    // 8 (data and trigger), 1 (trigger only) and 16 (data only), and an
    // unnamed second group.
    QString WriteProject()
    {
        CfgDB project;
        project.SetVendorName(QStringLiteral("AMD"));
        CfgDBProbesDictionary* dict = project.ProbesDictionary();
        CfgDBCaptureUnit* unit = project.CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
        unit->SetName(QStringLiteral("cu"));
        unit->SetSamplingClock(QStringLiteral("clk"));
        unit->SetSamplingFrequency(Q_UINT64_C(156250000));
        CfgDBDataGroup* group = unit->DataGroupAt(0);
        group->SetName(QStringLiteral("dg"));
        group->AddSignal(new CfgDBCaptureUnitSignal(dict->AddProbe(QStringLiteral("bus"), 8)));
        group->AddSignal(new CfgDBCaptureUnitSignal(dict->AddProbe(QStringLiteral("trig"), 1), false, true));
        group->AddSignal(new CfgDBCaptureUnitSignal(dict->AddProbe(QStringLiteral("data"), 16), true, false));
        unit->AddDataGroup()->AddSignal(new CfgDBCaptureUnitSignal(dict->AddProbe(QStringLiteral("other"), 4)));
        unit->UpdateMaxGroupWidths();
        const QString path = dir.filePath(QStringLiteral("ip.dpf"));
        return project.Save(path) == 0 ? path : QString();
    }

private Q_SLOTS:
    void readsUnitsGroupsAndSignals()
    {
        const QString path = WriteProject();
        QVERIFY(!path.isEmpty());
        HIp ip(true);
        ip.SetProjectFile(path);
        QVERIFY(HIpProject::Load(&ip).IsEmpty());
        QVERIFY(ip.IsProjectRead() && ip.IsProjectLoaded());
        QCOMPARE(ip.CaptureUnits().size(), 1);
        const HCaptureUnit* unit = ip.CaptureUnits().first();
        QCOMPARE(unit->Name(), QStringLiteral("cu"));
        QCOMPARE(unit->SamplingFrequency(), Q_UINT64_C(156250000));
        QCOMPARE(unit->DataGroups().size(), 2);
        const HSignalList& signalList = unit->DataGroups().first()->Signals();
        QCOMPARE(signalList.Count(), 3);
        const QList<qint32> offsets{signalList.At(0)->BitOffset(), signalList.At(1)->BitOffset(),
                                    signalList.At(2)->BitOffset()};
        QCOMPARE(offsets, QList<qint32>({0, 8, 9}));
        const QList<qint32> dataOnly{signalList.At(0)->DataOnly(), signalList.At(1)->DataOnly(),
                                     signalList.At(2)->DataOnly()};
        QCOMPARE(dataOnly, QList<qint32>({0, 0, 1}));
        QCOMPARE(signalList.At(2)->Name(), QStringLiteral("data"));
        QCOMPARE(signalList.At(2)->Width(), 16);

        // Read again: the capture units are built afresh, the IP stays.
        const qint32 id = ip.Id();
        QVERIFY(HIpProject::Load(&ip).IsEmpty());
        QCOMPARE(ip.CaptureUnits().size(), 1);
        QCOMPARE(ip.Id(), id);
    }

    void unreadableFileLeavesNoCaptureUnits()
    {
        const QString path = WriteProject();
        HIp ip(true);
        ip.SetProjectFile(path);
        QVERIFY(HIpProject::Load(&ip).IsEmpty());
        ip.SetProjectFile(dir.filePath(QStringLiteral("missing.dpf")));
        ZarRes res = HIpProject::Load(&ip);
        QCOMPARE(res.Codes(), QList<quint32>({HIpProject::ErrRead}));
        QCOMPARE(res.Entry(0).text,
                 QStringLiteral("Failed to read '%1'.\nNo such file or directory").arg(ip.ProjectFile()));
        QVERIFY(ip.CaptureUnits().isEmpty());
        QVERIFY(!ip.IsProjectRead());
        // An empty path fails silently and stays unread.
        ip.SetProjectFile(QString());
        QVERIFY(HIpProject::Load(&ip).IsEmpty());
        HalvernCfg cfg;
        auto* unit = new HDrune(true);
        unit->Ips().Append(new HIp(true));
        cfg.Drunes().All().append(unit);
        cfg.Drunes().Selected().append(unit);
        QVERIFY(HIpProject::LoadAll(cfg.Drunes()).IsEmpty());
        QStringList missing;
        QVERIFY(!HIpProject::AllLoaded(cfg.Drunes(), &missing));
        QCOMPARE(missing, QStringList({QString()}));
    }

    // Opening a Halvern project reads the design projects of its IPs.
    void projectLoadReadsTheIps()
    {
        const QString dpf = WriteProject();
        const QString hvn = dir.filePath(QStringLiteral("run.hvn"));
        {
            HalvernCfg cfg;
            cfg.SetMode(HalvernCfg::Drune);
            auto* unit = new HDrune(true);
            unit->SetName(QStringLiteral("Alpha"));
            unit->SetAddress(QHostAddress::LocalHost);
            auto* ip = new HIp(true);
            ip->SetName(QStringLiteral("ip1"));
            ip->SetProjectFile(dpf);
            unit->Ips().Append(ip);
            cfg.Drunes().All().append(unit);
            cfg.Drunes().Selected().append(unit);
            cfg.SetFileName(hvn);
            QVERIFY(cfg.Save().IsEmpty());
        }
        HalvernCfg cfg;
        HActionHandler handler(nullptr, &cfg, nullptr, nullptr, nullptr);
        QStringList logs;
        connect(&handler, &HActionHandler::Log, this,
                [&](const QString& text, ZarLog::MessageType type, bool) { logs << QStringLiteral("%1 %2").arg(type).arg(text); });
        QList<qint32> emitted;
        connect(&handler, &HActionHandler::Action, this, [&](HAction* action) {
            emitted << action->Type();
            delete action;
        });
        HAHalvernProject load;
        load.load = true;
        load.fileName = hvn;
        load.SetAutoDelete(false);
        handler.Handle(&load);
        QVERIFY(load.Done());
        QCOMPARE(logs, QStringList({"0 Loaded project file '" + hvn + "'."}));
        QVERIFY(handler.ProjectOpen());
        QCOMPARE(cfg.Drunes().All().size(), 1);
        QCOMPARE(cfg.Drunes().All().first()->Ips().Items().first()->CaptureUnits().size(), 1);
        // The signal placeholders are resolved, the units' states checked,
        // Save and Close enabled.
        QVERIFY(emitted.contains(HActionType::SignalsProjectLoaded));
        QVERIFY(emitted.contains(HActionType::DruneCheckState));
        QVERIFY(emitted.contains(HActionType::Widgets));
    }

    // The signal selection page (tab 1) reads design projects not read yet;
    // the run-capture page (tab 2) is told it was shown.
    void tabChangeReadsMissingIps()
    {
        struct Window : HWindowOps
        {
            void ShowSelectedSignalsDialog() override {}
            void UpdateSignalViews(bool clear) override { calls << QStringLiteral("views %1").arg(clear); }
            void SetTabEnabled(int, bool) override {}
            void CloseFromAction() override {}
            QObject* ContextObject() override { return &context; }
            void OnCaptureTabSelected() override { calls << QStringLiteral("capture shown"); }
            void OnCaptureTabLeft() override { calls << QStringLiteral("capture left"); }
            QStringList calls;
            QObject context;
        } window;
        HalvernCfg cfg;
        auto* unit = new HDrune(true);
        auto* ip = new HIp(true);
        ip->SetProjectFile(WriteProject());
        unit->Ips().Append(ip);
        cfg.Drunes().All().append(unit);
        cfg.Drunes().Selected().append(unit);
        HActionHandler handler(&window, &cfg, nullptr, nullptr, nullptr);
        HATabWidgetChanged toSignals;
        toSignals.currentIndex = 1;
        handler.Handle(&toSignals);
        QVERIFY(toSignals.Done());
        QCOMPARE(ip->CaptureUnits().size(), 1);
        QCOMPARE(cfg.Ips().AllSignals().Count(), 4);
        HATabWidgetChanged toCapture;
        toCapture.currentIndex = 2;
        handler.Handle(&toCapture);
        QCOMPARE(window.calls, QStringList({"capture left", "views 0", "capture shown"}));
    }
};

ZAR_TEST(IpProjectTest)
#include "tst_ipproject.moc"

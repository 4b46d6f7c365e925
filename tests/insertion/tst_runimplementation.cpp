// The implementation run after an insertion, against the user's Vivado (the
// stand-in, on loopback), whose impl_1 walks through its steps a few
// hundred milliseconds apart.
#include "ZarTest.h"

#include "insertion/RunImplementation.h"

#include "common/AppKeys.h"
#include "common/AppPersistentSettings.h"
#include "common/ZarMsgBox.h"
#include "config/CfgDBRunInsertion.h"

#include "LinkedVivado.h"

#include <QSignalSpy>
#include <QTimer>

namespace {

QString Design(const QString& extra)
{
    return QStringLiteral("version 2022.2\nseparator /\n"
                          "cells {{NAME bufg_i REF_NAME BUFG IS_PRIMITIVE 1 STATUS UNPLACED}}\n"
                          "runs {\n"
                          "    {NAME synth_1 STATUS {synth_design Complete!} PROGRESS 100%}\n"
                          "    {NAME impl_1 STATUS {Not started} PROGRESS 0% IS_IMPLEMENTATION 1}\n"
                          "}\n"
                          "impl_step_ms 150\n") +
           extra;
}

QStringList Commands(VivadoStandinApp& vivado, const QString& prefix)
{
    QStringList found;
    for (const QString& line : vivado.Events()) {
        if (line.startsWith(QStringLiteral("command ") + prefix))
            found << line.mid(8);
    }
    return found;
}

QStringList Texts(const QSignalSpy& spy)
{
    QStringList texts;
    for (const QList<QVariant>& call : spy)
        texts << call.at(0).toString();
    return texts;
}

}  // namespace

class RunImplementationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        ZarMsgBox::setGuiEnabled(false);
        IpInsertBase::RegisterMetaTypes();
        AppPersistentSettings settings;
        settings.setValue(AppKey::VivadoMaxThreadCount, 64);
    }

    void launchCommand_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<bool>("bitstream");
        QTest::addColumn<QString>("command");
        QTest::newRow("to routing") << "impl_1" << false << "launch_runs impl_1 -jobs 8";
        QTest::newRow("to the bitstream") << "impl_1" << true << "launch_runs impl_1 -to_step write_bitstream -jobs 8";
        QTest::newRow("a name cannot run a command")
            << "impl_1]; exit [x" << false << "launch_runs {impl_1]; exit [x} -jobs 8";
    }
    void launchCommand()
    {
        QFETCH(QString, run);
        QFETCH(bool, bitstream);
        QFETCH(QString, command);
        QCOMPARE(RunImplementation::LaunchCommand(run, bitstream, 8), command);
    }

    void completion_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("bitstream");
        QTest::addColumn<bool>("complete");
        QTest::newRow("routed, no bitstream asked") << "route_design Complete!" << false << true;
        QTest::newRow("routed, bitstream asked") << "route_design Complete!" << true << false;
        QTest::newRow("bitstream written") << "write_bitstream Complete!" << true << true;
        QTest::newRow("Versal device image") << "write_device_image Complete!" << true << true;
        QTest::newRow("placing") << "place_design Complete!" << false << false;
    }
    void completion()
    {
        QFETCH(QString, status);
        QFETCH(bool, bitstream);
        QFETCH(bool, complete);
        QCOMPARE(RunImplementation::IsCompleteStatus(status, bitstream), complete);
    }

    void notEnabledSendsNothing()
    {
        CfgDBImplementation record;
        record.SetCurrent(QStringLiteral("impl_1"));
        record.SetRunBitGen(true);
        QVERIFY(!record.BitstreamRequested());
        RunImplementation step(&record, nullptr);
        QSignalSpy progress(&step, &IpInsertBase::ProgressUpdate);
        QCOMPARE(step.Run(), 0u);
        QCOMPARE(progress.count(), 0);
    }

    void runs_data()
    {
        QTest::addColumn<bool>("bitGen");
        QTest::addColumn<QString>("failStep");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("lastStatus");
        // Whether the open design is implemented afterwards (placed, as the
        // ECO page asks).
        QTest::addColumn<bool>("implemented");
        QTest::newRow("to routing") << false << "" << 0u << "route_design Complete!" << true;
        QTest::newRow("routing does not end a bitstream run")
            << true << "" << 0u << "write_bitstream Complete!" << true;
        QTest::newRow("an error status fails") << false << "place_design" << 0x8003050eu << "place_design ERROR"
                                               << false;
        QTest::newRow("routing fails, placed") << false << "route_design" << 0x8003050eu << "route_design ERROR"
                                               << true;
    }
    void runs()
    {
        QFETCH(bool, bitGen);
        QFETCH(QString, failStep);
        QFETCH(quint32, code);
        QFETCH(QString, lastStatus);
        QFETCH(bool, implemented);
        LinkedVivado linked(QStringLiteral("impl-run"));
        const QString extra = failStep.isEmpty() ? QString() : QStringLiteral("impl_fail {%1}\n").arg(failStep);
        QVERIFY(linked.folder.WriteDesign(Design(extra)));
        QVERIFY(linked.Link());
        QVERIFY(!linked.program.intf.CheckImplementedDesign(false));
        CfgDBImplementation record;
        record.SetEnable(true);
        record.SetRunBitGen(bitGen);
        record.SetCurrent(QStringLiteral("impl_1"));
        RunImplementation step(&record, &linked.program.intf);
        step.SetIdealThreadCount(8);
        QSignalSpy logs(&step, &IpInsertBase::Log);
        QSignalSpy progress(&step, &IpInsertBase::ProgressUpdate);

        QCOMPARE(step.Run(), code);
        QVERIFY(ZarTest::WaitFor([&] { return !Commands(linked.vivado, QStringLiteral("launch_runs")).isEmpty(); }));

        const QStringList launches = Commands(linked.vivado, QStringLiteral("launch_runs"));
        QCOMPARE(launches.size(), 1);
        QCOMPARE(launches.first(), bitGen ? QStringLiteral("launch_runs impl_1 -to_step write_bitstream -jobs 8")
                                          : QStringLiteral("launch_runs impl_1 -jobs 8"));
        QCOMPARE(Commands(linked.vivado, QStringLiteral("reset_run")).size(), 1);
        const QStringList texts = Texts(logs);
        QVERIFY(texts.contains(QStringLiteral("Setting maximum threads for implementation to 8.")));
        QVERIFY2(texts.contains(lastStatus), qPrintable(texts.join('|')));
        // Each status is logged once, however many polls saw it.
        QCOMPARE(texts.count(lastStatus), 1);
        if (code != 0)
            QVERIFY(texts.last().contains(QStringLiteral("Implementation failed.")));
        QCOMPARE(progress.last().at(0).value<InsertionProgressState>().status,
                 qint32(code == 0 ? InsertionProgressState::Done : InsertionProgressState::Failed));
        QCOMPARE(linked.program.intf.CheckImplementedDesign(false), implemented);
    }

    void cancelDuringTheWaitResetsTheRun()
    {
        LinkedVivado linked(QStringLiteral("impl-cancel"));
        QVERIFY(linked.folder.WriteDesign(Design(QStringLiteral("impl_step_ms 5000\n"))));
        QVERIFY(linked.Link());
        CfgDBImplementation record;
        record.SetEnable(true);
        record.SetCurrent(QStringLiteral("impl_1"));
        RunImplementation step(&record, &linked.program.intf);
        QSignalSpy progress(&step, &IpInsertBase::ProgressUpdate);
        // Arrives as a queued cancel does: from the event processing of the wait.
        QTimer::singleShot(1500, &step, [&step] { step.Cancel(true); });

        QCOMPARE(step.Run(), 0u);

        // The stand-in reports the commands it served a little later.
        QVERIFY(ZarTest::WaitFor([&] { return Commands(linked.vivado, QStringLiteral("reset_run")).size() == 2; }));
        QCOMPARE(Commands(linked.vivado, QStringLiteral("reset_run")),
                 QStringList({QStringLiteral("reset_run impl_1"), QStringLiteral("reset_run impl_1")}));
        QCOMPARE(progress.last().at(0).value<InsertionProgressState>(),
                 InsertionProgressState(IpInsertItem::Implementation, InsertionProgressState::NoChange));
    }

    void cancelBeforeTheRunSendsNothing()
    {
        CfgDBImplementation record;
        record.SetEnable(true);
        record.SetCurrent(QStringLiteral("impl_1"));
        RunImplementation step(&record, nullptr);
        step.Cancel(true);
        QCOMPARE(step.Run(), 0u);
    }
};

ZAR_TEST(RunImplementationTest)
#include "tst_runimplementation.moc"

// The text side of the ECO scripts and reports: the identification value,
// result lines, probe-source replies, ground pairs, the routing and timing
// reports, the bitstream command, and the completion message.
#include "ZarTest.h"

#include "EcoFixtures.h"

#include "eco/Eco.h"
#include "eco/EcoFlow.h"
#include "eco/EcoScripts.h"
#include "eco/EcoSourceProbes.h"

class EcoScriptsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ecoIdNetDict()
    {
        QCOMPARE(EcoScripts::EcoIdNetDict(5),
                 QStringLiteral("0 <const1> 1 <const0> 2 <const1> 3 <const0> 4 <const0> 5 <const0> 6 <const0> "
                                "7 <const0> 8 <const0> 9 <const0> 10 <const0> 11 <const0> 12 <const0> "
                                "13 <const0> 14 <const0> 15 <const0> "));
        QVERIFY(!EcoScripts::EcoIdNetDict(0xFFFF).contains(QStringLiteral("<const0>")));
        QVERIFY(!EcoScripts::EcoIdNetDict(0).contains(QStringLiteral("<const1>")));
    }

    void resultLine()
    {
        const QMap<QString, QString> values = EcoScripts::ParseResult(
            QStringLiteral("\"success=1,foundEcoReg=1,freshIpInsertion=0,nets=a b,errCode=0,errMsg=\""));
        QCOMPARE(values.value(QStringLiteral("foundEcoReg")), QStringLiteral("1"));
        QCOMPARE(values.value(QStringLiteral("nets")), QStringLiteral("a b"));
        QVERIFY(values.contains(QStringLiteral("errMsg")));
        QCOMPARE(values.value(QStringLiteral("errMsg")), QString());
    }

    void resourceScriptsArePresent()
    {
        for (const char* name : {"GetEcoIdNets.tcl", "SetEcoId.tcl", "ReconnectProbes.tcl"})
            QVERIFY2(EcoScripts::ResourceScript(QString::fromLatin1(name)).contains(QStringLiteral("return \"success=")),
                     name);
        const QString script = EcoProbeReconnection::ReconnectScript(
            QStringLiteral("zip"), 1, 2, {QStringLiteral("o[0]")}, {QStringLiteral("cu1_dg2_Data[0]")},
            {QStringLiteral("n[0]")});
        QVERIFY(script.contains(QStringLiteral("set oldNets { o[0] }")));
        QVERIFY(script.contains(QStringLiteral("set pinNames { cu1_dg2_Data[0] }")));
        QVERIFY(script.contains(QStringLiteral("NAME =~*zip/cu1_dg2_*")));
        QVERIFY(!script.contains(QLatin1Char('<') + QStringLiteral("ipInstanceName>")));
    }

    void instanceAndNetNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("letters digits underscores") << "zar_ip_2" << true;
        QTest::newRow("a bracket would run a command") << "ip[exit]" << false;
        QTest::newRow("a brace would end the word") << "ip}" << false;
        QTest::newRow("a blank would split it") << "my ip" << false;
        QTest::newRow("empty") << "" << false;
    }
    void instanceAndNetNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        ZarRes res;
        QCOMPARE(EcoScripts::CheckIpInstanceName(name, res), accepted);
        QCOMPARE(res.HasError(), !accepted);
        // No Vivado needed: a refused name never reaches a script.
        EcoIdRegisters registers(nullptr);
        if (!accepted)
            QVERIFY(registers.CheckCompatibility(name).HasCode(0x80010C15));
    }

    void netNamesInBracesAreChecked()
    {
        ZarRes res;
        QVERIFY(EcoScripts::CheckNetNames({QStringLiteral("u1/d[3]")}, 0x80010417, QStringLiteral("x"), res));
        QVERIFY(!EcoScripts::CheckNetNames({QStringLiteral("a} ; exit {")}, 0x80010417, QStringLiteral("x"), res));
        QVERIFY(res.HasCode(0x80010417));
    }

    void groundPairs()
    {
        QStringList oldNets{QStringLiteral("const0_cu0_dg0_Data[2]"), QStringLiteral("a"),
                            QStringLiteral("const0_cu0_dg0_Data[4]")};
        QStringList pins{QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("p4")};
        QStringList newNets{QStringLiteral("GND_net"), QStringLiteral("GND_net"), QStringLiteral("b")};
        EcoProbeReconnection::DropGroundPairs(oldNets, pins, newNets);
        QCOMPARE(oldNets, (QStringList{"a", "const0_cu0_dg0_Data[4]"}));
        QCOMPARE(pins, (QStringList{"p3", "p4"}));
        QCOMPARE(newNets, (QStringList{"GND_net", "b"}));
    }

    void probeSegments_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("sources");
        QTest::newRow("empty reply") << "" << QStringList() << QStringList();
        QTest::newRow("no nets at all") << "{ <NO_NETS_FOUND> } { <NO_NETS_FOUND> }" << QStringList()
                                        << QStringList{"const0_cu0_dg0_Trig[0]", "const0_cu0_dg0_Data[0]", "const0_cu0_dg0_Data[1]"};
        QTest::newRow("expected name wins over the first segment")
            << "{seg_a cur[0]} {x[1]}" << QStringList{"cur[0]", "cur[1]"}
            << QStringList{"cur[0]", "x[1]", "const0_cu0_dg0_Data[1]"};
        QTest::newRow("pieces beyond the width are ignored") << "{a} {b} {c} {d}" << QStringList()
                                                             << QStringList{"a", "b", "c"};
    }
    void probeSegments()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, expected);
        // One trigger bit, then data bits; the unit's widest group has 3.
        QStringList sources = EcoProbeSources::ParseSegments(reply, 3, expected);
        EcoProbeSources::NameGroundedSources(sources, 0, 0, 1);
        QTEST(sources, "sources");
    }

    void probeSourceQueryFailures()
    {
        CfgDB project;
        project.CoreInsertion()->RunInsertion()->SetIpInstanceName(QStringLiteral("zip"));
        CfgDBCaptureUnit* unit = project.CoreInsertion()->CaptureUnits()->AddCaptureUnit(false);
        unit->SetName(QStringLiteral("Main"));
        AddProjectGroup(project, unit, {{"a", 1, true, true}})->SetName(QStringLiteral("g"));
        EcoSourceProbes source;
        source.Build(&project);
        EcoProbeSources sources(&project, nullptr, &source);
        QStringList found{QStringLiteral("kept")};
        const ZarRes res = sources.Query(0, 0, found);
        QCOMPARE(res.Codes(), QList<quint32>{0x80010C09u});
        QCOMPARE(res.Entry(0).text,
                 QStringLiteral("Failed to get probe sources for capture unit 0 (Main), data group 0 (g)."));
        QVERIFY(res.Entry(0).msgBox);
        QCOMPARE(found, QStringList{"kept"});
        QCOMPARE(sources.Query(3, 0, found).Entry(0).text,
                 QStringLiteral("Failed to get probe sources for capture unit 3 (), data group 0 ()."));
    }

    void routingErrorCount_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("count");
        QTest::newRow("blank, 3, blank between the colons") << "# of nets with routing errors: 3 :" << 3;
        QTest::newRow("3 right before the second colon is cut") << "# of nets with routing errors: 3:" << -1;
        QTest::newRow("one colon") << "# of nets with routing errors: 3" << -1;
        QTest::newRow("zero") << "# of nets with routing errors : 0 :" << 0;
    }
    void routingErrorCount()
    {
        QFETCH(QString, line);
        QTEST(EcoFlow::RoutingErrorCount(line), "count");
    }

    void routeStatusReports_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("no routing-error line") << "Design Route Status\n# of nets : 10 :\n" << 0u << "";
        QTest::newRow("three errors")
            << "# of nets with routing errors: 3 :\n" << 0x8001041Bu
            << "The netlist has 3 routing errors.\nSee the log window or Vivado's Tcl Console for more information.";
        QTest::newRow("undecodable") << "# of nets with routing errors: 3:\r\n" << 0x8001041Du
                                     << "Failed to decode routing report.";
        QTest::newRow("zero first, two later")
            << "# of nets with routing errors : 0 :\n\n# of nets with routing errors: 2 :\n" << 0x8001041Bu
            << "The netlist has 2 routing errors.\nSee the log window or Vivado's Tcl Console for more information.";
    }
    void routeStatusReports()
    {
        QFETCH(QString, report);
        QFETCH(quint32, code);
        ZarRes res;
        QCOMPARE(EcoFlow::ParseRouteStatusText(report, res), code != 0);
        if (code == 0) {
            QVERIFY(res.IsEmpty());
            return;
        }
        QCOMPARE(res.Count(), 1);
        QCOMPARE(res.Entry(0).code, code);
        QTEST(res.Entry(0).text, "text");
        QVERIFY(res.Entry(0).msgBox);
    }

    void timingSummary()
    {
        QVERIFY(EcoFlow::TimingViolated(QStringLiteral("x\nTiming constraints are not met.\n")));
        QVERIFY(!EcoFlow::TimingViolated(QStringLiteral("All user specified timing constraints are met.\n")));
        QVERIFY(!EcoFlow::TimingViolated(QStringLiteral("timing constraints are not met")));
    }

    void bitstreamCommand_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("command");
        QTest::newRow("plain") << "/w/top.bit" << "write_bitstream -force {/w/top.bit}";
        QTest::newRow("spaces stay one word") << "/w/my design.bit" << "write_bitstream -force {/w/my design.bit}";
        QTest::newRow("brackets are not run") << "/w/[exit].bit" << "write_bitstream -force {/w/[exit].bit}";
    }
    void bitstreamCommand()
    {
        QFETCH(QString, name);
        QTEST(EcoFlow::BitstreamCommand(name), "command");
    }

    void completionAndTime()
    {
        QCOMPARE(Eco::CompletionText(false),
                 QStringLiteral("ECO flow finished successfully.\n\nThe following steps are:\n\t1. Run the bitstream "
                                "generation in Vivado\n\t2. Reload the FPGA with the generated bitstream."));
        QCOMPARE(Eco::CompletionText(true), QStringLiteral("ECO flow finished successfully.\n\nThe following steps "
                                                           "are:\n\t1. Reload the FPGA with the generated bitstream."));
        QCOMPARE(Eco::ElapsedText(25LL * 3600 * 1000), QStringLiteral("01:00:00"));
        QCOMPARE(Eco::ElapsedText(61500), QStringLiteral("00:01:01"));
    }

    void manyModulesScript()
    {
        const QString script = EcoDesignQuery::ManyModulesScript({QStringLiteral("a"), QStringLiteral("a/b")}, true);
        QVERIFY(script.contains(QStringLiteral("set module_names { a a/b };")));
        QVERIFY(script.contains(QStringLiteral("get_cells -quiet -filter {IS_PRIMITIVE==false} [lindex $module_names $i]/*")));
    }
};

ZAR_TEST(EcoScriptsTest)
#include "tst_ecoscripts.moc"

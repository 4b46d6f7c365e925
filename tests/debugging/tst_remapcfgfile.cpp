// The probe remapping file: every fault of a file is named by one message
// and applies nothing; a good file replays its renames, buses and resets on
// the remapping dialog's copy, in order, with the probe cursor that lets
// one make_bus follow another; damaged and mutated files never crash the
// reader and never half-apply.
#include "ZarTest.h"

#include "RemapTestProject.h"

#include "debugging/DataProbesRemapping.h"
#include "debugging/RemapCfgFile.h"
#include "debugging/RemapCodes.h"

#include <QFile>
#include <QRandomGenerator>

using namespace RemapTestProject;

#include <sys/stat.h>

namespace {

QString WriteFile(const QByteArray& bytes)
{
    static int counter = 0;
    return WriteScratchFile(QStringLiteral("remap%1.pcf").arg(++counter), bytes);
}

// The code and text of the last entry, "" when there is none.
QString LastMessage(const ZarRes& result)
{
    return result.Count() ? result.Entry(result.Count() - 1).text : QString();
}

quint32 LastCode(const ZarRes& result)
{
    return result.Count() ? result.Entry(result.Count() - 1).code : 0;
}

// Unit 1 (unnamed): group 1 holds trigger bits t0..t3 then data-only bits
// d0..d3, group 2 the bits x0..x3. Unit 2 is named "Second" and has one
// group of y0 and the 4-bit bus yb.
void BuildProject(CfgDB& project)
{
    AddUnit(project, {Bits(QStringLiteral("t"), 4, true) + Bits(QStringLiteral("d"), 4, false),
                      Bits(QStringLiteral("x"), 4, true)});
    AddUnit(project, {{{QStringLiteral("y0"), 1, true}, {QStringLiteral("yb"), 4, true}}}, QStringLiteral("Second"));
}

const QByteArray GoodFile = R"({"capture_units": [
  {"name": "Capture Unit 1", "data_groups": [
    {"name": "Data Group 1", "probe_actions": [
      {"rename": {"probe": "t0", "name": "valid"}},
      {"make_bus": {"first_probe": "d0", "last_probe": "d3", "name": "data"}}]},
    {"name": "Data Group 2", "probe_actions": [{"reset": true}]}]},
  {"name": "Second", "data_groups": [
    {"name": "Data Group 1", "probe_actions": [{"rename": {"probe": "yb", "name": "ybus"}}]}]}]})";

}  // namespace

class RemapCfgFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readRefusesFaultyFiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("message");
        const auto row = [](const char* name, const QByteArray& json, quint32 code, const QString& message) {
            QTest::newRow(name) << json << code << message;
        };
        const quint32 format = RemapCode::InvalidFormat;
        row("two top-level keys, both valid", R"({"capture_units": [], "probe_actions": []})", RemapCode::KeyCount,
            "The probe remapping file must contain exactly one key.");
        row("an empty object", "{}", RemapCode::KeyCount, "The probe remapping file must contain exactly one key.");
        row("another top-level key", R"({"probes": []})", format,
            "Invalid file format.\nThe first key must either be \"capture_units\" or \"probe_actions\".");
        row("capture units not an array", R"({"capture_units": {}})", format,
            "The type for the \"capture_units\" key must be an array.");
        row("probe actions not an array", R"({"probe_actions": "reset"})", format,
            "The type for the \"probe_actions\" key must be an array.");
        row("a capture unit that is not an object", R"({"capture_units": [5]})", format,
            "The capture unit value must be an object.");
        row("a capture unit with one key", R"({"capture_units": [{"name": "a"}]})", format,
            "The capture unit value must contain two keys, \"name\" and \"data_groups\".");
        row("a capture unit name that is a number", R"({"capture_units": [{"name": 1, "data_groups": []}]})", format,
            "The type of the \"name\" key for a capture unit must be a string.");
        row("data groups not an array", R"({"capture_units": [{"name": "a", "data_groups": {}}]})", format,
            "The type of the \"data_groups\" key for a capture unit must be an array.");
        row("an unknown capture unit key", R"({"capture_units": [{"name": "a", "groups": []}]})", format,
            "Unkown key \"groups\" for element of the \"capture_units\" array.");
        row("an empty capture unit name", R"({"capture_units": [{"name": "", "data_groups": [1]}]})", format,
            "No \"name\" key found for one of the capture units.");
        row("no data groups", R"({"capture_units": [{"name": "a", "data_groups": []}]})", format,
            "No \"data_groups\" key found for one of the capture units.");
        const QByteArray unitWith = R"({"capture_units": [{"name": "a", "data_groups": [%1]}]})";
        const auto inUnit = [&unitWith](const char* group) { return QByteArray(unitWith).replace("%1", group); };
        row("a data group that is not an object", inUnit("[]"), format, "The data group value must be an object.");
        row("a data group with three keys", inUnit(R"({"name": "g", "probe_actions": [], "x": 1})"), format,
            "The data group value must contain two keys, \"name\" and \"probe_actions\".");
        row("a data group name that is not a string", inUnit(R"({"name": null, "probe_actions": []})"), format,
            "The type of the \"name\" key for a data group must be a string.");
        row("probe actions of a group not an array", inUnit(R"({"name": "g", "probe_actions": 3})"), format,
            "The type of the \"probe_actions\" key for a data group must be an array.");
        row("an unknown data group key", inUnit(R"({"name": "g", "actions": []})"), format,
            "Unkown key \"actions\" for element of the \"data_groups\" array.");
        row("an empty data group name", inUnit(R"({"name": "", "probe_actions": [{"reset": true}]})"), format,
            "No \"name\" key found for one of the data groups.");
        row("a data group without probe actions", inUnit(R"({"name": "g", "probe_actions": []})"), format,
            "No \"probe_actions\" key found for one of the data groups.");
        const QByteArray actionsWith = R"({"probe_actions": [%1]})";
        const auto action = [&actionsWith](const char* text) { return QByteArray(actionsWith).replace("%1", text); };
        row("an element with two actions, keys sorted", action(R"({"reset": true, "rename": {"probe": "a", "name": "b"}})"),
            RemapCode::KeyCount, "Array elements should only containt 1 action.\nFound one element with 2 actions "
                                 "(rename, reset).");
        row("an unknown action", action(R"({"swap": {}})"), RemapCode::InvalidCommand,
            "Invalid probe ramapping command swap.");
        row("reset given a string", action(R"({"reset": "yes"})"), RemapCode::ResetNotBoolean,
            "Reset action requires a boolean value, but got 'yes'.");
        row("reset given a number", action(R"({"reset": 1})"), RemapCode::ResetNotBoolean,
            "Reset action requires a boolean value, but got ''.");
        row("reset given a huge number", action(R"({"reset": 1e308})"), RemapCode::ResetNotBoolean,
            "Reset action requires a boolean value, but got ''.");
        row("rename given a string", action(R"({"rename": "a"})"), RemapCode::ActionNotObject,
            "Expected JSON object for action 'rename'.");
        row("make_bus given an array", action(R"({"make_bus": []})"), RemapCode::ActionNotObject,
            "Expected JSON object for action 'make_bus'.");
        row("a rename member that is a number", action(R"({"rename": {"probe": 1, "name": "b"}})"),
            RemapCode::MemberNotString, "Expected string type for key probe, but got type number.");
        row("a number under an unknown key", action(R"({"rename": {"name": "b", "other": 2, "probe": "a"}})"),
            RemapCode::MemberNotString, "Expected string type for key other, but got type number.");
        row("a member that is null", action(R"({"rename": {"name": null}})"), RemapCode::MemberNotString,
            "Expected string type for key name, but got type null.");
        row("a member that is a boolean", action(R"({"make_bus": {"name": true}})"), RemapCode::MemberNotString,
            "Expected string type for key name, but got type boolean.");
        row("a member that is an array", action(R"({"make_bus": {"name": []}})"), RemapCode::MemberNotString,
            "Expected string type for key name, but got type array.");
        row("a member that is an object", action(R"({"rename": {"probe": {}}})"), RemapCode::MemberNotString,
            "Expected string type for key probe, but got type object.");
        row("an unknown rename member", action(R"({"rename": {"probe": "a", "name": "b", "x": "c"}})"),
            RemapCode::InvalidMember, "Invalid key 'x' for action rename.");
        row("an unknown make_bus member", action(R"({"make_bus": {"first": "a"}})"), RemapCode::InvalidMember,
            "Invalid key 'first' for action make_bus.");
        row("a rename without probe", action(R"({"rename": {"name": "b"}})"), RemapCode::MissingField,
            "Missing value for field 'probe' in action 'rename'.");
        row("a rename with an empty name", action(R"({"rename": {"probe": "a", "name": ""}})"),
            RemapCode::MissingField, "Missing value for field 'name' in action 'rename'.");
        row("a make_bus without last probe", action(R"({"make_bus": {"first_probe": "a", "name": "b"}})"),
            RemapCode::MissingField, "Missing value for field 'last_probe' in action 'make_bus'.");
        row("reading stops at the first fault", action(R"({"swap": 1}, {"reset": "no"})"), RemapCode::InvalidCommand,
            "Invalid probe ramapping command swap.");
    }

    void readRefusesFaultyFiles()
    {
        QFETCH(QByteArray, json);
        QFETCH(quint32, code);
        QFETCH(QString, message);
        RemapCfgFile file;
        const ZarRes result = file.Read(WriteFile(json));
        QCOMPARE(result.Count(), 1);
        QCOMPARE(result.Entry(0).code, code);
        QCOMPARE(result.Entry(0).text, message);
        QCOMPARE(result.Entry(0).severity, int(ZarRes::SevError));
        QVERIFY(!result.Entry(0).shown);
        QVERIFY(!result.Entry(0).msgBox);
        QVERIFY(file.Actions().empty());
    }

    void readAcceptsQuietForms_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QList<int>>("types");
        QTest::newRow("a top-level array") << QByteArray(R"([{"reset": true}])") << QList<int>{};
        QTest::newRow("no probe actions") << QByteArray(R"({"probe_actions": []})") << QList<int>{};
        QTest::newRow("elements that are no action are skipped")
            << QByteArray(R"({"probe_actions": [5, [], {}, "x", {"reset": true}]})") << QList<int>{3};
        QTest::newRow("reset false adds nothing") << QByteArray(R"({"probe_actions": [{"reset": false}]})")
                                                  << QList<int>{};
        QTest::newRow("the good file") << GoodFile << QList<int>{1, 2, 4, 5, 2, 3, 1, 2, 4};
    }

    void readAcceptsQuietForms()
    {
        QFETCH(QByteArray, json);
        QFETCH(QList<int>, types);
        RemapCfgFile file;
        const ZarRes result = file.Read(WriteFile(json));
        QVERIFY2(result.IsEmpty(), qPrintable(LastMessage(result)));
        QList<int> read;
        for (const auto& action : file.Actions())
            read << action->type;
        QCOMPARE(read, types);
    }

    void readRefusesWhatIsNotAReadableFile()
    {
        RemapCfgFile file;
        const QString missing = ZarTest::ScratchDir() + QStringLiteral("/none.pcf");
        ZarRes result = file.Read(missing);
        QCOMPARE(LastCode(result), quint32(RemapCode::FileNotFound));
        QCOMPARE(LastMessage(result), QStringLiteral("File %1 not found.").arg(missing));

        QCOMPARE(LastCode(file.Read(ZarTest::ScratchDir())), quint32(RemapCode::FileNotFound));

        result = file.Read(WriteFile(R"({"probe_actions": [)"));
        QCOMPARE(LastCode(result), quint32(RemapCode::InvalidJson));
        QVERIFY2(LastMessage(result).startsWith(QStringLiteral("Invalid JSON file.\n\nError : ")),
                 qPrintable(LastMessage(result)));
        QVERIFY(LastMessage(result).endsWith(QStringLiteral("\nOffset : 19")));
        // Cut short anywhere, the offset named is a byte of the file: the
        // parser counts one past the end for some cuts.
        const QByteArray whole = R"({"probe_actions": [{"action": "rename", "data_group": "Data Group 1", )"
                                 R"("probe": "counter", "new_name": "count_\u00e9"}, {"action": "restore"}]})";
        for (int cut = 1; cut < whole.size(); ++cut) {
            const ZarRes cutResult = file.Parse(whole.left(cut));
            if (LastCode(cutResult) != quint32(RemapCode::InvalidJson))
                continue;
            const int offset = LastMessage(cutResult).section(QStringLiteral("Offset : "), 1).toInt();
            QVERIFY2(offset >= 0 && offset <= cut, qPrintable(QStringLiteral("%1 of %2").arg(offset).arg(cut)));
        }

        // Too large to be a remapping file: refused before parsing; a
        // device that never ends, or a pipe, is refused as it opens.
        QByteArray big(RemapCfgFile::MaxFileBytes + 1, ' ');
        big[0] = '[';
        big[big.size() - 1] = ']';
        QCOMPARE(LastCode(file.Read(WriteFile(big))), quint32(RemapCode::InvalidJson));
        if (QFile::exists(QStringLiteral("/dev/zero"))) {
            const ZarRes zero = file.Read(QStringLiteral("/dev/zero"));
            QCOMPARE(LastCode(zero), quint32(RemapCode::FileNotFound));
            QCOMPARE(LastMessage(zero), QStringLiteral("File /dev/zero could not be read: It is a character device, "
                                                       "not a regular file."));
        }
        // A pipe held the open until a writer came.
        const QString pipe = ZarTest::ScratchDir() + QStringLiteral("/pipe.pcf");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        result = file.Read(pipe);
        QCOMPARE(LastCode(result), quint32(RemapCode::FileNotFound));
        QCOMPARE(LastMessage(result), QStringLiteral("File %1 could not be read: It is a pipe, not a regular file.")
                                          .arg(pipe));
        QCOMPARE(LastMessage(file.Read(ZarTest::ScratchDir())),
                 QStringLiteral("File %1 could not be read: It is a folder, not a regular file.")
                     .arg(ZarTest::ScratchDir()));
    }

    void goodFileReplaysOnTheCopy()
    {
        CfgDB project;
        BuildProject(project);
        const Snapshot before(project);
        DataProbesRemapping dialog(&project);
        const ZarRes result = ReadAndApplyRemapFile(&dialog, WriteFile(GoodFile));
        QVERIFY2(!result.HasError(), qPrintable(LastMessage(result)));
        CfgDB& copy = *dialog.ProjectCopy();
        QCOMPARE(Rows(Group(copy, 0, 0)), (QStringList{"valid:1 T", "t1:1 T", "t2:1 T", "t3:1 T", "data:4 D"}));
        QCOMPARE(Rows(Group(copy, 0, 1)),
                 (QStringList{"cu0_dg1_Trig[0]:1 T", "cu0_dg1_Trig[1]:1 T", "cu0_dg1_Trig[2]:1 T",
                              "cu0_dg1_Trig[3]:1 T"}));
        QCOMPARE(Rows(Group(copy, 1, 0)), (QStringList{"y0:1 T", "ybus:4 T"}));
        // The project itself waits for the commit.
        QVERIFY(Snapshot(project) == before);
        dialog.Commit();
        QCOMPARE(Rows(Group(project, 0, 0)), Rows(Group(copy, 0, 0)));
        QCOMPARE(Rows(Group(project, 1, 0)), (QStringList{"y0:1 T", "ybus:4 T"}));
    }

    void probeActionsReplay_data()
    {
        QTest::addColumn<QByteArray>("actions");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("rows");
        const QStringList untouched{"t0:1 T", "t1:1 T", "t2:1 T", "t3:1 T", "d0:1 D", "d1:1 D", "d2:1 D", "d3:1 D"};
        QTest::newRow("rename then make a bus")
            << QByteArray(R"({"rename": {"probe": "d1", "name": "v"}},
                             {"make_bus": {"first_probe": "t1", "last_probe": "t2", "name": "tb"}})")
            << quint32(0) << QString()
            << QStringList{"t0:1 T", "tb:2 T", "t3:1 T", "d0:1 D", "v:1 D", "d2:1 D", "d3:1 D"};
        QTest::newRow("first and last the same probe")
            << QByteArray(R"({"make_bus": {"first_probe": "d0", "last_probe": "d0", "name": "b"}})")
            << quint32(RemapCode::ProbeNotFound)
            << QStringLiteral("Probe 'd0' not found for data group \"Data Group 1\" in capture unit \"Capture Unit 1\".")
            << untouched;
        QTest::newRow("a rename of an unknown probe")
            << QByteArray(R"({"rename": {"probe": "zz", "name": "b"}})") << quint32(RemapCode::ProbeNotFound)
            << QStringLiteral("Probe 'zz' not found for data group \"Data Group 1\" in capture unit \"Capture Unit 1\".")
            << untouched;
        QTest::newRow("the last probe met first")
            << QByteArray(R"({"make_bus": {"first_probe": "d3", "last_probe": "d0", "name": "b"}})")
            << quint32(RemapCode::RangeBackwards)
            << QStringLiteral("The last probe \"d0\" was found before the first probe \"d3\" for data group \"Data "
                              "Group 1\" in capture unit \"Capture Unit 1\".")
            << untouched;
        QTest::newRow("the second bus reaches its last probe only by wrapping")
            << QByteArray(R"({"make_bus": {"first_probe": "d1", "last_probe": "d2", "name": "m"}},
                             {"make_bus": {"first_probe": "d3", "last_probe": "d0", "name": "n"}})")
            << quint32(RemapCode::RangeBackwards)
            << QStringLiteral("The last probe \"d0\" was found before the first probe \"d3\" for data group \"Data "
                              "Group 1\" in capture unit \"Capture Unit 1\".")
            << QStringList{"t0:1 T", "t1:1 T", "t2:1 T", "t3:1 T", "d0:1 D", "m:2 D", "d3:1 D"};
        QTest::newRow("a trigger first probe and a data-only last probe")
            << QByteArray(R"({"make_bus": {"first_probe": "t3", "last_probe": "d0", "name": "b"}})")
            << quint32(RemapCode::MixedBus)
            << QStringLiteral("Probe \"t3\" is a trigger while \"d0\" is a data-only probe. All probes used in a bus "
                              "must either be trigger probes, either data-only probes.")
            << untouched;
        QTest::newRow("after a reset the default names are found")
            << QByteArray(R"({"make_bus": {"first_probe": "t0", "last_probe": "t1", "name": "b"}}, {"reset": true},
                             {"rename": {"probe": "cu0_dg0_Data[1]", "name": "v"}})")
            << quint32(0) << QString()
            << QStringList{"cu0_dg0_Trig[0]:1 T", "cu0_dg0_Trig[1]:1 T", "cu0_dg0_Trig[2]:1 T", "cu0_dg0_Trig[3]:1 T",
                           "cu0_dg0_Data[0]:1 D", "v:1 D", "cu0_dg0_Data[2]:1 D", "cu0_dg0_Data[3]:1 D"};
        QTest::newRow("a bus of a range holding a bus")
            << QByteArray(R"({"make_bus": {"first_probe": "t1", "last_probe": "t2", "name": "b"}},
                             {"rename": {"probe": "d3", "name": "e"}},
                             {"make_bus": {"first_probe": "t0", "last_probe": "t3", "name": "c"}})")
            << quint32(RemapCode::RangeHoldsBus)
            << QStringLiteral("Probes \"t0\" to \"t3\" of data group \"Data Group 1\" in capture unit \"Capture Unit "
                              "1\" cannot make a bus: one of them is a bus already.")
            << QStringList{"t0:1 T", "b:2 T", "t3:1 T", "d0:1 D", "d1:1 D", "d2:1 D", "e:1 D"};
    }

    void probeActionsReplay()
    {
        QFETCH(QByteArray, actions);
        QFETCH(quint32, code);
        QFETCH(QString, message);
        QFETCH(QStringList, rows);
        CfgDB project;
        BuildProject(project);
        DataProbesRemapping dialog(&project);
        const ZarRes result =
            ReadAndApplyRemapFile(&dialog, WriteFile("{\"probe_actions\": [" + actions + "]}"));
        QCOMPARE(LastCode(result), code);
        QCOMPARE(LastMessage(result), message);
        QCOMPARE(Rows(Group(*dialog.ProjectCopy(), 0, 0)), rows);
    }

    void dataOnlyFirstAndTriggerLastMakeABus()
    {
        CfgDB project;
        AddUnit(project, {{{QStringLiteral("a"), 1, false}, {QStringLiteral("b"), 1, true}}});
        DataProbesRemapping dialog(&project);
        const ZarRes result = ReadAndApplyRemapFile(
            &dialog, WriteFile(R"({"probe_actions": [{"make_bus": {"first_probe": "a", "last_probe": "b",
                                   "name": "ab"}}]})"));
        QVERIFY2(!result.HasError(), qPrintable(LastMessage(result)));
        QCOMPARE(Rows(Group(*dialog.ProjectCopy(), 0, 0)), QStringList{"ab:2 D"});
    }

    void targetsAreChosenByDisplayName_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("an unknown capture unit")
            << QByteArray(R"({"capture_units": [{"name": "Third", "data_groups": [{"name": "Data Group 1",
                             "probe_actions": [{"reset": true}]}]}]})")
            << quint32(RemapCode::CaptureUnitNotFound) << QStringLiteral("Capture unit \"Third\" not found.");
        QTest::newRow("an unknown data group")
            << QByteArray(R"({"capture_units": [{"name": "Second", "data_groups": [{"name": "Data Group 2",
                             "probe_actions": [{"reset": true}]}]}]})")
            << quint32(RemapCode::DataGroupNotInUnit)
            << QStringLiteral("Data group \"Data Group 2\" not found for capture unit \"Second\".");
    }

    void targetsAreChosenByDisplayName()
    {
        QFETCH(QByteArray, json);
        QFETCH(quint32, code);
        QFETCH(QString, message);
        CfgDB project;
        BuildProject(project);
        DataProbesRemapping dialog(&project);
        const Snapshot before(*dialog.ProjectCopy());
        const ZarRes result = ReadAndApplyRemapFile(&dialog, WriteFile(json));
        QCOMPARE(result.Count(), 1);
        QCOMPARE(LastCode(result), code);
        QCOMPARE(LastMessage(result), message);
        QVERIFY(Snapshot(*dialog.ProjectCopy()) == before);
    }

    void twoUnitsOfOneNameTheFirstIsChosen()
    {
        CfgDB project;
        AddUnit(project, {{{QStringLiteral("a"), 1, true}}}, QStringLiteral("Twin"));
        AddUnit(project, {{{QStringLiteral("b"), 1, true}}}, QStringLiteral("Twin"));
        DataProbesRemapping dialog(&project);
        dialog.SetCurrentCaptureUnit(1);
        const ZarRes result = ReadAndApplyRemapFile(
            &dialog, WriteFile(R"({"capture_units": [{"name": "Twin", "data_groups": [{"name": "Data Group 1",
                                   "probe_actions": [{"rename": {"probe": "a", "name": "first"}}]}]}]})"));
        QVERIFY2(!result.HasError(), qPrintable(LastMessage(result)));
        QCOMPARE(Rows(Group(*dialog.ProjectCopy(), 0, 0)), QStringList{"first:1 T"});
    }

    void readErrorInTheSecondUnitAppliesNothing()
    {
        CfgDB project;
        BuildProject(project);
        DataProbesRemapping dialog(&project);
        const Snapshot before(*dialog.ProjectCopy());
        const ZarRes result = ReadAndApplyRemapFile(
            &dialog, WriteFile(R"({"capture_units": [
                {"name": "Capture Unit 1", "data_groups": [{"name": "Data Group 1",
                 "probe_actions": [{"rename": {"probe": "t0", "name": "valid"}}]}]},
                {"name": "Second", "data_groups": [{"name": "Data Group 1", "probe_actions": [{"reset": "yes"}]}]}]})"));
        QCOMPARE(LastCode(result), quint32(RemapCode::ResetNotBoolean));
        QVERIFY(Snapshot(*dialog.ProjectCopy()) == before);
    }

    void probeActionsWithoutADataGroupStopCleanly()
    {
        CfgDB project;
        AddUnit(project, {});
        DataProbesRemapping dialog(&project);
        const ZarRes result = ReadAndApplyRemapFile(&dialog, WriteFile(R"({"probe_actions": [{"reset": true}]})"));
        QCOMPARE(LastCode(result), quint32(RemapCode::NoDataGroup));
        QCOMPARE(LastMessage(result),
                 QStringLiteral("Capture unit \"Capture Unit 1\" has no data group for the probe actions."));
    }

    // Every truncation and single-byte change of a good file, then random
    // edits: the reader never crashes, keeps no action after a fault, and a
    // read that fails leaves the copy untouched.
    void mutatedFilesNeverHalfApply()
    {
        CfgDB project;
        BuildProject(project);
        QList<QByteArray> variants;
        for (int length = 0; length < GoodFile.size(); ++length)
            variants << GoodFile.left(length);
        for (int i = 0; i < GoodFile.size(); ++i)
            for (char replacement : {'\0', '"', '}', 'x'}) {
                QByteArray changed = GoodFile;
                changed[i] = replacement;
                variants << changed;
            }
        QRandomGenerator random(2026);
        for (int n = 0; n < 400; ++n) {
            QByteArray changed = GoodFile;
            for (int edits = random.bounded(1, 6); edits > 0; --edits) {
                const int at = random.bounded(changed.size());
                switch (random.bounded(3)) {
                case 0:
                    changed.remove(at, random.bounded(1, 8));
                    break;
                case 1:
                    changed.insert(at, changed.mid(random.bounded(changed.size()), random.bounded(1, 12)));
                    break;
                default:
                    changed[at] = char(random.bounded(256));
                }
            }
            variants << changed;
        }
        const QString path = WriteFile(QByteArray());
        // One dialog takes a sample of the failed reads through the file:
        // none may change its copy. Another takes every file read, one
        // after the other.
        DataProbesRemapping refused(&project);
        const Snapshot before(*refused.ProjectCopy());
        DataProbesRemapping accepted(&project);
        int applied = 0;
        for (int i = 0; i < variants.size(); ++i) {
            RemapCfgFile reader;
            if (reader.Parse(variants.at(i)).HasError()) {
                QVERIFY(reader.Actions().empty());
                if (i % 50 == 0) {
                    QFile file(path);
                    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                    file.write(variants.at(i));
                    file.close();
                    QVERIFY(ReadAndApplyRemapFile(&refused, path).HasError());
                }
            } else {
                reader.Apply(accepted.ProjectCopy(), &accepted);
                ++applied;
            }
        }
        QVERIFY(Snapshot(*refused.ProjectCopy()) == before);
        QVERIFY(applied > 0);
    }
};

ZAR_TEST(RemapCfgFileTest)
#include "tst_remapcfgfile.moc"

// The Tcl shell's commands as a user types them: the built-in commands before
// the procedure pack is loaded, then the pack's procedures and its help, each
// checked by what it sends into the script command tree.
#include "ZarTest.h"

#include "RecordingContext.h"

#include "scripting/QConsole.h"
#include "scripting/TclConsoleWidget.h"
#include "scripting/TclInterp.h"
#include "scripting/chMain.h"

#include "common/AppEdition.h"
#include "common/ZarMsgBox.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>

namespace {

// Runs a command as if typed (no echo); the result text, with the code.
QString Run(QConsole* console, const QString& command, bool* ok = nullptr)
{
    QString result;
    const bool success = console->ExecuteCommand(command, false, true, &result);
    if (ok)
        *ok = success;
    return result;
}

// The names the pack defines, read from the pack itself.
QStringList PackProcedures()
{
    QStringList names;
    QFile pack(TclConsoleWidget::PackResources().first());
    if (!pack.open(QIODevice::ReadOnly))
        return names;
    static const QRegularExpression proc(QStringLiteral("^proc (\\S+) "), QRegularExpression::MultilineOption);
    auto it = proc.globalMatch(QString::fromUtf8(pack.readAll()));
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

}  // namespace

class TclPackTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Without the pack, help is the shell's own list of its eight commands,
    // each name padded to the longest one (12 characters) plus one blank.
    void builtinHelpWithoutThePack()
    {
        QtclConsole console(nullptr, QString());
        console.displayPrompt();
        bool ok = false;
        QCOMPARE(Run(&console, QStringLiteral("help"), &ok),
                 QStringLiteral("Commands :\n"
                                "==========\n"
                                "clear:        Clears the Tcl console\n"
                                "dir:          Shows the directory content\n"
                                "execute:      Execute an action\n"
                                "exit:         Exit Tcl interpreter\n"
                                "get_property: Get a property\n"
                                "help:         displays this help message\n"
                                "history:      Shows the commands history\n"
                                "set_property: Set a property\n"));
        QVERIFY(ok);
    }

    void usageTexts_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("usage");
        QTest::newRow("help takes no word") << "help clear" << "Usage: help\n";
        QTest::newRow("get_property takes one word") << "get_property a b" << "Usage: get_property property_name\n";
        QTest::newRow("set_property needs a value")
            << "set_property a" << "Usage: set_property property_name property_values\n";
        QTest::newRow("execute needs a path") << "execute" << "Usage: execute arguments\n";
        QTest::newRow("history takes no word") << "history 3" << "Usage: history\n";
    }

    // Wrong word counts answer with the usage text and an error, and send
    // nothing into the tree.
    void usageTexts()
    {
        QFETCH(QString, command);
        QFETCH(QString, usage);
        chMain root(nullptr, nullptr);
        RecordingContext recorder;
        root.AddContext(&recorder);
        QtclConsole console(nullptr, QString());
        console.Interp()->SetCommandHandler(&root);
        bool ok = true;
        QCOMPARE(Run(&console, command, &ok), usage);
        QVERIFY(!ok);
        QVERIFY(recorder.calls.isEmpty());
    }

    void freshPage_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("welcome");
        QTest::newRow("core-insertion edition")
            << int(AppEdition::Kernwell) << "Welcome to Zarnith Kernwell-A Tcl console v2.5.2";
        QTest::newRow("client edition")
            << int(AppEdition::DruneClient) << "Welcome to Zarnith Drune Client-A Tcl console v2.5.2";
    }

    // A fresh page: the welcome line, the prompt on its own line, an empty
    // history, the pack's help in place of the built-in one, and no copy of
    // the pack left in the temporary folder.
    void freshPage()
    {
        QFETCH(int, edition);
        QFETCH(QString, welcome);
        const AppEdition::Id previousEdition = AppEdition::Current();
        AppEdition::Set(AppEdition::Id(edition));
        auto restoreEdition = qScopeGuard([previousEdition] { AppEdition::Set(previousEdition); });
        QTemporaryDir temp;
        const QByteArray previous = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        auto restore = qScopeGuard([previous] { qputenv("TMPDIR", previous); });

        TclConsoleWidget page;
        QtclConsole* console = page.Console();
        // The welcome text ends with a line break; the prompt follows on a
        // paragraph of its own.
        QCOMPARE(console->toPlainText(), welcome + QStringLiteral("\n\ntcl> "));
        QVERIFY(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

        bool ok = false;
        QCOMPARE(Run(console, QStringLiteral("history"), &ok), QString());
        QVERIFY(ok);
        const QStringList lines = Run(console, QStringLiteral("help"), &ok).split(QLatin1Char('\n'));
        QVERIFY(ok);
        // Sorted by name, every name padded to the longest one
        // (get_selected_signal_name_qualification_and_equation, 51).
        QCOMPARE(lines.first(), QStringLiteral("add_cu") + QString(45, QLatin1Char(' ')) + " : Adds a capture unit");
        QVERIFY(lines.contains(QStringLiteral("show_gui") + QString(43, QLatin1Char(' ')) +
                               " : Shows the main window"));
        QVERIFY(lines.contains(QStringLiteral("clear") + QString(46, QLatin1Char(' ')) + " : Clears the Tcl console"));
        QStringList sorted = lines;
        sorted.sort();
        QCOMPARE(lines, sorted);
    }

    void helpOfOneProcedure_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("printed");
        QTest::newRow("pieces on lines of their own")
            << "help open_project" << ""
            << "Usage: open_project <path>\nApplies to the project\nOpens the project file <path>";
        QTest::newRow("a line without a long description prints nothing") << "help show_gui" << "" << "";
        QTest::newRow("unknown name") << "help foo" << "*** Procedure does not exist" << "";
        QTest::newRow("optional parameters in brackets")
            << "help save_project" << ""
            << "Usage: save_project [filename]\nApplies to the project\nWithout a file name the project is saved to "
               "its file; with one it is saved as <filename>";
    }

    void helpOfOneProcedure()
    {
        QFETCH(QString, command);
        QFETCH(QString, result);
        QFETCH(QString, printed);
        TclConsoleWidget page;
        QtclConsole* console = page.Console();
        const QString before = console->toPlainText();
        bool ok = false;
        QCOMPARE(Run(console, command, &ok), result);
        QVERIFY(ok);
        QString shown = console->toPlainText().mid(before.size());
        shown.chop(QStringLiteral("\ntcl> ").size());
        if (!result.isEmpty())
            shown.chop(result.size() + 1);
        QCOMPARE(shown, printed.isEmpty() ? QString() : QLatin1Char('\n') + printed);
    }

    // Every procedure of the pack has its help line, and every help line
    // names a command the shell knows; help texts with CR LF line ends
    // (as a spreadsheet exports them) read the same.
    void helpCoversThePack()
    {
        TclConsoleWidget page;
        QtclConsole* console = page.Console();
        const QStringList procedures = PackProcedures();
        QVERIFY(procedures.contains(QStringLiteral("set_link_clock_source")));
        bool ok = false;
        QCOMPARE(Run(console, QStringLiteral("set missing {}; foreach p {%1} { if {![info exists ::shorthelptext($p)]} "
                                             "{ lappend missing $p } }; set missing")
                                  .arg(procedures.join(QLatin1Char(' '))),
                     &ok),
                 QString());
        QVERIFY(ok);
        QCOMPARE(Run(console,
                     QStringLiteral("set unknown {}; foreach n [array names ::shorthelptext] { if {[info commands $n] "
                                    "eq {}} { lappend unknown $n } }; set unknown"),
                     &ok),
                 QString());
        QVERIFY(ok);

        const QString crlf = ZarTest::ScratchDir() + QStringLiteral("/crlf-help.txt");
        {
            QFile file(crlf);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("one_proc\tFirst short\tUsage: one_proc\\Second piece\r\n"
                       "two_proc\tSecond short\r\n");
        }
        Run(console, QStringLiteral("unset ::shorthelptext ::helptext; populatehelp {%1}").arg(crlf), &ok);
        QVERIFY(ok);
        QCOMPARE(Run(console, QStringLiteral("help")),
                 QStringLiteral("one_proc : First short\ntwo_proc : Second short"));
        QCOMPARE(Run(console, QStringLiteral("fullhelp")),
                 QStringLiteral("one_proc : Usage: one_proc\\Second piece\ntwo_proc : "));
        QCOMPARE(Run(console, QStringLiteral("arrayval nothing"), &ok), QStringLiteral("\"nothing\" isn't an array"));
        QVERIFY(!ok);
    }

    void proceduresSend_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("args");
        const QString ci = QStringLiteral("core_insertion.");
        const QString cu = QStringLiteral("design_debugging.capture_unit.");
        QTest::newRow("save without a name saves") << "save_project" << "execute" << "project.save" << "";
        QTest::newRow("save with -1 saves") << "save_project -1" << "execute" << "project.save" << "";
        QTest::newRow("save with a name saves as")
            << "save_project {my board.dpf}" << "execute" << "project.save_as" << "\"my board.dpf\"";
        QTest::newRow("new project quotes a folder with blanks")
            << "new_project 0 demo {/tmp/my folder} Drune" << "execute" << "project.new"
            << "0 demo \"/tmp/my folder\" Drune";
        QTest::newRow("clock1 is input 1")
            << "set_link_clock_source clock1" << "set_property" << ci + "link_configuration.clock_input" << "10";
        QTest::newRow("clock0 is input 0")
            << "set_link_clock_source clock0" << "set_property" << ci + "link_configuration.clock_input" << "01";
        QTest::newRow("any other word is input 0")
            << "set_link_clock_source pll" << "set_property" << ci + "link_configuration.clock_input" << "01";
        QTest::newRow("i2c pins in order")
            << "set_i2c_pins A1 B2" << "set_property" << ci + "link_configuration.down_i2c_pins" << "A1 B2";
        QTest::newRow("a pair's getter")
            << "get_up_link_rate" << "get_property" << ci + "link_configuration.up_link_rate" << "";
        QTest::newRow("a pair's setter") << "set_fifo_depth 2048" << "set_property"
                                         << ci + "capture_configuration.capture_unit.fifo_depth" << "2048";
        QTest::newRow("an action with a name holding a blank")
            << "add_cu {unit two}" << "execute" << ci + "capture_configuration.capture_unit.add" << "\"unit two\"";
        QTest::newRow("get_cells without a name")
            << "get_cells" << "execute" << ci + "capture_configuration.data_group.cells.get_cells" << "";
        QTest::newRow("get_nets passes one word unchanged")
            << "get_nets clk" << "execute" << ci + "capture_configuration.data_group.cells.get_nets" << "clk";
        QTest::newRow("get_nets passes several words as one")
            << "get_nets -cell top/u1" << "execute" << ci + "capture_configuration.data_group.cells.get_nets"
            << "\"-cell top/u1\"";
        QTest::newRow("trigger OR operation with one value")
            << "set_trigger_or_operation == 5" << "set_property" << cu + "trigger.or.signal.operation" << "== 5";
        QTest::newRow("qualification AND operation on a range")
            << "set_qualification_and_operation {in range} 1 9" << "set_property"
            << cu + "qualification.and.signal.operation" << "in range 1 9";
        QTest::newRow("trigger OR operation read from its own equation")
            << "get_trigger_or_operation" << "get_property" << cu + "trigger.or.signal.operation" << "";
        QTest::newRow("qualification OR operation read from its own equation")
            << "get_qualification_or_operation" << "get_property" << cu + "qualification.or.signal.operation" << "";
        QTest::newRow("qualification OR radix") << "get_qualification_or_radix" << "get_property"
                                                << cu + "qualification.or.signal.radix" << "";
        QTest::newRow("selected signal of the qualification OR equation")
            << "get_selected_signal_name_qualification_or_equation" << "get_property"
            << cu + "qualification.or.signal.name" << "";
        QTest::newRow("root shorthand of the trigger AND enable")
            << "set_trigger_and_equation true" << "set_property" << cu + "trigger.and.signal.enable" << "true";
        QTest::newRow("qualification AND enable")
            << "set_qualification_and_equation false" << "set_property" << cu + "qualification.and.signal.enable"
            << "false";
        QTest::newRow("qualification of the trigger output")
            << "set_use_qualification_for_trigger true" << "set_property" << cu + "trigger.output.qualification"
            << "true";
        QTest::newRow("capture start") << "start_capture" << "execute" << cu + "capture_control.start" << "";
        QTest::newRow("capture status")
            << "get_capture_status" << "get_property" << cu + "capture_control.status.status" << "";
        QTest::newRow("wave export") << "export_wave" << "execute" << cu + "wave_viewer.export_waves.export" << "";
    }

    // Each procedure selects its context (kept by the root) and sends one
    // command there; its result is that command's result.
    void proceduresSend()
    {
        QFETCH(QString, command);
        QFETCH(QString, verb);
        QFETCH(QString, path);
        QFETCH(QString, args);
        RecordedConsole shell;
        RecordingContext& recorder = shell.recorder;
        TclConsoleWidget& page = shell.page;
        bool ok = false;
        QCOMPARE(Run(page.Console(), command, &ok), path);
        QVERIFY(ok);
        QCOMPARE(recorder.calls.size(), 1);
        QCOMPARE(recorder.calls.first().verb, verb);
        QCOMPARE(recorder.calls.first().path, path);
        QCOMPARE(recorder.calls.first().args, args);
    }

    // The context a procedure selected stays: plain commands typed next go
    // below it; a refusal makes the procedure fail with the reply's text.
    void contextStaysAfterAProcedure()
    {
        RecordedConsole shell;
        TclConsoleWidget& page = shell.page;
        QtclConsole* console = page.Console();
        bool ok = false;
        Run(console, QStringLiteral("select_cu u1"), &ok);
        QVERIFY(ok);
        QCOMPARE(Run(console, QStringLiteral("get_property name"), &ok),
                 QStringLiteral("core_insertion.capture_configuration.capture_unit.name"));
        QCOMPARE(Run(console, QStringLiteral("get_property context"), &ok),
                 QStringLiteral("core_insertion.capture_configuration.capture_unit"));

        QCOMPARE(Run(console, QStringLiteral("set_fifo_depth refuse"), &ok),
                 QStringLiteral("Refused by core_insertion.capture_configuration.capture_unit.fifo_depth"));
        QVERIFY(!ok);
        const QTextBlock refused = console->document()->lastBlock().previous();
        QCOMPARE(refused.text(), QStringLiteral("Refused by core_insertion.capture_configuration.capture_unit.fifo_depth"));
        QCOMPARE(refused.begin().fragment().charFormat().foreground().color(), QConsole::ErrorColor());
    }

    // Every procedure of the pack runs: called with a placeholder for each
    // required parameter, none fails in Tcl (a misspelt variable or command
    // would).
    void everyProcedureRuns()
    {
        RecordedConsole shell;
        TclConsoleWidget& page = shell.page;
        const bool dialogs = ZarMsgBox::guiEnabled();
        auto restore = qScopeGuard([dialogs] { ZarMsgBox::setGuiEnabled(dialogs); });
        QStringList procedures = PackProcedures();
        QVERIFY(!procedures.isEmpty());
        bool ok = false;
        const QString failures = Run(page.Console(),
                                     QStringLiteral("set failed {}\n"
                                                    "foreach p {%1} {\n"
                                                    "  set call [list $p]\n"
                                                    "  foreach a [info args $p] {\n"
                                                    "    if {$a ne {args} && ![info default $p $a d]} { lappend call x }\n"
                                                    "  }\n"
                                                    "  if {[catch $call message]} { lappend failed \"$p: $message\" }\n"
                                                    "}\n"
                                                    "join $failed \\n")
                                         .arg(procedures.join(QLatin1Char(' '))),
                                     &ok);
        QVERIFY(ok);
        QCOMPARE(failures, QString());
    }
};

ZAR_TEST(TclPackTest)
#include "tst_tclpack.moc"

// Names with blanks through the program's Tcl shell (-ui_mode shell
// -source), as a user's script gives them: a project created in a folder
// whose name holds blanks, saved under names with blanks through the
// procedure pack and the project context, a save that fails leaving no log
// beside the file it could not write, and the capture-unit procedures
// answering that no capture unit is selected.
#include "ZarTest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The report's line that starts with the label, without the label.
QString Line(const QString& report, const QString& label)
{
    for (const QString& line : report.split(QLatin1Char('\n'))) {
        if (line.startsWith(label + QStringLiteral(": ")))
            return line.mid(label.size() + 2);
    }
    return QStringLiteral("<no line %1>").arg(label);
}

// The start of each script: `say` writes a command's outcome (or its
// refusal) to the report under a label; the base folder is $base.
const QByteArray ReportPreamble =
    "set out [open $::env(ZAR_T_REPORT) w]\n"
    "proc say {out label script} {\n"
    "    if {[catch {uplevel #0 $script} r]} { set r \"refused: $r\" }\n"
    "    puts $out \"$label: [string map {\\n { | }} $r]\"; flush $out\n"
    "}\n"
    "set base $::env(ZAR_T_BASE)\n";

// Runs the script in Kernwell's shell in the working folder, with the
// report file and the base folder in the environment; the report's lines,
// or false (and a failed check) when the program did not end.
bool RunShell(const QByteArray& script, const QString& working, const QString& base, QString* lines)
{
    const QString report = working + QStringLiteral("/report.txt");
    const QString scriptFile = working + QStringLiteral("/script.tcl");
    QFile file(scriptFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return false;
    file.close();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZAR_TEST_VERSION_URL"), QStringLiteral("https://127.0.0.1:1/ZdVersion.xml"));
    env.insert(QStringLiteral("ZAR_T_REPORT"), report);
    env.insert(QStringLiteral("ZAR_T_BASE"), base);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(working);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(ZarTest::BinaryDir() + QStringLiteral("/bin/Kernwell"),
                  {QStringLiteral("-ui_mode"), QStringLiteral("shell"), QStringLiteral("-source"), scriptFile});
    if (!program.waitForStarted(10000))
        return false;
    const bool ended = program.waitForFinished(120000);
    if (!ended)
        program.kill();
    *lines = QString::fromUtf8(ReadAll(report));
    if (!ended)
        qWarning("%s", qPrintable(*lines + QString::fromUtf8(program.readAll())));
    return ended;
}

}  // namespace

class ShellNamesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void namesWithBlanks()
    {
        QTemporaryDir scratch(ZarTest::ScratchDir() + QStringLiteral("/shell-names-XXXXXX"));
        const QString base = scratch.path() + QStringLiteral("/my projects");
        const QString working = scratch.path() + QStringLiteral("/w");
        QVERIFY(QDir().mkpath(base + QStringLiteral("/a b")) && QDir().mkpath(working));
        // Every outcome goes to the report, the refusals too; the folder
        // comes in through the environment.
        const QByteArray script = ReportPreamble +
            "say $out new {execute project.new rtl spaced $base ZP-1}\n"
            "say $out name {execute project.new rtl {my p} $base ZP-1}\n"
            "say $out add {add_trigger_and_signal s0}\n"
            "say $out save {save_project \"$base/with space.dpf\"}\n"
            "say $out saveas {set_property context project; execute save_as \"$base/a b/x.dpf\"}\n"
            "say $out failed {set_property context project; execute save_as \"$base/missing dir/y.dpf\"}\n"
            "say $out open {open_project \"$base/with space.dpf\"}\n"
            "close $out\n"
            "exit\n";
        QString lines;
        QVERIFY(RunShell(script, working, base, &lines));

        QCOMPARE(Line(lines, QStringLiteral("new")),
                 QStringLiteral("Created rtl project 'spaced' in folder %1").arg(base));
        QVERIFY(QFileInfo::exists(base + QStringLiteral("/spaced.dpf")));
        QCOMPARE(Line(lines, QStringLiteral("name")),
                 QStringLiteral("refused: Error: project_name 'my p' may not hold a space."));
        QVERIFY(Line(lines, QStringLiteral("add")).startsWith(QStringLiteral("refused: No capture unit is selected.")));
        QCOMPARE(Line(lines, QStringLiteral("save")),
                 QStringLiteral("Successfully saved project file '%1/with space.dpf'").arg(base));
        QCOMPARE(Line(lines, QStringLiteral("saveas")),
                 QStringLiteral("Successfully saved project file '%1/a b/x.dpf'").arg(base));
        QVERIFY(QFileInfo::exists(base + QStringLiteral("/with space.dpf")));
        QVERIFY(QFileInfo::exists(base + QStringLiteral("/a b/x.dpf")));
        QVERIFY2(Line(lines, QStringLiteral("failed"))
                     .startsWith(QStringLiteral("refused: Failed to save project file '%1/missing dir/y.dpf'").arg(base)),
                 qPrintable(lines));
        QCOMPARE(Line(lines, QStringLiteral("open")),
                 QStringLiteral("Successfully loaded project file '%1/with space.dpf'").arg(base));

        // The failed save made nothing: no folder, no log of the file it
        // could not write, nowhere (and no folder named after a quote).
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("/missing dir")));
        QDirIterator it(scratch.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            QVERIFY2(!it.fileName().startsWith(QLatin1String("y_KW")), qPrintable(it.filePath()));
            QVERIFY2(!it.fileName().contains(QLatin1Char('"')), qPrintable(it.filePath()));
        }
    }

    // A text an XML file cannot hold is refused where the script sets it,
    // and the project saved after the refusal opens again with the value
    // that was there before.
    void textsAProjectCannotHold()
    {
        QTemporaryDir scratch(ZarTest::ScratchDir() + QStringLiteral("/shell-texts-XXXXXX"));
        const QString base = scratch.path() + QStringLiteral("/p");
        const QString working = scratch.path() + QStringLiteral("/w");
        QVERIFY(QDir().mkpath(base) && QDir().mkpath(working));
        const QByteArray script = ReportPreamble +
            "say $out new {execute project.new rtl texts $base ZP-1}\n"
            "say $out set {set_wrapper_output_folder gen/ok}\n"
            "say $out control {set_wrapper_output_folder \"gen\\x01end\"}\n"
            "say $out escape {set_wrapper_output_folder \"gen\\x1bend\"}\n"
            "say $out nonchar {set_wrapper_output_folder \"gen\\ufffeend\"}\n"
            "say $out get {get_wrapper_output_folder}\n"
            "say $out save {save_project}\n"
            "say $out open {open_project \"$base/texts.dpf\"}\n"
            "say $out after {get_wrapper_output_folder}\n"
            "close $out\n"
            "exit\n";
        QString lines;
        QVERIFY(RunShell(script, working, base, &lines));

        QVERIFY2(!Line(lines, QStringLiteral("set")).startsWith(QStringLiteral("refused")), qPrintable(lines));
        const struct
        {
            const char* label;
            const char* character;
        } refused[] = {{"control", "the control character U+0001"},
                       {"escape", "the control character U+001B"},
                       {"nonchar", "the character U+FFFE"}};
        for (const auto& row : refused) {
            QCOMPARE(Line(lines, QLatin1String(row.label)),
                     QStringLiteral("refused: The value holds %1, which cannot be kept in an XML file.")
                         .arg(QLatin1String(row.character)));
        }
        QCOMPARE(Line(lines, QStringLiteral("get")), QStringLiteral("gen/ok"));
        QCOMPARE(Line(lines, QStringLiteral("save")),
                 QStringLiteral("Successfully saved project file '%1/texts.dpf'").arg(base));
        QCOMPARE(Line(lines, QStringLiteral("open")),
                 QStringLiteral("Successfully loaded project file '%1/texts.dpf'").arg(base));
        QCOMPARE(Line(lines, QStringLiteral("after")), QStringLiteral("gen/ok"));
    }
};

ZAR_TEST(ShellNamesTest)
#include "tst_shellnames.moc"

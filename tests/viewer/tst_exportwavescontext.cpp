// The script context export_waves as scripts meet it: commands sent to a
// viewer window's "wave_viewer" context, which set the export dialog's
// fields, export as the dialog's button does, load the capture session's
// database when none is open, and find the session's raw files.
#include "ZarTest.h"

#include "ExportFixture.h"
#include "ScratchFiles.h"

#include "common/ScriptCmd.h"
#include "common/ScriptCmdExtensions.h"
#include "common/ZarMsgBox.h"
#include "viewer/importexport/SdfExportDialog.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/widgets/WavePanel.h"
#include "viewer/widgets/WavePanelUah.h"
#include "viewer/importexport/chSdfExportDialog.h"

#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTimer>

namespace {

struct Answer
{
    bool handled = false;
    qint32 code = 0;
    QString result;
    QString message;
};

// Records every progress step of a scripted export.
class ProgressRecorder : public SceExportWavesCore
{
public:
    void SetProgress(qint16 progress) override { steps.append(progress); }
    QList<qint16> steps;
};

struct Window
{
    Window() : settings(FreshPath(QStringLiteral("export-context-%1.ini"))), window(nullptr, &settings)
    {
        ZarMsgBox::setGuiEnabled(false);
        QObject::connect(&window, &Syrinth::RequestDefaultSdfFile, [this](QString* name) { *name = defaultSdf; });
    }
    ~Window() { ZarMsgBox::setGuiEnabled(true); }

    Answer Run(const QString& verb, const QString& name, const QString& args = QString(),
               ScriptCmdExtension* extension = nullptr)
    {
        ScriptCmd cmd(verb, QStringLiteral("wave_viewer.export_waves.") + name, args);
        cmd.setExtension(extension);
        ScriptCmdReply reply;
        window.ScriptContext()->Handle(cmd, reply);
        return {cmd.handled(), reply.code(), reply.result(), reply.message()};
    }
    Answer Set(const QString& name, const QString& args) { return Run(QStringLiteral("set_property"), name, args); }
    Answer Get(const QString& name) { return Run(QStringLiteral("get_property"), name); }

    bool Open(const QString& path)
    {
        auto* panel = window.findChild<WavePanel*>();
        return panel && panel->OpenFile(path) == 0 &&
               ZarTest::WaitFor([panel] { return panel->DataBaseState().IsOpen(); }, 20000);
    }

    SyrinthPersistentSettings settings;
    Syrinth window;
    QString defaultSdf;
};

QString SessionFolder()
{
    return ExportFixture::SessionFolder(QStringLiteral("sessions"));
}

const QByteArray TransitionsCsv("# Sample Nr,a,nib\n# -,1,4\n# -,hex,hex\n\n0,0,03\n4,1,03\n7,1,09\n");

}  // namespace

class ExportWavesContextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ExportFixture::ForgetSession(); }

    void setProperties_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("after");
        QTest::newRow("samples") << "samples" << "range_of_samples" << "Set samples selection to : range_of_samples"
                                 << QString() << "range_of_samples";
        QTest::newRow("samples: a second word") << "samples" << "all_samples x" << QString()
                                                << "Missing parameter.\nThe samples command requires exactly one "
                                                   "integer parameter."
                                                << "all_samples";
        QTest::newRow("samples: two blanks make three words")
            << "samples" << "all_samples  " << QString()
            << "Missing parameter.\nThe samples command requires exactly one integer parameter." << "all_samples";
        QTest::newRow("samples: unknown word") << "samples" << "All_samples" << QString()
                                               << "Failed to set samples selection to : All_samples" << "all_samples";
        QTest::newRow("radix") << "radix" << "hexadecimal" << "Set radix to : hexadecimal" << QString()
                               << "hexadecimal";
        QTest::newRow("radix: HEX") << "radix" << "HEX" << QString() << "Failed to set radix to : HEX" << "binary";
        QTest::newRow("radix: empty") << "radix" << "" << QString()
                                      << "Missing parameters.\nCommand radix requires one paramater." << "binary";
        QTest::newRow("file_format") << "file_format" << "raw" << "Set file format to : raw" << QString() << "raw";
        QTest::newRow("file_format: unknown") << "file_format" << "sdf" << QString()
                                              << "Failed to set file format to : sdf" << "vcd_format";
        QTest::newRow("range, kept as written") << "range" << "1-3, 7" << "Set range to : 1-3, 7" << QString()
                                                << "1-3, 7";
        QTest::newRow("range: empty") << "range" << "" << QString()
                                      << "Missing parameters.\nCommand range requires at least one paramater." << "";
        QTest::newRow("output_folder") << "output_folder" << "/tmp/out dir" << "Set output folder to : /tmp/out dir"
                                       << QString() << "/tmp/out dir";
        QTest::newRow("file_name: empty") << "file_name" << "" << QString()
                                          << "Missing parameters.\nCommand file_name requires one paramater."
                                          << "export";
    }

    void setProperties()
    {
        QFETCH(QString, name);
        QFETCH(QString, args);
        QFETCH(QString, result);
        QFETCH(QString, message);
        QFETCH(QString, after);
        Window w;
        SdfExportDialog* dialog = ExportDialogOf(&w.window);
        dialog->SetRangeType(0);
        dialog->SetRadix(0);
        dialog->SetRange(QString());
        const Answer answer = w.Set(name, args);
        QVERIFY(answer.handled);
        QCOMPARE(answer.code, message.isEmpty() ? 0 : -1);
        QCOMPARE(answer.result, result);
        QCOMPARE(answer.message, message);
        QCOMPARE(w.Get(name).result, after);
    }

    void unknownNamesAreLeftToTheRoot()
    {
        Window w;
        QVERIFY(!w.Get(QStringLiteral("colour")).handled);
        QVERIFY(!w.Run(QStringLiteral("execute"), QStringLiteral("samples")).handled);
        QVERIFY(!w.Run(QStringLiteral("frobnicate"), QStringLiteral("radix")).handled);
    }

    // The scripted export writes what the export button writes.
    void exportAsTheButtonDoes()
    {
        Window w;
        QVERIFY(w.Open(ExportFixture::TenSamples(QStringLiteral("scripted"))));
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/scripted-out");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QVERIFY(w.Set(QStringLiteral("output_folder"), folder).code == 0);
        QVERIFY(w.Set(QStringLiteral("file_name"), QStringLiteral("run.csv")).code == 0);
        QVERIFY(w.Set(QStringLiteral("file_format"), QStringLiteral("comma_separated_value_transitions_only")).code == 0);
        QVERIFY(w.Set(QStringLiteral("samples"), QStringLiteral("all_samples")).code == 0);
        ProgressRecorder progress;
        QSignalSpy channel(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        const Answer answer = w.Run(QStringLiteral("execute"), QStringLiteral("export"), QString(), &progress);
        QVERIFY(answer.handled);
        QCOMPARE(answer.code, 0);
        QCOMPARE(answer.message, QStringLiteral("Done."));
        QCOMPARE(ReadFile(folder + QStringLiteral("/run.csv")), TransitionsCsv);
        QVERIFY(!progress.steps.isEmpty());
        QCOMPARE(channel.count(), 1);
        QCOMPARE(channel.at(0).at(0).toString(), QStringLiteral("Data exported successfully."));

        // Named waves only.
        QVERIFY(w.Set(QStringLiteral("file_name"), QStringLiteral("nib.csv")).code == 0);
        QCOMPARE(w.Run(QStringLiteral("execute"), QStringLiteral("export"), QStringLiteral("nib")).code, 0);
        QCOMPARE(ReadFile(folder + QStringLiteral("/nib.csv")),
                 QByteArray("# Sample Nr,nib\n# -,4\n# -,hex\n\n0,03\n7,09\n"));
    }

    // A headless client shows no window: a scripted export, which closes
    // the export dialog when it ends, must not count as closing the last
    // window (the application would quit in the middle of the script).
    void exportWithNoWindowShownKeepsTheProgramRunning()
    {
        Window w;
        QVERIFY(w.Open(ExportFixture::TenSamples(QStringLiteral("headless"))));
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/headless-out");
        QDir().mkpath(folder);
        QVERIFY(w.Set(QStringLiteral("output_folder"), folder).code == 0);
        QVERIFY(w.Set(QStringLiteral("file_name"), QStringLiteral("run.csv")).code == 0);
        QVERIFY(w.Set(QStringLiteral("file_format"), QStringLiteral("comma_separated_value")).code == 0);
        QVERIFY(!w.window.isVisible());
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        int exportCode = -1;
        QTimer::singleShot(0, [&] {
            exportCode = w.Run(QStringLiteral("execute"), QStringLiteral("export")).code;
            // Whatever the export posted is served before this.
            QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
        });
        QCOMPARE(QCoreApplication::exec(), 7);
        QCOMPARE(lastClosed.count(), 0);
        QCOMPARE(exportCode, 0);
        QVERIFY2(QFileInfo::exists(folder + QStringLiteral("/run.csv")),
                 qPrintable(QDir(folder).entryList(QDir::Files).join(QLatin1Char(','))));
    }

    void sessionExportWithADatabaseOpen()
    {
        Window w;
        const QString path = ExportFixture::TenSamples(QStringLiteral("open"));
        QVERIFY(w.Open(path));
        SessionFolder();
        QVERIFY(w.Set(QStringLiteral("file_format"), QStringLiteral("vcd_format")).code == 0);
        const Answer answer = w.Run(QStringLiteral("execute"), QStringLiteral("export"), QStringLiteral("SESSION_FOLDER"));
        QCOMPARE(answer.code, 0);
        const QString vcd = QFileInfo(path).path() + QStringLiteral("/open.vcd");
        QCOMPARE(answer.result, vcd);
        QVERIFY(QFileInfo::exists(vcd));
    }

    void sessionExportLoadsTheDefaultDatabase()
    {
        Window w;
        const QString folder = SessionFolder();
        QVERIFY(QFile::copy(ExportFixture::TenSamples(QStringLiteral("session")), folder + QStringLiteral("/cu0.sdf")));
        QVERIFY(w.Set(QStringLiteral("file_format"), QStringLiteral("comma_separated_value_transitions_only")).code == 0);
        const QString args = QStringLiteral("SESSION_FOLDER<<<***>>>a<<<***>>>nib");

        w.defaultSdf = QStringLiteral("missing.sdf");
        Answer answer = w.Run(QStringLiteral("execute"), QStringLiteral("export"), args);
        QCOMPARE(answer.code, -1);
        QCOMPARE(answer.message, QStringLiteral("Failed to load file %1/missing.sdf.").arg(folder));

        w.defaultSdf = QStringLiteral("cu0.sdf");
        answer = w.Run(QStringLiteral("execute"), QStringLiteral("export"), args);
        QCOMPARE(answer.code, 0);
        QCOMPARE(answer.result, folder + QStringLiteral("/cu0.csv"));
        QCOMPARE(w.window.DataBase(), folder + QStringLiteral("/cu0.sdf"));
        QCOMPARE(ReadFile(folder + QStringLiteral("/cu0.csv")), TransitionsCsv);
    }

    // An export that writes nothing says so: the reply names no file and
    // carries the reason, and no file (nor a piece of one) is left behind.
    void failedExportsAnswerTheReason_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("folder");  // under the scratch folder; empty: the database's
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no database open") << false << "out-none" << "" << "No waves to export.";
        QTest::newRow("no database open, waves named") << false << "out-none" << "a" << "No waves to export.";
        QTest::newRow("no named wave in the database")
            << true << "out-names" << "nosuch<<<***>>>other" << "No signals to export.";
        QTest::newRow("output folder missing") << true << "out-missing/no/such" << ""
                                               << "Failed to export the database: %1/run.csv cannot be written: No "
                                                  "such file or directory.";
        QTest::newRow("target is a folder") << true << "out-folder" << ""
                                            << "Failed to export the database: %1/run.csv cannot be written: "
                                               "Filename refers to a directory.";
    }
    void failedExportsAnswerTheReason()
    {
        QFETCH(bool, open);
        QFETCH(QString, folder);
        QFETCH(QString, args);
        QFETCH(QString, message);
        Window w;
        if (open)
            QVERIFY(w.Open(ExportFixture::TenSamples(QStringLiteral("failing"))));
        const QString out = ZarTest::ScratchDir() + QLatin1Char('/') + folder;
        QDir(ZarTest::ScratchDir() + QLatin1Char('/') + folder.section(QLatin1Char('/'), 0, 0)).removeRecursively();
        if (!folder.contains(QLatin1Char('/')))
            QDir().mkpath(out);
        if (QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("target is a folder"))
            QVERIFY(QDir().mkpath(out + QStringLiteral("/run.csv")));
        QVERIFY(w.Set(QStringLiteral("output_folder"), out).code == 0);
        QVERIFY(w.Set(QStringLiteral("file_name"), QStringLiteral("run.csv")).code == 0);
        QVERIFY(w.Set(QStringLiteral("file_format"), QStringLiteral("comma_separated_value")).code == 0);
        ProgressRecorder progress;
        const Answer answer = w.Run(QStringLiteral("execute"), QStringLiteral("export"), args, &progress);
        QVERIFY(answer.handled);
        QCOMPARE(answer.code, -1);
        QCOMPARE(answer.message, message.arg(out));
        QCOMPARE(answer.result, QString());
        QVERIFY(!QFileInfo(out + QStringLiteral("/run.csv")).isFile());
        // Only what was there before: no half-written file beside the target.
        const QStringList left = QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QVERIFY2(left.isEmpty() || left == QStringList{QStringLiteral("run.csv")}, qPrintable(left.join(QLatin1Char(','))));
    }

    // A failed export leaves the file of an earlier export as it was.
    void failedExportKeepsTheEarlierFile()
    {
        Window w;
        QVERIFY(w.Open(ExportFixture::TenSamples(QStringLiteral("kept"))));
        const QString out = ZarTest::ScratchDir() + QStringLiteral("/out-kept");
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        const QByteArray earlier("an earlier export\n");
        QVERIFY(WriteFile(out + QStringLiteral("/run.csv"), earlier));
        QVERIFY(w.Set(QStringLiteral("output_folder"), out).code == 0);
        QVERIFY(w.Set(QStringLiteral("file_name"), QStringLiteral("run.csv")).code == 0);
        QVERIFY(w.Set(QStringLiteral("file_format"), QStringLiteral("comma_separated_value")).code == 0);
        const Answer answer = w.Run(QStringLiteral("execute"), QStringLiteral("export"), QStringLiteral("nosuch"));
        QCOMPARE(answer.code, -1);
        QCOMPARE(ReadFile(out + QStringLiteral("/run.csv")), earlier);
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("run.csv")});
    }

    // Right after a capture the viewer has the capture's database queued
    // for loading: the export waits for that load and exports its file,
    // rather than looking while nothing is open yet.
    void sessionExportWaitsForAQueuedLoad()
    {
        Window w;
        SessionFolder();
        // Were the queued load not waited for, the export would try this one.
        w.defaultSdf = QStringLiteral("missing.sdf");
        const QString path = ExportFixture::TenSamples(QStringLiteral("queued"));
        QVERIFY(w.Set(QStringLiteral("file_format"), QStringLiteral("comma_separated_value_transitions_only")).code == 0);
        w.window.QueueLoadSdfFile(path);
        QVERIFY(w.window.LoadPending());
        const Answer answer = w.Run(QStringLiteral("execute"), QStringLiteral("export"), QStringLiteral("SESSION_FOLDER"));
        QCOMPARE(answer.message, QStringLiteral("Done."));
        QCOMPARE(answer.code, 0);
        const QString csv = QFileInfo(path).path() + QStringLiteral("/queued.csv");
        QCOMPARE(answer.result, csv);
        QCOMPARE(ReadFile(csv), TransitionsCsv);
        QVERIFY(!w.window.LoadPending());
    }

    // A load that does not end in time: the export gives up with its reason
    // and names no file; once the load is through, the export works.
    void exportWhileTheLoadHangs()
    {
        Window w;
        SessionFolder();
        const QString path = ExportFixture::TenSamples(QStringLiteral("hanging"));
        auto* context = dynamic_cast<chSdfExportDialog*>(ExportDialogOf(&w.window)->ScriptContext());
        QVERIFY(context);
        context->SetLoadTimeout(300);
        // The panel busy with other work: the load waits in the queue.
        auto* panelHandler = static_cast<WavePanelUah*>(w.window.findChild<WavePanel*>()->ActionHandler());
        panelHandler->RetakeAfterLongWork();
        w.window.QueueLoadSdfFile(path);
        Answer answer = w.Run(QStringLiteral("execute"), QStringLiteral("export"), QStringLiteral("SESSION_FOLDER"));
        QCOMPARE(answer.code, -1);
        QCOMPARE(answer.message, QStringLiteral("The database is still loading: no waves were exported."));
        QCOMPARE(answer.result, QString());
        QVERIFY(panelHandler->ReleaseForLongWork());
        context->SetLoadTimeout(chSdfExportDialog::DefaultLoadTimeoutMs);
        answer = w.Run(QStringLiteral("execute"), QStringLiteral("export"), QStringLiteral("SESSION_FOLDER"));
        QCOMPARE(answer.code, 0);
        QVERIFY(QFileInfo::exists(answer.result));
    }

    void rawFilesOfTheSession()
    {
        Window w;
        const QString folder = SessionFolder();
        w.defaultSdf = QStringLiteral("cu1_dg0.sdf");
        const QString base = folder + QStringLiteral("/cu1_dg0");
        QVERIFY(WriteFile(base + QStringLiteral(".rawd"), QByteArray(4, '\0')));
        QVERIFY(WriteFile(base + QStringLiteral(".rawi"), QByteArray("<Raw/>")));
        Answer answer = w.Run(QStringLiteral("execute"), QStringLiteral("export_raw"), QStringLiteral("SESSION_FOLDER"));
        QCOMPARE(answer.code, -1);
        QCOMPARE(answer.message, QStringLiteral("File '%1.rawt' not found.").arg(base));
        QVERIFY(WriteFile(base + QStringLiteral(".rawt"), QByteArray()));
        answer = w.Run(QStringLiteral("execute"), QStringLiteral("export_raw"), QStringLiteral("SESSION_FOLDER"));
        QCOMPARE(answer.code, 0);
        QCOMPARE(answer.result, QStringLiteral("%1.rawd - %1.rawi - %1.rawt").arg(base));
        // Without the session marker nothing is looked for.
        answer = w.Run(QStringLiteral("execute"), QStringLiteral("export_raw"), QString());
        QVERIFY(answer.handled);
        QCOMPARE(answer.result, QString());
    }

    // With a database open export_raw does nothing.
    void rawFilesWithADatabaseOpen()
    {
        Window w;
        QVERIFY(w.Open(ExportFixture::TenSamples(QStringLiteral("rawopen"))));
        SessionFolder();
        w.defaultSdf = QStringLiteral("cu1_dg0.sdf");
        const Answer answer = w.Run(QStringLiteral("execute"), QStringLiteral("export_raw"), QStringLiteral("SESSION_FOLDER"));
        QVERIFY(answer.handled);
        QCOMPARE(answer.code, 0);
        QCOMPARE(answer.result, QString());
    }
};

ZAR_TEST(ExportWavesContextTest)
#include "tst_exportwavescontext.moc"

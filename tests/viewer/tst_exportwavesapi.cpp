// The wave export as a Python user meets it: the scripting API's
// ExportWaves served on loopback over the real command tree, with a viewer
// window's context under design_debugging.capture_unit as the capture page
// places it. The stream's last message tells whether a file was written.
#include "FileSizeLimit.h"
#include "ZarTest.h"

#include "ExportFixture.h"
#include "ScratchFiles.h"

#include "tests/scripting/ApiFixture.h"

#include "common/ZarMsgBox.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/model/SyrinthPersistentSettings.h"

#include <QDir>
#include <QSignalSpy>

namespace {

// The last message of an ExportWaves stream, and how many came.
struct Streamed
{
    bool ended = false;
    int messages = 0;
    pythonGrpc::ExportWavesReply last;
};

class ApiOverViewer
{
public:
    ApiOverViewer()
        : settings(FreshPath(QStringLiteral("export-api-%1.ini"))), window(nullptr, &settings),
          designDebugging(QStringLiteral("design_debugging")), captureUnit(QStringLiteral("capture_unit"))
    {
        ZarMsgBox::setGuiEnabled(false);
        QObject::connect(&window, &Syrinth::RequestDefaultSdfFile,
                         [](QString* name) { *name = QStringLiteral("cu0_dg0.sdf"); });
        // The viewer's contexts in place of the scripted ones.
        server.root.RemoveContext(&server.contexts);
        captureUnit.AddContext(window.ScriptContext());
        designDebugging.AddContext(&captureUnit);
        server.root.AddContext(&designDebugging);
    }
    ~ApiOverViewer()
    {
        server.root.RemoveContext(&designDebugging);
        ZarMsgBox::setGuiEnabled(true);
    }

    bool Serving() const { return server.Serving(); }

    // One ExportWaves call, served by this (the GUI) thread.
    Streamed Export(const QStringList& waveNames = {})
    {
        Streamed streamed;
        bool finished = false;
        const bool ended = server.Call([&](pythonGrpc::PythonGrpc::Stub& stub, grpc::ClientContext& context) {
            pythonGrpc::ExportWavesRequest request;
            for (const QString& name : waveNames)
                request.add_wavenames(name.toStdString());
            auto reader = stub.ExportWaves(&context, request);
            pythonGrpc::ExportWavesReply message;
            while (reader->Read(&message)) {
                ++streamed.messages;
                streamed.last = message;
            }
            finished = reader->Finish().ok();
        });
        streamed.ended = ended && finished;
        return streamed;
    }

    SyrinthPersistentSettings settings;
    Syrinth window;
    ScriptCmdContext designDebugging;
    ScriptCmdContext captureUnit;
    ApiFixture::Server server;
};

}  // namespace

class ExportWavesApiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ExportFixture::ForgetSession(); }

    // The session's database is loaded, exported beside it, and the last
    // message names the file written.
    void exportNamesTheFileWritten()
    {
        const QString folder = ExportFixture::SessionFolder(QStringLiteral("api-sessions"));
        QVERIFY(QFile::copy(ExportFixture::TenSamples(QStringLiteral("api")), folder + QStringLiteral("/cu0_dg0.sdf")));
        ApiOverViewer api;
        QVERIFY(api.Serving());
        const Streamed streamed = api.Export();
        QVERIFY(streamed.ended);
        QVERIFY(streamed.last.success().success());
        QCOMPARE(streamed.last.progress(), 100);
        const QString vcd = folder + QStringLiteral("/cu0_dg0.vcd");
        QCOMPARE(QString::fromStdString(streamed.last.filename()), vcd);
        QVERIFY(QFileInfo(vcd).size() > 0);
    }

    // Right after a capture's Done the viewer still has the capture's
    // database queued: the call waits for it and exports that database
    // (the session's default file, not there, is not asked for).
    void exportWaitsForTheQueuedLoad()
    {
        const QString folder = ExportFixture::SessionFolder(QStringLiteral("api-sessions"));
        const QString captured = folder + QStringLiteral("/captured.sdf");
        QVERIFY(QFile::copy(ExportFixture::TenSamples(QStringLiteral("api-queued")), captured));
        ApiOverViewer api;
        QVERIFY(api.Serving());
        api.window.QueueLoadSdfFile(captured);
        const Streamed streamed = api.Export();
        QVERIFY(streamed.ended);
        QVERIFY2(streamed.last.success().success(), streamed.last.success().errmsg().c_str());
        QCOMPARE(QString::fromStdString(streamed.last.filename()), folder + QStringLiteral("/captured.vcd"));
        QVERIFY(QFileInfo(folder + QStringLiteral("/captured.vcd")).size() > 0);
    }

    // Nothing written, nothing named: the last message fails with the
    // reason.
    void failuresEndTheStream_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("waveNames");
        QTest::addColumn<QString>("message");
        QTest::newRow("capture database not there yet")
            << "missing" << QStringList() << "Failed to load file %1/cu0_dg0.sdf.";
        QTest::newRow("no named wave in the database")
            << "present" << QStringList{QStringLiteral("nosuch")} << "No signals to export.";
        QTest::newRow("target not writable")
            << "blocked" << QStringList()
            << "Failed to export the database: %1/cu0_dg0.vcd cannot be written: Filename refers to a directory.";
    }
    void failuresEndTheStream()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, waveNames);
        QFETCH(QString, message);
        const QString folder = ExportFixture::SessionFolder(QStringLiteral("api-sessions"));
        if (setup != QLatin1String("missing"))
            QVERIFY(QFile::copy(ExportFixture::TenSamples(QStringLiteral("api-fail")),
                                folder + QStringLiteral("/cu0_dg0.sdf")));
        // A folder where the export's file would go.
        if (setup == QLatin1String("blocked"))
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/cu0_dg0.vcd")));
        ApiOverViewer api;
        QVERIFY(api.Serving());
        const Streamed streamed = api.Export(waveNames);
        QVERIFY(streamed.ended);
        QVERIFY(!streamed.last.success().success());
        QCOMPARE(streamed.last.success().errcode(), -1);
        QCOMPARE(QString::fromStdString(streamed.last.success().errmsg()), message.arg(folder));
        QCOMPARE(QString::fromStdString(streamed.last.filename()), QString());
        QVERIFY(!QFileInfo(folder + QStringLiteral("/cu0_dg0.vcd")).isFile());
    }

    // An export onto a full disk (a file size limit below the export's size)
    // fails with the system's reason, and the export before it stays whole.
    void aFullDiskSaysWhy()
    {
        const QString folder = ExportFixture::SessionFolder(QStringLiteral("api-sessions"));
        QVERIFY(QFile::copy(ExportFixture::TenSamples(QStringLiteral("api-full")), folder + QStringLiteral("/cu0_dg0.sdf")));
        ApiOverViewer api;
        QVERIFY(api.Serving());
        const QString vcd = folder + QStringLiteral("/cu0_dg0.vcd");
        QVERIFY(api.Export().last.success().success());
        const QByteArray earlier = ReadFile(vcd);
        QVERIFY(earlier.size() > 64);
        Streamed streamed;
        {
            ZarTest::FileSizeLimit limit(64);
            streamed = api.Export();
        }
        QVERIFY(streamed.ended);
        QVERIFY(!streamed.last.success().success());
        QCOMPARE(QString::fromStdString(streamed.last.success().errmsg()),
                 QStringLiteral("Failed to export the database: %1 cannot be written: File too large.").arg(vcd));
        QCOMPARE(QString::fromStdString(streamed.last.filename()), QString());
        QCOMPARE(ReadFile(vcd), earlier);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"cu0_dg0.sdf", "cu0_dg0.vcd"}));
    }

    // After a simulator's dump cu0_dg0.vcd was imported (which made
    // cu0_dg0.sdf), the export's default name is the dump's: the export
    // takes the next free name, names it in the reply and says so in the
    // log; the dump stays byte for byte.
    void anImportedDumpIsNotReplaced()
    {
        const QString folder = ExportFixture::SessionFolder(QStringLiteral("api-sessions"));
        const QString dump = folder + QStringLiteral("/cu0_dg0.vcd");
        const QByteArray dumpBytes = "$date today $end\n$version Icarus Verilog $end\n$timescale 1ns $end\n"
                                     "$scope module top $end\n$var wire 1 ! clk $end\n$upscope $end\n"
                                     "$enddefinitions $end\n#0\n0!\n#5\n1!\n#10\n0!\n";
        QVERIFY(WriteFile(dump, dumpBytes));
        ApiOverViewer api;
        QVERIFY(api.Serving());
        QSignalSpy loaded(&api.window, &Syrinth::DataBaseLoaded);
        QSignalSpy log(&api.window, &Syrinth::Log);
        api.window.QueueLoadSdfFile(dump);
        QVERIFY(ZarTest::WaitFor([&] { return !loaded.isEmpty(); }, 20000));
        QVERIFY(loaded.first().first().toBool());
        QCOMPARE(api.window.DataBase(), folder + QStringLiteral("/cu0_dg0.sdf"));

        const Streamed streamed = api.Export();
        QVERIFY(streamed.ended);
        QVERIFY2(streamed.last.success().success(), streamed.last.success().errmsg().c_str());
        const QString moved = folder + QStringLiteral("/cu0_dg0_1.vcd");
        QCOMPARE(QString::fromStdString(streamed.last.filename()), moved);
        QCOMPARE(ReadFile(dump), dumpBytes);
        QVERIFY(ReadFile(moved).contains("$version ZARNITH Analyzer $end"));
        QStringList lines;
        for (const QList<QVariant>& line : log)
            lines << line.at(0).toString();
        QVERIFY2(lines.contains(QStringLiteral("%1 is the file the database was imported from: the export goes to "
                                               "%2 instead.")
                                    .arg(dump, moved)),
                 qPrintable(lines.join('\n')));
    }
};

ZAR_TEST(ExportWavesApiTest)
#include "tst_exportwavesapi.moc"

// The wave export as a Python user meets it: the scripting API's
// ExportWaves served on loopback over the real command tree, with a viewer
// window's context under design_debugging.capture_unit as the capture page
// places it. The stream's last message tells whether a file was written.
#include "ZarTest.h"

#include "ExportFixture.h"
#include "ScratchFiles.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ZarMsgBox.h"
#include "scripting/PythonIntf.h"
#include "scripting/chMain.h"
#include "viewer/Syrinth.h"
#include "viewer/SyrinthPersistentSettings.h"

#include "Python.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QDir>
#include <QTcpServer>

#include <atomic>
#include <chrono>
#include <thread>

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
        captureUnit.AddContext(window.ScriptContext());
        designDebugging.AddContext(&captureUnit);
        root.AddContext(&designDebugging);
        api.SetListenHost(QStringLiteral("127.0.0.1"));
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        api.StartByPort(port);
        stub = pythonGrpc::PythonGrpc::NewStub(grpc::CreateChannel(
            QStringLiteral("127.0.0.1:%1").arg(port).toStdString(), grpc::InsecureChannelCredentials()));
    }
    ~ApiOverViewer()
    {
        root.RemoveContext(&designDebugging);
        designDebugging.RemoveContext(&captureUnit);
        captureUnit.RemoveContext(window.ScriptContext());
        ZarMsgBox::setGuiEnabled(true);
    }

    bool Serving() const { return api.BoundPort() != 0; }

    // One ExportWaves call from a client thread, while this (the GUI) thread
    // serves the commands it sends.
    Streamed Export(const QStringList& waveNames = {})
    {
        Streamed streamed;
        std::atomic<bool> done{false};
        std::thread client([&] {
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(60));
            pythonGrpc::ExportWavesRequest request;
            for (const QString& name : waveNames)
                request.add_wavenames(name.toStdString());
            auto reader = stub->ExportWaves(&context, request);
            pythonGrpc::ExportWavesReply message;
            while (reader->Read(&message)) {
                ++streamed.messages;
                streamed.last = message;
            }
            streamed.ended = reader->Finish().ok();
            done = true;
        });
        ZarTest::WaitFor([&] { return done.load(); }, 65000);
        client.join();
        return streamed;
    }

    SyrinthPersistentSettings settings;
    Syrinth window;
    ScriptCmdContext designDebugging;
    ScriptCmdContext captureUnit;
    chMain root{nullptr, nullptr};
    PythonIntf api{&root};
    int port = 0;
    std::unique_ptr<pythonGrpc::PythonGrpc::Stub> stub;
};

// The capture session folder of the run-time state's project, emptied.
QString SessionFolder()
{
    const QString path = ZarTest::ScratchDir() + QStringLiteral("/api-sessions");
    AppState::Instance()->setValue(AppKey::ProjectPath, path);
    AppState::Instance()->setValue(AppKey::ProjectName, QStringLiteral("proj"));
    const QString folder = path + QStringLiteral("/proj");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

class ExportWavesApiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        AppState::Instance()->setValue(AppKey::ProjectPath, QString());
        AppState::Instance()->setValue(AppKey::ProjectName, QString());
    }

    // The session's database is loaded, exported beside it, and the last
    // message names the file written.
    void exportNamesTheFileWritten()
    {
        const QString folder = SessionFolder();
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
            << "blocked" << QStringList() << "Failed to export the database: %1/cu0_dg0.vcd cannot be written.";
    }
    void failuresEndTheStream()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, waveNames);
        QFETCH(QString, message);
        const QString folder = SessionFolder();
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
};

ZAR_TEST(ExportWavesApiTest)
#include "tst_exportwavesapi.moc"

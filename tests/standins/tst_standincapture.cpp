// Captures of the stand-in unit driven through the unit's protocol: a
// capture configuration document written by hand, the unit's states, its
// files, its capture ranges and what it tells about the debug IP.
#include "tests/standins/OtherAccount.h"
#include "tests/support/Unprivileged.h"
#include "tests/unitclient/ClientFixture.h"

#include "debugging/CaptureConfigDrune.h"
#include "debugging/CaptureRanges.h"
#include "debugging/UnitCaptureState.h"
#include "standins/unit/StandinTrigger.h"
#include "unitclient/DcErrorCodes.h"
#include "unitclient/DsCmd.h"

#include "DmtGrpc.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace ClientFixture;

namespace {

constexpr quint32 Lu = LogicalUnitUuid;

// A document as the program writes it, for one 8-bit trigger probe "bus"
// with the condition bus == value (binary text).
QByteArray Document(quint64 captures, quint64 samples, quint64 triggerPosition, const QString& value)
{
    return QStringLiteral(
               "<CaptureCfg id=\"f569471c-7a85-11eb-9439-0242ac130002\">"
               "<CaptureUnitConfig ipType=\"0\" nrOfCaptureUnits=\"2\" nrOfTriggerUnits=\"1\" index=\"0\">"
               "<DataGroupSettings index=\"0\" nrOfDataGroups=\"1\"><TriggerSettings>"
               "<TriggerEquation><AndEquation>%4</AndEquation><OrEquation/>"
               "<OutputEquation enableAndInput=\"1\" combineWithAnd=\"1\"/></TriggerEquation>"
               "<QualificationEquation><AndEquation/><OrEquation/>"
               "<OutputEquation enableAndInput=\"1\" combineWithAnd=\"1\"/></QualificationEquation>"
               "</TriggerSettings></DataGroupSettings>"
               "<CaptureControlSettings><Data transferMode=\"1\" nrOfCaptures=\"%1\" samplesPerCapture=\"%2\"/>"
               "<TriggerAndQualification triggerPosition=\"%3\"/></CaptureControlSettings>"
               "</CaptureUnitConfig></CaptureCfg>")
        .arg(captures)
        .arg(samples)
        .arg(triggerPosition)
        .arg(value.isEmpty() ? QString()
                             : QStringLiteral("<Signal name=\"bus\" width=\"8\" offset=\"0\" enable=\"1\" "
                                              "operation=\"0\" value1=\"%1\" value2=\"XXXXXXXX\"/>")
                                   .arg(value))
        .toUtf8();
}

// The document of two captures of 64 samples with every number the unit
// reads given, the attribute name="..." set to the text.
QByteArray DocumentWith(const QString& name, const QString& text)
{
    QString doc = QString::fromUtf8(Document(2, 64, 8, QStringLiteral("01010101")));
    doc.replace(QStringLiteral("<TriggerAndQualification triggerPosition=\"8\"/>"),
                QStringLiteral("<TriggerAndQualification triggerPosition=\"8\" triggerDelay=\"0\" "
                               "triggerCounterEnable=\"1\" triggerCounterValue=\"3\" "
                               "qualificationCounterValue=\"1\"/>"));
    const QRegularExpression attribute(QStringLiteral(" %1=\"[^\"]*\"").arg(name));
    const QRegularExpressionMatch match = attribute.match(doc);
    if (match.hasMatch())
        doc.replace(match.capturedStart(), match.capturedLength(), QStringLiteral(" %1=\"%2\"").arg(name, text));
    return doc.toUtf8();
}

// "bus" (trigger) and "counter" (data), padded by 3 bits: rows of 4 bytes.
CaptureConfigDrune Record(bool manualDownload, bool noEncoding)
{
    CaptureConfigDrune record;
    record.probes = {{QStringLiteral("bus"), 8, true}, {QStringLiteral("counter"), 16, false}};
    record.samplesFile = QStringLiteral("cu0_dg0.sdf");
    record.manualDataDownload = manualDownload;
    record.disableWaveEncoding = noEncoding;
    record.dataPadding = 3;
    return record;
}

UnitCaptureState StateOf(DcGrpcClient& client, quint32 index)
{
    UnitCaptureState state;
    state.state = 99;
    client.CaptureState(Lu, index, state);
    return state;
}

bool WaitForState(DcGrpcClient& client, quint32 index, quint32 wanted)
{
    return ZarTest::WaitFor([&] { return StateOf(client, index).state == wanted; }, 20000);
}

}  // namespace

class StandinCaptureTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DruneStandinProcess> unit;
    std::unique_ptr<DcGrpcClient> client;
    // A second connection of the holder's login, kept open: the unit ends
    // a login whose stream ended with its connection gone, and the next
    // cases need it.
    std::shared_ptr<grpc::Channel> streamChannel;

    QString CaptureFile(const QString& name) const
    {
        return unit->HomeFolder() + QStringLiteral("/captures/lu%1/").arg(Lu) + name;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QJsonObject config = ClientFixture::Config();
        config[QStringLiteral("captureStepMs")] = 5;
        unit = Start(QStringLiteral("capture"), config);
        QVERIFY(unit);
        // The captures of a logical unit are for the holder of its session.
        ZarRes res;
        client = ConnectHolder(*unit, &res);
        VERIFY_OK(res);
    }
    void cleanupTestCase()
    {
        streamChannel.reset();
        client.reset();
        unit.reset();
    }

    // Manual data download: the captures wait in state 4 until the client
    // asks for them; then the raw files hold the captures back to back and
    // the database lies beside them.
    void manualDownloadWritesRawFilesAndDatabase()
    {
        VERIFY_OK(client->SetCaptureConfig(Lu, 0, Document(2, 64, 8, QStringLiteral("01010101")), Record(true, false)));
        VERIFY_OK(client->CaptureStartStop(Lu, {0}, true, false, false));
        QVERIFY(WaitForState(*client, 0, 4));
        QVERIFY(!QFile::exists(CaptureFile("cu0_dg0.rawd")));
        VERIFY_OK(client->CaptureDownload(Lu, 0, true, false));
        QVERIFY(WaitForState(*client, 0, 9));
        const UnitCaptureState done = StateOf(*client, 0);
        QCOMPARE(done.captureNr, quint64(2));
        QCOMPARE(done.outputFolder, QStringLiteral("HOME/captures/lu70"));
        QVERIFY(!done.captureAborted && !done.transferAborted && !done.encodingAborted && !done.overflow);
        // Rows of 2 x ((8 + 16 + 3 + 15) / 16) = 4 bytes, trigger probe first.
        const QByteArray rows = ReadLocal(CaptureFile("cu0_dg0.rawd"));
        QCOMPARE(rows.size(), 2 * 64 * 4);
        QCOMPARE(quint8(rows.at(8 * 4)), quint8(0x55));
        QCOMPARE(quint8(rows.at(64 * 4 + 8 * 4)), quint8(0x55));
        // The counter follows: the bus is 0x55 at clock 113 with seed 0.
        QCOMPARE(quint8(rows.at(8 * 4 + 1)), quint8(113));
        QCOMPARE(ReadLocal(CaptureFile("cu0_dg0.rawt")).size(), 16);
        QVERIFY(ReadLocal(CaptureFile("cu0_dg0.rawi")).contains("SignalPadding=\"3\""));
        QVERIFY(QFile::exists(CaptureFile("cu0_dg0.sdf")));

        // Deleting takes the raw captures; the database stays for the viewer.
        VERIFY_OK(client->CaptureDelete(Lu, 0, true));
        QVERIFY(!QFile::exists(CaptureFile("cu0_dg0.rawd")));
        QVERIFY(!QFile::exists(CaptureFile("cu0_dg0.rawi")));
        QVERIFY(QFile::exists(CaptureFile("cu0_dg0.sdf")));
        QCOMPARE(StateOf(*client, 0).state, 0u);
    }

    // A stop while the captures wait for their download ends the run
    // without files, as a download stop does.
    void stopWhileWaitingForDownload()
    {
        QFile::remove(CaptureFile("cu0_dg0.rawd"));
        VERIFY_OK(client->SetCaptureConfig(Lu, 0, Document(1, 64, 8, QStringLiteral("01010101")), Record(true, false)));
        VERIFY_OK(client->CaptureStartStop(Lu, {0}, true, false, false));
        QVERIFY(WaitForState(*client, 0, 4));
        VERIFY_OK(client->CaptureStartStop(Lu, {0}, false, false, true));
        QVERIFY(WaitForState(*client, 0, 9));
        QVERIFY(StateOf(*client, 0).transferAborted);
        QVERIFY(!QFile::exists(CaptureFile("cu0_dg0.rawd")));
        // No capture waits now: a download start is refused.
        QVERIFY(client->CaptureDownload(Lu, 0, true, false).HasCode(DcErr::CaptureRefused));
    }

    // Without wave encoding the raw files stay alone.
    void disabledEncodingWritesNoDatabase()
    {
        QFile::remove(CaptureFile("cu1_dg0.sdf"));
        CaptureConfigDrune record = Record(false, true);
        record.samplesFile = QStringLiteral("cu1_dg0.sdf");
        VERIFY_OK(client->SetCaptureConfig(Lu, 1, Document(1, 32, 0, QString()), record));
        VERIFY_OK(client->CaptureStartStop(Lu, {1}, true, false, false));
        QVERIFY(WaitForState(*client, 1, 9));
        QVERIFY(QFile::exists(CaptureFile("cu1_dg0.rawd")));
        QVERIFY(!QFile::exists(CaptureFile("cu1_dg0.sdf")));
        // No database holds them: deleting the capture keeps the raw files,
        // which are all there is of it.
        VERIFY_OK(client->CaptureDelete(Lu, 1, false));
        QCOMPARE(StateOf(*client, 1).state, 0u);
        for (const char* name : {"cu1_dg0.rawd", "cu1_dg0.rawi", "cu1_dg0.rawt"})
            QVERIFY2(QFile::exists(CaptureFile(QString::fromLatin1(name))), name);
    }

    // A trigger that never comes: the unit waits until stopped, and a stop
    // before any capture leaves it idle with captureAborted.
    void stopWhileWaitingForTrigger()
    {
        // The bus steps by an odd number: its bit 0 never keeps its value.
        VERIFY_OK(
            client->SetCaptureConfig(Lu, 0, Document(1, 64, 0, QStringLiteral("0101010N")), Record(false, false)));
        VERIFY_OK(client->CaptureStartStop(Lu, {0}, true, false, false));
        QVERIFY(WaitForState(*client, 0, 2));
        // A second start while it runs is refused.
        QVERIFY(client->CaptureStartStop(Lu, {0}, true, false, false).HasCode(DcErr::CaptureRefused));
        VERIFY_OK(client->CaptureStartStop(Lu, {0}, false, false, true));
        QVERIFY(WaitForState(*client, 0, 0));
        QVERIFY(StateOf(*client, 0).captureAborted);
    }

    // A forced start captures at once, whatever the trigger.
    void forcedStartIgnoresTheTrigger()
    {
        VERIFY_OK(client->SetCaptureConfig(Lu, 0, Document(1, 64, 0, QStringLiteral("0101010N")), Record(false, true)));
        VERIFY_OK(client->CaptureStartStop(Lu, {0}, false, true, false));
        QVERIFY(WaitForState(*client, 0, 9));
        QVERIFY(!StateOf(*client, 0).captureAborted);
    }

    void refusals()
    {
        // An empty list is one request that acts on nothing.
        VERIFY_OK(client->CaptureStartStop(Lu, {}, true, false, false));
        QVERIFY(client->CaptureStartStop(Lu, {0, 5}, true, false, false).HasCode(DcErr::CaptureUnitUnknown));
        QVERIFY(client->SetCaptureConfig(Lu, 5, Document(1, 64, 0, QString()), Record(false, false))
                    .HasCode(DcErr::CaptureUnitUnknown));
        QVERIFY(client->SetCaptureConfig(Lu, 0, "<nonsense", Record(false, false)).HasCode(DcErr::CaptureRefused));
        // A trigger position outside the capture.
        QVERIFY(client->SetCaptureConfig(Lu, 0, Document(1, 64, 64, QString()), Record(false, false))
                    .HasCode(DcErr::CaptureRefused));
        // A path in the samples file name is not followed.
        CaptureConfigDrune record = Record(false, true);
        record.samplesFile = QStringLiteral("../../outside.sdf");
        VERIFY_OK(client->SetCaptureConfig(Lu, 1, Document(1, 64, 0, QString()), record));
        bool found = false;
        CaptureConfigDrune stored;
        VERIFY_OK(client->GetCaptureConfig(Lu, 1, found, stored));
        QVERIFY(found);
        QCOMPARE(stored.samplesFile, QStringLiteral("cu1_dg0.sdf"));
        // Nor is a name holding a NUL taken: it is refused.
        record.samplesFile = QStringLiteral("cu1_dg0.sdf") + QChar::Null + QStringLiteral(".bak");
        QVERIFY(client->SetCaptureConfig(Lu, 1, Document(1, 32, 0, QString()), record).HasCode(DcErr::CaptureRefused));
        VERIFY_OK(client->GetCaptureConfig(Lu, 1, found, stored));
        QCOMPARE(stored.samplesFile, QStringLiteral("cu1_dg0.sdf"));
        QCOMPARE(stored.samplesPerCapture, quint64(64));
    }

    // Requests that once killed the unit: 2^62 samples (the capture's size
    // wrapped to 0 and the unit divided by it) and a document 30,000 levels
    // deep (the parser's stack). Each is refused and the unit goes on
    // serving.
    void requestsBeyondTheUnitAreRefused_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("2^62 samples") << Document(1, quint64(1) << 62, 0, QString());
        QTest::newRow("2^64-1 samples") << Document(1, ~quint64(0), 0, QString());
        QTest::newRow("30,000 nested elements") << QByteArray("<CaptureCfg>" + QByteArray("<a>").repeated(30000));
    }
    void requestsBeyondTheUnitAreRefused()
    {
        QFETCH(QByteArray, document);
        QVERIFY(client->SetCaptureConfig(Lu, 0, document, Record(false, false)).HasCode(DcErr::CaptureRefused));
        VERIFY_OK(client->SetCaptureConfig(Lu, 0, Document(1, 64, 0, QString()), Record(false, true)));
    }

    // A number that does not parse, or does not fit its field, is refused
    // with the unit's error, and the configuration stored before stays:
    // none is taken as its default.
    void malformedNumbersAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        const QString past64 = QStringLiteral("18446744073709551616");
        QTest::newRow("a well-formed number is taken") << "samplesPerCapture" << "128" << true;
        QTest::newRow("samples: a word") << "samplesPerCapture" << "abc" << false;
        QTest::newRow("samples: empty") << "samplesPerCapture" << "" << false;
        QTest::newRow("samples: negative") << "samplesPerCapture" << "-1" << false;
        QTest::newRow("samples: 2^64") << "samplesPerCapture" << past64 << false;
        QTest::newRow("samples: hexadecimal") << "samplesPerCapture" << "0x40" << false;
        QTest::newRow("samples: a blank after") << "samplesPerCapture" << "64 " << false;
        QTest::newRow("captures: a word") << "nrOfCaptures" << "x" << false;
        QTest::newRow("captures: empty") << "nrOfCaptures" << "" << false;
        QTest::newRow("captures: 2^64") << "nrOfCaptures" << past64 << false;
        QTest::newRow("trigger position: a word") << "triggerPosition" << "abc" << false;
        QTest::newRow("trigger position: negative") << "triggerPosition" << "-1" << false;
        QTest::newRow("trigger position: 2^64") << "triggerPosition" << past64 << false;
        QTest::newRow("transfer mode: 3") << "transferMode" << "3" << false;
        QTest::newRow("transfer mode: a word") << "transferMode" << "stream" << false;
        QTest::newRow("trigger delay: a word") << "triggerDelay" << "x" << false;
        QTest::newRow("trigger delay: 2^31") << "triggerDelay" << "2147483648" << false;
        QTest::newRow("trigger counter: a word") << "triggerCounterValue" << "x" << false;
        // A 32-bit counter counts up to 2^32 itself: one more is refused.
        QTest::newRow("trigger counter: past 2^32") << "triggerCounterValue" << "4294967297" << false;
        QTest::newRow("trigger counter: far past 32 bits") << "triggerCounterValue" << "99999999999" << false;
        QTest::newRow("qualification counter: empty") << "qualificationCounterValue" << "" << false;
        QTest::newRow("condition offset: a word") << "offset" << "x" << false;
        QTest::newRow("condition width: negative") << "width" << "-1" << false;
        QTest::newRow("condition operation: 8") << "operation" << "8" << false;
        QTest::newRow("condition operation: a word") << "operation" << "eq" << false;
    }
    void malformedNumbersAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, taken);
        const QByteArray earlier = DocumentWith(QString(), QString());
        VERIFY_OK(client->SetCaptureConfig(Lu, 0, earlier, Record(false, true)));
        const ZarRes res = client->SetCaptureConfig(Lu, 0, DocumentWith(name, text), Record(false, true));
        bool found = false;
        CaptureConfigDrune stored;
        VERIFY_OK(client->GetCaptureConfig(Lu, 0, found, stored));
        QVERIFY(found);
        if (taken) {
            VERIFY_OK(res);
            QCOMPARE(stored.samplesPerCapture, quint64(128));
            return;
        }
        QVERIFY2(res.HasCode(DcErr::CaptureRefused), qPrintable(Text(res)));
        QCOMPARE(stored.samplesPerCapture, quint64(64));
        QCOMPARE(stored.requestedNrOfCaptures, quint64(2));
        QCOMPARE(stored.transferMode, 1);
        QCOMPARE(stored.triggerCounter, quint64(3));
    }

    void captureRanges_data()
    {
        QTest::addColumn<int>("transferType");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("success");
        QTest::addColumn<quint64>("samples");
        QTest::addColumn<quint64>("captures");
        QTest::newRow("burst takes the list entry below") << 1 << 25 << true << quint64(512) << quint64(3);
        QTest::newRow("stream keeps the samples") << 2 << 25 << true << quint64(1000) << quint64(3);
        QTest::newRow("no sample width") << 1 << 0 << false << quint64(0) << quint64(0);
    }
    void captureRanges()
    {
        QFETCH(int, transferType);
        QFETCH(int, width);
        QFETCH(bool, success);
        QFETCH(quint64, samples);
        QFETCH(quint64, captures);
        CaptureRangesRequest request;
        request.sampleWidth = width;
        request.ipMemory = 1024;
        request.transferType = transferType;
        request.samplesPerCapture = 1000;
        request.nrOfCaptures = 3;
        request.triggerPosition = 5000;
        CaptureRangesReply reply;
        VERIFY_OK(client->GetCaptureRanges(Lu, 0, request, reply));
        QCOMPARE(reply.success, success);
        if (!success)
            return;
        QCOMPARE(reply.samplesPerCapture, samples);
        QCOMPARE(reply.nrOfCaptures, captures);
        QCOMPARE(reply.samplesPerCaptureList.first(), quint64(32));
        QCOMPARE(reply.samplesPerCaptureList.last(), quint64(1024));
        // The stand-in stores at most 256 MBytes a run (of the unit's 512):
        // rows of 4 bytes.
        QCOMPARE(reply.samplesPerCaptureRange.second, quint64(64) * 1024 * 1024);
        QCOMPARE(reply.triggerPosition, samples - 1);
    }

    // Once the unit has the project, the debug IP reports itself as the one
    // the project describes.
    void projectFileBringsIpInfo()
    {
        const QByteArray project =
            "<Project><CoreInsertion Uuid=\"{4d1f3c2a-9b8e-4f70-a1b2-c3d4e5f60718}\" EcoId=\"3\"/></Project>";
        VERIFY_OK(client->SendProjectFile(SessionUuid, Lu, QStringLiteral("design.dpf"), project));
        streamChannel =
            grpc::CreateChannel("127.0.0.1:" + std::to_string(unit->DmtPort()), grpc::InsecureChannelCredentials());
        auto stub = dmtGrpc::DmtGrpc::NewStub(streamChannel);
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        dmtGrpc::UserRequest req;
        req.set_userid(client->UserId());
        auto reader = stub->MessageStream(&ctx, req);
        dmtGrpc::UnitMessage message;
        bool found = false;
        while (!found && reader->Read(&message))
            found = message.has_ipinfo();
        ctx.TryCancel();
        reader->Finish();
        QVERIFY(found);
        QVERIFY(message.ipinfo().matchingipuuid());
        QVERIFY(message.ipinfo().matchingecoid());
        QCOMPARE(message.ipinfo().logicalunituuid(), Lu);
        QCOMPARE(QString::fromStdString(message.ipinfo().ipuuid()),
                 QStringLiteral("{4d1f3c2a-9b8e-4f70-a1b2-c3d4e5f60718}"));
    }

    // With the project on the unit, a capture goes to the IP's capture data
    // folder: the session's folder and the project's base name, where the
    // fusion of a multi-unit capture looks for the raw files.
    void captureOfAProjectGoesToItsFolder()
    {
        CaptureConfigDrune record = Record(false, true);
        record.samplesFile = QStringLiteral("cu1_dg0.sdf");
        VERIFY_OK(client->SetCaptureConfig(Lu, 1, Document(1, 32, 0, QString()), record));
        VERIFY_OK(client->CaptureStartStop(Lu, {1}, true, false, false));
        QVERIFY(WaitForState(*client, 1, 9));
        const QString folder = QStringLiteral("sessions/session_%1/design").arg(SessionUuid);
        QCOMPARE(StateOf(*client, 1).outputFolder, QStringLiteral("HOME/") + folder);
        for (const char* name : {"cu1_dg0.rawd", "cu1_dg0.rawi", "cu1_dg0.rawt"})
            QVERIFY2(QFile::exists(unit->HomeFolder() + "/" + folder + "/" + QString::fromLatin1(name)), name);
    }

};

// The folder a capture goes to is reached as every client path is: a
// folder swapped for a link meanwhile leads the unit's writes out of HOME
// no more than a user's own.
class StandinCaptureFolderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The capture folder swapped for a link to the outside while captures
    // are written, encoded and deleted: the unit writes, reads and removes
    // only in HOME.
    void captureFolderSwappedForALinkStaysInHome()
    {
        QJsonObject config = ClientFixture::Config();
        config[QStringLiteral("captureStepMs")] = 5;
        auto unit = Start(QStringLiteral("capture-folder"), config);
        QVERIFY(unit);
        ZarRes res;
        auto client = ConnectHolder(*unit, &res);
        VERIFY_OK(res);
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        // No project on the unit: the captures go to HOME/captures/lu<n>.
        const QString folder = unit->HomeFolder() + QStringLiteral("/captures/lu%1").arg(Lu);
        const QString link = folder + QStringLiteral("-link");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::link(outside.path(), link));
        for (const char* name : {"cu1_dg0.rawd", "cu1_dg0.rawi", "cu1_dg0.rawt", "cu1_dg0.sdf", "cu1_dg0.cfg"})
            QVERIFY(WriteLocal(outside.filePath(QString::fromLatin1(name)), "the outside's"));
        QMap<QString, QByteArray> before;
        for (const QString& name : QDir(outside.path()).entryList(QDir::Files | QDir::Hidden))
            before.insert(name, ReadLocal(outside.filePath(name)));
        CaptureConfigDrune record = Record(false, false);
        record.samplesFile = QStringLiteral("cu1_dg0.sdf");
        VERIFY_OK(client->SetCaptureConfig(Lu, 1, Document(1, 32, 0, QString()), record));

        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        std::thread swapper([&] {
            const QByteArray a = QFile::encodeName(folder);
            const QByteArray b = QFile::encodeName(link);
            while (!stop.load()) {
                if (::syscall(SYS_renameat2, AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0)
                    ++swaps;
                std::this_thread::yield();
            }
        });
        auto joinSwapper = qScopeGuard([&] {
            stop = true;
            swapper.join();
        });
        for (int run = 0; run < 8; ++run) {
            VERIFY_OK(client->CaptureStartStop(Lu, {1}, true, false, false));
            QVERIFY(WaitForState(*client, 1, 9));
            VERIFY_OK(client->CaptureDelete(Lu, 1, true));
        }
        joinSwapper.dismiss();
        stop = true;
        swapper.join();
        QVERIFY(swaps.load() > 0);
        QMap<QString, QByteArray> after;
        for (const QString& name : QDir(outside.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot))
            after.insert(name, ReadLocal(outside.filePath(name)));
        QCOMPARE(after, before);

        // The folder in its place again, a capture is written there whole.
        if (QFileInfo(folder).isSymLink())
            QVERIFY(::syscall(SYS_renameat2, AT_FDCWD, QFile::encodeName(folder).constData(), AT_FDCWD,
                              QFile::encodeName(link).constData(), RENAME_EXCHANGE) == 0);
        VERIFY_OK(client->CaptureStartStop(Lu, {1}, true, false, false));
        QVERIFY(WaitForState(*client, 1, 9));
        const UnitCaptureState state = StateOf(*client, 1);
        QVERIFY(!state.transferAborted && !state.encodingAborted);
        for (const char* name : {"cu1_dg0.rawd", "cu1_dg0.rawi", "cu1_dg0.rawt", "cu1_dg0.sdf"})
            QVERIFY2(QFileInfo(folder + QLatin1Char('/') + QLatin1String(name)).isFile(), name);
        // Nothing of the unit's own work is left beside them.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 4);
    }
};

// Which design signal each probe samples: the 64-bit signal goes only to a
// probe of its name, so probes left over keep taking the signals they took
// before it existed.
namespace {

// A login made from the protocol alone, as any program on the network could
// make one.
class RawLogin
{
public:
    RawLogin(quint16 port, const QString& user, const QString& password)
        : stub(dmtGrpc::DmtGrpc::NewStub(
              grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials())))
    {
        dmtGrpc::ConnectUserRequest req;
        req.set_username(user.toStdString());
        req.set_password(HashPassword(password).toStdString());
        dmtGrpc::ConnectUserReply reply;
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        if (stub->ConnectUser(&ctx, req, &reply).ok() && reply.success())
            id = reply.userid();
    }

    // The calls of a login made elsewhere.
    RawLogin(quint16 port, quint32 userId)
        : stub(dmtGrpc::DmtGrpc::NewStub(
              grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()))),
          id(userId)
    {
    }

    template <typename Req, typename Rep>
    grpc::Status Call(grpc::Status (dmtGrpc::DmtGrpc::Stub::*fn)(grpc::ClientContext*, const Req&, Rep*), Req req,
                      Rep* reply)
    {
        req.set_userid(id);
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
        return ((*stub).*fn)(&ctx, req, reply);
    }

    // Whether the call answered success (every reply here has the flag).
    template <typename Req, typename Rep>
    bool Succeeds(grpc::Status (dmtGrpc::DmtGrpc::Stub::*fn)(grpc::ClientContext*, const Req&, Rep*), const Req& req)
    {
        Rep reply;
        return Call(fn, req, &reply).ok() && reply.success();
    }

    quint32 LastError()
    {
        dmtGrpc::Res reply;
        return Call(&dmtGrpc::DmtGrpc::Stub::GetLastError, dmtGrpc::UserRequest(), &reply).ok() ? reply.errorcode() : 0;
    }

    std::unique_ptr<dmtGrpc::DmtGrpc::Stub> stub;
    quint32 id = 0;
};

template <typename Req>
Req ForUnit(quint32 captureUnit)
{
    Req req;
    req.set_logicalunituuid(Lu);
    req.set_captureunitindex(captureUnit);
    return req;
}

}  // namespace

// What acts on a logical unit (its captures and its link diagnostics) is
// for the login that holds its session: another user, logged in but
// without the session, neither sees nor changes anything of it.
class StandinSessionRightsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void otherUsersOnlyGetRefusals()
    {
        using Stub = dmtGrpc::DmtGrpc::Stub;
        QJsonObject config = ClientFixture::Config();
        config[QStringLiteral("captureStepMs")] = 5;
        QJsonArray users = config.value(QStringLiteral("users")).toArray();
        users.append(DruneStandinProcess::User(QStringLiteral("std"), QStringLiteral("std secret"), 0));
        config[QStringLiteral("users")] = users;
        auto unit = Start(QStringLiteral("capture-rights"), config);
        QVERIFY(unit);
        ZarRes res;
        auto holder = Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
        VERIFY_OK(holder->SessionUse(SessionUuid, DcGrpcClient::SessionConnect));
        // A capture waiting for a trigger that never comes, and IBERT on
        // the first lane.
        VERIFY_OK(holder->SetCaptureConfig(Lu, 0, Document(1, 64, 0, QStringLiteral("0101010N")), Record(false, false)));
        VERIFY_OK(holder->CaptureStartStop(Lu, {0}, true, false, false));
        QVERIFY(WaitForState(*holder, 0, 2));
        RawLogin owner(unit->DmtPort(), holder->UserId());
        dmtGrpc::IbertConfigRequest ibert;
        ibert.set_logicalunituuid(Lu);
        ibert.add_config()->set_channelindex(0);
        QVERIFY((owner.Succeeds<dmtGrpc::IbertConfigRequest, dmtGrpc::SuccessReply>(&Stub::IbertConfig, ibert)));
        dmtGrpc::IbertControlRequest ibertStart;
        ibertStart.set_logicalunituuid(Lu);
        ibertStart.add_channelindex(0);
        ibertStart.set_start(true);
        QVERIFY((owner.Succeeds<dmtGrpc::IbertControlRequest, dmtGrpc::SuccessReply>(&Stub::IbertControl, ibertStart)));
        const QString record = unit->StorageFolder() + QStringLiteral("/captures/lu%1_cu0.xml").arg(Lu);
        const QByteArray recordBefore = ReadLocal(record);
        QVERIFY(!recordBefore.isEmpty());

        RawLogin other(unit->DmtPort(), QStringLiteral("std"), QStringLiteral("std secret"));
        QVERIFY(other.id != 0);
        dmtGrpc::SetCaptureConfigRequest setConfig = ForUnit<dmtGrpc::SetCaptureConfigRequest>(0);
        setConfig.set_document(Document(1, 32, 0, QString()).toStdString());
        dmtGrpc::CaptureStartStopRequest stop;
        stop.set_logicalunituuid(Lu);
        stop.add_captureunitindex(0);
        stop.set_stop(true);
        dmtGrpc::CaptureStartStopRequest forced = stop;
        forced.set_stop(false);
        forced.set_forcedstart(true);
        dmtGrpc::CaptureDownloadRequest download = ForUnit<dmtGrpc::CaptureDownloadRequest>(0);
        download.set_stop(true);
        dmtGrpc::CaptureDeleteRequest remove = ForUnit<dmtGrpc::CaptureDeleteRequest>(0);
        remove.set_updatesdf(true);
        dmtGrpc::IbertControlRequest ibertStop = ibertStart;
        ibertStop.set_start(false);
        ibertStop.set_stop(true);
        dmtGrpc::IbertStateRequest ibertState;
        ibertState.set_logicalunituuid(Lu);
        dmtGrpc::EyeScanControlRequest eyeScan;
        eyeScan.set_logicalunituuid(Lu);
        eyeScan.add_config()->set_chid(0);
        dmtGrpc::LinkMemoryAllocationRequest memory;
        memory.set_logicalunituuid(Lu);
        const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
            {"SetCaptureConfig", [&] { return other.Succeeds<dmtGrpc::SetCaptureConfigRequest, dmtGrpc::SuccessReply>(&Stub::SetCaptureConfig, setConfig); }},
            {"GetCaptureConfig", [&] { return other.Succeeds<dmtGrpc::CaptureUnitRequest, dmtGrpc::GetCaptureConfigReply>(&Stub::GetCaptureConfig, ForUnit<dmtGrpc::CaptureUnitRequest>(0)); }},
            {"CaptureStartStop stop", [&] { return other.Succeeds<dmtGrpc::CaptureStartStopRequest, dmtGrpc::SuccessReply>(&Stub::CaptureStartStop, stop); }},
            {"CaptureStartStop forced start", [&] { return other.Succeeds<dmtGrpc::CaptureStartStopRequest, dmtGrpc::SuccessReply>(&Stub::CaptureStartStop, forced); }},
            {"CaptureState", [&] { return other.Succeeds<dmtGrpc::CaptureUnitRequest, dmtGrpc::CaptureStateReply>(&Stub::CaptureState, ForUnit<dmtGrpc::CaptureUnitRequest>(0)); }},
            {"CaptureDownload stop", [&] { return other.Succeeds<dmtGrpc::CaptureDownloadRequest, dmtGrpc::SuccessReply>(&Stub::CaptureDownload, download); }},
            {"EncodingStop", [&] { return other.Succeeds<dmtGrpc::CaptureUnitRequest, dmtGrpc::SuccessReply>(&Stub::EncodingStop, ForUnit<dmtGrpc::CaptureUnitRequest>(0)); }},
            {"CaptureDelete", [&] { return other.Succeeds<dmtGrpc::CaptureDeleteRequest, dmtGrpc::SuccessReply>(&Stub::CaptureDelete, remove); }},
            {"IbertConfig", [&] { return other.Succeeds<dmtGrpc::IbertConfigRequest, dmtGrpc::SuccessReply>(&Stub::IbertConfig, ibert); }},
            {"IbertControl stop", [&] { return other.Succeeds<dmtGrpc::IbertControlRequest, dmtGrpc::SuccessReply>(&Stub::IbertControl, ibertStop); }},
            {"IbertState", [&] { return other.Succeeds<dmtGrpc::IbertStateRequest, dmtGrpc::IbertStateReply>(&Stub::IbertState, ibertState); }},
            {"EyeScanControl", [&] { return other.Succeeds<dmtGrpc::EyeScanControlRequest, dmtGrpc::EyeScanControlReply>(&Stub::EyeScanControl, eyeScan); }},
            {"LinkMemoryAllocation", [&] { return other.Succeeds<dmtGrpc::LinkMemoryAllocationRequest, dmtGrpc::LinkMemoryAllocationReply>(&Stub::LinkMemoryAllocation, memory); }},
        };
        for (const auto& call : calls) {
            QVERIFY2(!call.second(), call.first);
            QVERIFY2(other.LastError() == DcErr::SessionNotAllowed, call.first);
        }

        // Nothing of the holder's changed: the capture still waits for its
        // trigger, its record is as it was, the lane still runs.
        QCOMPARE(StateOf(*holder, 0).state, 2u);
        QCOMPARE(ReadLocal(record), recordBefore);
        dmtGrpc::IbertStateReply lanes;
        QVERIFY(owner.Call(&Stub::IbertState, ibertState, &lanes).ok() && lanes.success());
        QCOMPARE(lanes.state_size(), 1);
        QVERIFY(lanes.state(0).locked());
        VERIFY_OK(holder->CaptureStartStop(Lu, {0}, false, false, true));
        QVERIFY(WaitForState(*holder, 0, 0));
    }

    // IBERT keeps a channel for each lane of the logical unit and no more,
    // and its channels go with the session.
    void ibertChannelsAreTheLanesOfTheSession()
    {
        using Stub = dmtGrpc::DmtGrpc::Stub;
        auto unit = Start(QStringLiteral("ibert-lanes"), ClientFixture::Config());
        QVERIFY(unit);
        RawLogin user(unit->DmtPort(), UserName, UserPassword);
        dmtGrpc::SessionUseRequest use;
        use.set_uuid(SessionUuid);
        use.set_connect(true);
        QVERIFY((user.Succeeds<dmtGrpc::SessionUseRequest, dmtGrpc::SessionUseReply>(&Stub::SessionUse, use)));
        auto configure = [&](const QList<quint32>& channels) {
            dmtGrpc::IbertConfigRequest req;
            req.set_logicalunituuid(Lu);
            for (quint32 channel : channels)
                req.add_config()->set_channelindex(channel);
            return user.Succeeds<dmtGrpc::IbertConfigRequest, dmtGrpc::SuccessReply>(&Stub::IbertConfig, req);
        };
        auto channels = [&] {
            dmtGrpc::IbertStateRequest req;
            req.set_logicalunituuid(Lu);
            dmtGrpc::IbertStateReply reply;
            return user.Call(&Stub::IbertState, req, &reply).ok() && reply.success() ? reply.state_size() : -1;
        };
        // The fixture's logical unit uses two lanes.
        QVERIFY(!configure({0, 1, 2}));
        QCOMPARE(user.LastError(), DcErr::Refused);
        QCOMPARE(channels(), 0);
        QList<quint32> many;
        for (quint32 i = 0; i < 7000; ++i)
            many << 1000 + i;
        QVERIFY(!configure(many));
        QCOMPARE(channels(), 0);
        QVERIFY(configure({0, 1}));
        QCOMPARE(channels(), 2);
        dmtGrpc::EyeScanControlRequest scan;
        scan.set_logicalunituuid(Lu);
        scan.add_config()->set_chid(5);
        QVERIFY((!user.Succeeds<dmtGrpc::EyeScanControlRequest, dmtGrpc::EyeScanControlReply>(&Stub::EyeScanControl, scan)));
        QCOMPARE(channels(), 2);

        // Released and taken again: no channel is left of the first use.
        use.set_connect(false);
        use.set_disconnect(true);
        QVERIFY((user.Succeeds<dmtGrpc::SessionUseRequest, dmtGrpc::SessionUseReply>(&Stub::SessionUse, use)));
        use.set_disconnect(false);
        use.set_connect(true);
        QVERIFY((user.Succeeds<dmtGrpc::SessionUseRequest, dmtGrpc::SessionUseReply>(&Stub::SessionUse, use)));
        QCOMPARE(channels(), 0);
    }

    // A channel's TX swing is one that a transceiver offers (or 0, its own
    // default); a request with any other sets no channel at all.
    void ibertSwingIsOneATransceiverOffers_data()
    {
        QTest::addColumn<quint32>("swing");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the transceiver's default") << 0u << true;
        QTest::newRow("950 mV, of UltraScale+ GTY") << 950u << true;
        QTest::newRow("1119 mV, of 7-series GTH") << 1119u << true;
        QTest::newRow("1 mV") << 1u << false;
        QTest::newRow("951 mV") << 951u << false;
        QTest::newRow("2^31") << 2147483648u << false;
        QTest::newRow("2^32 - 1") << 4294967295u << false;
    }
    void ibertSwingIsOneATransceiverOffers()
    {
        QFETCH(quint32, swing);
        QFETCH(bool, taken);
        auto unit = Start(QStringLiteral("ibert-swing"), ClientFixture::Config());
        QVERIFY(unit);
        ZarRes res;
        auto client = ConnectHolder(*unit, &res);
        VERIFY_OK(res);
        DsCmdConfigIbert config;
        config.channels[0].channelIndex = 0;
        config.channels[0].txDiffCtrl = 950;
        config.channels[1].channelIndex = 1;
        config.channels[1].txDiffCtrl = swing;
        const ZarRes set = client->IbertConfig(Lu, config);
        QVERIFY2(set.HasError() != taken, qPrintable(Text(set)));
        QList<DsIbertState> channels;
        VERIFY_OK(client->IbertState(Lu, channels));
        QCOMPARE(channels.size(), taken ? 2 : 0);
        if (!taken)
            QVERIFY2(set.HasCode(DcErr::Refused) && Text(set).contains(QStringLiteral(" %1 mV").arg(swing)),
                     qPrintable(Text(set)));
    }
};

class StandinProbeMapTest : public QObject
{
    Q_OBJECT
    static dmtGrpc::CaptureConfig Config(const QList<QPair<QString, quint32>>& probes, bool triggers = false)
    {
        dmtGrpc::CaptureConfig config;
        for (const auto& probe : probes) {
            dmtGrpc::ProbeInfo* info = config.add_probe();
            info->set_name(probe.first.toStdString());
            info->set_width(probe.second);
            info->set_istrigger(triggers);
        }
        return config;
    }

private Q_SLOTS:
    void wideSignalByNameOnly()
    {
        const StandinTrigger::ProbeMap map(Config({{QStringLiteral("wide"), 64},
                                                   {QStringLiteral("fast_en"), 1},
                                                   {QStringLiteral("w72"), 72}}));
        std::vector<quint64> values;
        map.Values(0, 0, values);
        QCOMPARE(values, (std::vector<quint64>{0, 0, 0}));
        map.Values(1, 0, values);
        QCOMPARE(values, (std::vector<quint64>{0x9E3779B97F4A7C15u, 1, 0x25}));
        map.Values(3, 5, values);
        QCOMPARE(values, (std::vector<quint64>{0xF1BBCDCBFA53E0A8u, 1, 0x74}));
        QCOMPARE(map.rowBits, quint64(137));
    }
    void leftoverProbesNeverTakeTheWideSignal()
    {
        // Seven unnamed probes take the seven older signals; the eighth
        // stays 0 (at t = 3: bus 0x6F, counter 3, shift 0x08, fast_en 1,
        // slow_en 0, fsm 0, counter_hi 0).
        QList<QPair<QString, quint32>> probes;
        for (int i = 0; i < 8; ++i)
            probes.append({QStringLiteral("p%1").arg(i), 64});
        const StandinTrigger::ProbeMap map(Config(probes));
        std::vector<quint64> values;
        map.Values(3, 0, values);
        QCOMPARE(values, (std::vector<quint64>{0x6F, 3, 0x08, 1, 0, 0, 0, 0}));
    }

    // A request of a few megabytes may name a million trigger probes of
    // 4096 bits: the table of trigger bits stops where conditions stop
    // reaching, and the row's size does not overflow.
    void wideTriggersAreMappedAsFarAsConditionsReach()
    {
        QList<QPair<QString, quint32>> probes;
        for (int i = 0; i < 1000; ++i)
            probes.append({QString(), 4096u});
        const StandinTrigger::ProbeMap map(Config(probes, true));
        QCOMPARE(map.rowBits, quint64(4096000));
        QCOMPARE(map.triggerBits.size(), size_t(StandinTrigger::MaxConditionBit) + 1);
        QCOMPARE(map.triggerBits.back(), std::make_pair(int(StandinTrigger::MaxConditionBit / 4096), 0));
    }

    void captureSizes_data()
    {
        QTest::addColumn<quint32>("width");
        QTest::addColumn<quint32>("padding");
        QTest::addColumn<quint64>("samples");
        QTest::addColumn<quint64>("room");
        QTest::addColumn<qint64>("bytes");  // -1: refused
        QTest::newRow("rows of 4 bytes") << 24u << 3u << quint64(64) << quint64(1024) << qint64(256);
        QTest::newRow("exactly the room") << 24u << 3u << quint64(256) << quint64(1024) << qint64(1024);
        QTest::newRow("a sample more") << 24u << 3u << quint64(257) << quint64(1024) << qint64(-1);
        QTest::newRow("no bits take one word") << 0u << 0u << quint64(512) << quint64(1024) << qint64(1024);
        // 4 * 2^62 wrapped to 0 in 64 bits, which passed the check.
        QTest::newRow("2^62 samples of 4 bytes") << 32u << 0u << (quint64(1) << 62) << (quint64(1) << 28) << qint64(-1);
        QTest::newRow("2^64-1 samples") << 8u << 0u << ~quint64(0) << ~quint64(0) << qint64(-1);
        QTest::newRow("the largest padding") << 8u << 0xFFFFFFFFu << quint64(1) << ~quint64(0) << qint64(536870914);
    }
    void captureSizes()
    {
        QFETCH(quint32, width);
        QFETCH(quint32, padding);
        QFETCH(quint64, samples);
        QFETCH(quint64, room);
        QFETCH(qint64, bytes);
        const StandinTrigger::ProbeMap map(Config({{QStringLiteral("bus"), width}}));
        quint64 captureBytes = 7;
        QCOMPARE(StandinTrigger::CaptureBytesWithin(map, padding, samples, room, &captureBytes), bytes >= 0);
        QCOMPARE(captureBytes, bytes >= 0 ? quint64(bytes) : quint64(7));
    }
};

// A unit started on the storage of an earlier release, which left the
// capture records and the unit's other files readable by every account
// (folders 0755, files 0644): what the unit keeps there is its users' alone
// again, the records it rewrites and their folder whatever modes it found.
// Only the storage folder keeps the mode its owner gave it.
class StandinEarlierStorageTest : public QObject
{
    Q_OBJECT

    static bool SetMode(const QString& path, int mode)
    {
        return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
    }

private Q_SLOTS:
    void recordsOfAnEarlierStorageBecomeTheUnitsAlone()
    {
        if (!OtherAccount::Available())
            QSKIP("acting as another account needs root and setpriv");
        ZarTest::ReachableFolder reach;
        QVERIFY(reach.IsValid());
        const QString storage = reach.Path() + QStringLiteral("/unit");
        QJsonObject config = ClientFixture::Config();
        config[QStringLiteral("captureStepMs")] = 5;
        const QByteArray document = Document(2, 64, 8, QStringLiteral("01010101"));
        DruneStandinProcess unit(storage);
        unit.config = config;
        QVERIFY2(unit.Start(), qPrintable(unit.Output()));
        ZarRes res;
        auto holder = ConnectHolder(unit, &res);
        VERIFY_OK(res);
        VERIFY_OK(holder->SetCaptureConfig(Lu, 0, document, Record(false, false)));
        holder.reset();
        QVERIFY(unit.Stop());
        // As the earlier release left it.
        const QString xml = QStringLiteral("captures/lu%1_cu0.xml").arg(Lu);
        const QString cfg = QStringLiteral("captures/lu%1_cu0.cfg").arg(Lu);
        const QStringList files{xml, cfg, QStringLiteral("accounts.json"), QStringLiteral("log/DruneStandin.log")};
        const QStringList folders{QStringLiteral("captures"), QStringLiteral("home"), QStringLiteral("log")};
        QVERIFY(SetMode(storage, 0755));
        for (const QString& folder : folders)
            QVERIFY2(SetMode(storage + QLatin1Char('/') + folder, 0755), qPrintable(folder));
        for (const QString& file : files)
            QVERIFY2(SetMode(storage + QLatin1Char('/') + file, 0644), qPrintable(file));
        QCOMPARE(OtherAccount::Run(storage, QStringLiteral("cat %1").arg(cfg)), 0);

        QVERIFY2(unit.Start(), qPrintable(unit.Output()));
        holder = ConnectHolder(unit, &res);
        VERIFY_OK(res);
        bool found = false;
        CaptureConfigDrune record;
        VERIFY_OK(holder->GetCaptureConfig(Lu, 0, found, record));
        QVERIFY(found);
        VERIFY_OK(holder->SetCaptureConfig(Lu, 0, Document(1, 32, 0, QStringLiteral("01010101")), Record(true, false)));

        QCOMPARE(OtherAccount::ModeOf(storage), 0755);
        for (const QString& folder : folders)
            QVERIFY2(OtherAccount::ModeOf(storage + QLatin1Char('/') + folder) == 0700, qPrintable(folder));
        for (const QString& file : files) {
            QVERIFY2(OtherAccount::ModeOf(storage + QLatin1Char('/') + file) == 0600, qPrintable(file));
            QByteArray said;
            QVERIFY2(OtherAccount::Run(storage, QStringLiteral("cat %1").arg(file), &said) != 0, said.constData());
        }
        QVERIFY(OtherAccount::Run(storage, QStringLiteral("ls captures")) != 0);
    }
};

ZAR_TEST(StandinCaptureTest)
ZAR_TEST(StandinCaptureFolderTest)
ZAR_TEST(StandinSessionRightsTest)
ZAR_TEST(StandinProbeMapTest)
ZAR_TEST(StandinEarlierStorageTest)
#include "tst_standincapture.moc"

// The "System Update" page: the description of an update file, the file
// sent to the unit's maintenance service in 1 MiB messages (seen by a
// recording service), a failed transfer, and a whole update against a
// stand-in unit process.

#include "AdminFixture.h"
#include "TestZip.h"
#include "ZarTestFileDialog.h"

#include "admin/SystemUpdateFile.h"
#include "admin/SystemUpdateWidget.h"
#include "common/ZarLogWidget.h"
#include "unitclient/DcErrorCodes.h"

#include "KhGrpc.grpc.pb.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMutex>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtGui/private/qzipwriter_p.h>

#include <grpcpp/grpcpp.h>

using namespace AdminFixture;

#include <sys/stat.h>

namespace {

constexpr int MiB = 1024 * 1024;

QString IndexXml(const QString& id, const QString& info = QStringLiteral("First line\\nSecond line"))
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n<DruneUpdate Id=\"%1\" Version=\"2.4.1\" Type=\"Full\" "
                          "Info=\"%2\"/>\n")
        .arg(id, info);
}

// An update archive with the given entries (name, content).
QString WriteZip(const QString& name, const QList<QPair<QString, QByteArray>>& entries)
{
    const QString path = ZarTest::ScratchDir() + QLatin1Char('/') + name;
    QZipWriter zip(path);
    for (const auto& entry : entries)
        zip.addFile(entry.first, entry.second);
    zip.close();
    return path;
}

QString WriteRaw(const QString& name, const QByteArray& bytes)
{
    const QString path = ZarTest::ScratchDir() + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

QString GoodUpdate(const QString& name)
{
    return WriteZip(name, {{QStringLiteral("index.xml"), IndexXml(SystemUpdateFile::FileId).toUtf8()},
                           {QStringLiteral("payload.bin"), QByteArray(4096, 'p')}});
}

// The log view's lines without their time stamps.
QStringList LogLines(const SystemUpdateWidget& page)
{
    static const QRegularExpression stamp(QStringLiteral("^\\w+ \\d+ \\d\\d:\\d\\d:\\d\\d - "));
    QStringList lines = page.LogView()->toPlainText().split(QLatin1Char('\n'));
    for (QString& line : lines)
        line.remove(stamp);
    return lines;
}

void Click(QWidget* parent, const char* name)
{
    parent->findChild<QPushButton*>(QLatin1String(name))->click();
}

// A maintenance service that answers pings and records every update
// message; it can refuse the rest of a transfer after the first message.
class RecordingService final : public khGrpc::KhGrpc::Service
{
public:
    struct Message
    {
        bool start;
        bool last;
        int size;
    };

    grpc::Status Ping(grpc::ServerContext*, const khGrpc::PingRequest* request, khGrpc::PingReply* reply) override
    {
        reply->set_pongid(request->pingid());
        return grpc::Status::OK;
    }

    grpc::Status SystemUpdate(grpc::ServerContext*,
                              grpc::ServerReaderWriter<khGrpc::SystemUpdateReply, khGrpc::SystemUpdateRequest>* stream)
        override
    {
        khGrpc::SystemUpdateRequest request;
        while (stream->Read(&request)) {
            {
                QMutexLocker lock(&mutex);
                messages.append({request.start(), request.last(), int(request.data().size())});
            }
            if (refuseAfterFirst)
                return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "disk full");
        }
        khGrpc::SystemUpdateReply reply;
        reply.set_message("Installed.\\nRestarting the Drune software.");
        reply.set_messagetype(0);
        reply.set_done(true);
        reply.set_success(true);
        stream->Write(reply);
        return grpc::Status::OK;
    }

    QList<Message> Messages()
    {
        QMutexLocker lock(&mutex);
        return messages;
    }

    bool refuseAfterFirst = false;

private:
    QMutex mutex;
    QList<Message> messages;
};

struct Server
{
    RecordingService service;
    std::unique_ptr<grpc::Server> server;
    int port = 0;

    bool Start()
    {
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(&service);
        server = builder.BuildAndStart();
        return server && port > 0;
    }
    ~Server()
    {
        if (server)
            server->Shutdown();
    }
};

}  // namespace

class SystemUpdateFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void description_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        const QString good = GoodUpdate(QStringLiteral("good.duf"));
        QTest::newRow("sound file") << good << 0u << QString();
        const QString missing = ZarTest::ScratchDir() + QStringLiteral("/missing.duf");
        QTest::newRow("no such file") << missing << DcErr::UpdateFileNotFound
                                      << QStringLiteral("System update file \"%1\" not found.").arg(missing);
        // A pipe held the page until a writer came.
        const QString pipe = ZarTest::ScratchDir() + QStringLiteral("/pipe.duf");
        QFile::remove(pipe);
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QTest::newRow("a pipe") << pipe << DcErr::UpdateFileNotReadable
                                << QStringLiteral("System update file \"%1\" is not readable.\n"
                                                  "It is a pipe, not a regular file.")
                                       .arg(pipe);
        const QString noIndex = WriteZip(QStringLiteral("noindex.duf"), {{QStringLiteral("payload.bin"), "x"}});
        QTest::newRow("zip without index.xml") << noIndex << 0x90070003u
                                               << QStringLiteral("System update file \"%1\" is corrupted.").arg(noIndex);
        const QString noZip = WriteRaw(QStringLiteral("nozip.duf"), QByteArray(3000, 'z'));
        QTest::newRow("no zip archive") << noZip << 0x90070003u
                                        << QStringLiteral("System update file \"%1\" is corrupted.").arg(noZip);
        const QString noXml =
            WriteZip(QStringLiteral("noxml.duf"), {{QStringLiteral("index.xml"), "<DruneUpdate Id=\"x\""}});
        QTest::newRow("index that is no XML") << noXml << 0x90070003u
                                              << QStringLiteral("System update file \"%1\" is corrupted.").arg(noXml);
        const QString otherId = WriteZip(QStringLiteral("otherid.duf"),
                                         {{QStringLiteral("index.xml"), IndexXml(QStringLiteral("1234")).toUtf8()}});
        QTest::newRow("another kind of file") << otherId << 0x90070004u
                                              << QStringLiteral("System update file \"%1\" is invalid.").arg(otherId);
        const QString huge = WriteZip(QStringLiteral("hugeindex.duf"),
                                      {{QStringLiteral("index.xml"), QByteArray(2 * MiB, ' ')}});
        QTest::newRow("index too large to be a description")
            << huge << 0x90070003u << QStringLiteral("System update file \"%1\" is corrupted.").arg(huge);
        // The fuzz target's kept inputs, which Qt's zip reader once read for
        // ever or inflated whole.
        for (const char* kept : {"index-compressed-ffffffff.duf", "index-inflates-big.duf"}) {
            const QString path = ZarTest::SourceDir() + QStringLiteral("/tests/admin/data/fuzz-update/") + kept;
            QTest::newRow(kept) << path << 0x90070003u
                                << QStringLiteral("System update file \"%1\" is corrupted.").arg(path);
        }
    }
    void description()
    {
        QFETCH(QString, path);
        QFETCH(quint32, code);
        QFETCH(QString, text);
        SystemUpdateFileInfo info;
        info.version = QStringLiteral("left over");
        const ZarRes res = ReadSystemUpdateFileInfo(info, path);
        if (code == 0) {
            VERIFY_OK(res);
            QCOMPARE(info.version, QStringLiteral("2.4.1"));
            QCOMPARE(info.type, QStringLiteral("Full"));
            QCOMPARE(info.info, QStringLiteral("First line\\nSecond line"));
            return;
        }
        QCOMPARE(res.Count(), 1);
        QCOMPARE(res.Entry(0).code, code);
        QCOMPARE(res.Entry(0).text, text);
        QCOMPARE(res.Entry(0).severity, 4);
        QVERIFY(info.version.isEmpty());
    }

    void descriptionTextKeepsEmptyLines()
    {
        SystemUpdateFileInfo info;
        info.version = QStringLiteral("2.4.1");
        info.type = QStringLiteral("Full");
        info.info = QStringLiteral("one\\n\\nthree");
        QCOMPARE(SystemUpdateFile::DescriptionText(info),
                 QStringLiteral("Version : 2.4.1\nType : Full\nInformation :\n   one\n   \n   three\n"));
    }
};

class SystemUpdateWidgetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(bench.Start(QStringLiteral("update")));
    }

    // Chosen through the file dialog: the description fills the log view;
    // a damaged archive goes to the panel's log instead and disables Update.
    void selectingAFileShowsItsDescription()
    {
        SystemUpdateWidget page(bench.link);
        QSignalSpy logged(&page, &SystemUpdateWidget::Log);
        QString chosen = GoodUpdate(QStringLiteral("chosen.duf"));
        ModalAnswerer answerer;
        answerer.On(QStringLiteral("QFileDialog"), [&chosen](QWidget* w) {
            auto* dialog = static_cast<QFileDialog*>(w);
            QVERIFY(ZarTest::TypeFileName(dialog, chosen));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        Click(&page, "selectFile_pushButton");
        QCOMPARE(page.findChild<QLineEdit*>(QStringLiteral("updateFile_lineEdit"))->text(), chosen);
        QVERIFY(LogLines(page).contains(QStringLiteral("Version : 2.4.1")));
        QVERIFY(LogLines(page).contains(QStringLiteral("   Second line")));
        QVERIFY(page.findChild<QPushButton*>(QStringLiteral("update_pushButton"))->isEnabled());
        QVERIFY(page.findChild<QPushButton*>(QStringLiteral("downloadLogFile_pushButton"))->isEnabled());
        QCOMPARE(logged.count(), 0);

        chosen = WriteZip(QStringLiteral("chosen-noindex.duf"), {{QStringLiteral("payload.bin"), "x"}});
        Click(&page, "selectFile_pushButton");
        QCOMPARE(logged.count(), 1);
        QCOMPARE(logged.first().at(0).toString(),
                 QStringLiteral("System update file \"%1\" is corrupted.").arg(chosen));
        QCOMPARE(logged.first().at(1).value<ZarLog::MessageType>(), ZarLog::CriticalError);
        QVERIFY(page.LogView()->toPlainText().isEmpty());
        QVERIFY(!page.findChild<QPushButton*>(QStringLiteral("update_pushButton"))->isEnabled());

        // A file that went away: both buttons off, nothing logged.
        page.findChild<QLineEdit*>(QStringLiteral("updateFile_lineEdit"))
            ->setText(ZarTest::ScratchDir() + QStringLiteral("/gone.duf"));
        page.ShowUpdateFileInfo();
        QCOMPARE(logged.count(), 1);
        QVERIFY(!page.findChild<QPushButton*>(QStringLiteral("downloadLogFile_pushButton"))->isEnabled());
    }

    // What goes over the stream: 1 MiB messages, start on the first, last
    // on the one that ends the file, nothing for an empty file.
    void sentInMessagesOfOneMiB_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QList<bool>>("starts");
        QTest::addColumn<QList<bool>>("lasts");
        QTest::newRow("2.5 MiB in three") << (5 * MiB / 2) << QList<int>{MiB, MiB, MiB / 2}
                                          << QList<bool>{true, false, false} << QList<bool>{false, false, true};
        QTest::newRow("exactly 1 MiB in one") << MiB << QList<int>{MiB} << QList<bool>{true} << QList<bool>{true};
        QTest::newRow("empty file sends none") << 0 << QList<int>{} << QList<bool>{} << QList<bool>{};
    }
    void sentInMessagesOfOneMiB()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, sizes);
        QFETCH(QList<bool>, starts);
        QFETCH(QList<bool>, lasts);
        Server server;
        QVERIFY(server.Start());
        SystemUpdateWidget page(bench.link);
        connect(&page, &SystemUpdateWidget::DcCmdSignal, bench.intf.get(), &DruneIntfBase::DcCmdSlot);
        page.SetMaintenancePort(quint32(server.port));
        QSignalSpy frozen(&page, &SystemUpdateWidget::PreSystemUpdate);
        const QString path = GoodUpdate(QStringLiteral("sized-%1.duf").arg(size));
        page.findChild<QLineEdit*>(QStringLiteral("updateFile_lineEdit"))->setText(path);
        page.ShowUpdateFileInfo();
        // What is in the edit when Update is pressed goes out unchecked.
        WriteRaw(QStringLiteral("sized-%1.duf").arg(size), QByteArray(size, 'u'));
        Click(&page, "update_pushButton");

        QCOMPARE(frozen.count(), 1);
        const QList<RecordingService::Message> messages = server.service.Messages();
        QList<int> gotSizes;
        QList<bool> gotStarts;
        QList<bool> gotLasts;
        for (const RecordingService::Message& m : messages) {
            gotSizes << m.size;
            gotStarts << m.start;
            gotLasts << m.last;
        }
        QCOMPARE(gotSizes, sizes);
        QCOMPARE(gotStarts, starts);
        QCOMPARE(gotLasts, lasts);
        // The unit's reply, split at its backslash-n, after the file went.
        const QStringList lines = LogLines(page);
        const int sent = lines.indexOf(QStringLiteral("Info : Update file sent."));
        QVERIFY2(sent > 0, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines.at(sent - 1), QStringLiteral("Info : Sending update file to Drune..."));
        QCOMPARE(lines.mid(sent + 1, 2), (QStringList{QStringLiteral("Info : Installed."),
                                                      QStringLiteral("Info : Restarting the Drune software.")}));
        QVERIFY(page.isEnabled());
    }

    // A unit that drops the stream after the first message: the failure is
    // a critical line in the page's log, and the file never counts as sent.
    void failedWriteIsReportedAndNotCalledSent()
    {
        Server server;
        server.service.refuseAfterFirst = true;
        QVERIFY(server.Start());
        SystemUpdateWidget page(bench.link);
        connect(&page, &SystemUpdateWidget::DcCmdSignal, bench.intf.get(), &DruneIntfBase::DcCmdSlot);
        page.SetMaintenancePort(quint32(server.port));
        const QString path = GoodUpdate(QStringLiteral("refused.duf"));
        page.findChild<QLineEdit*>(QStringLiteral("updateFile_lineEdit"))->setText(path);
        page.ShowUpdateFileInfo();
        WriteRaw(QStringLiteral("refused.duf"), QByteArray(32 * MiB, 'r'));
        Click(&page, "update_pushButton");
        const QStringList lines = LogLines(page);
        QVERIFY2(lines.contains(QStringLiteral("Critical error : System update failed. (ERROR : 0x90070005)")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(!lines.contains(QStringLiteral("Info : Update file sent.")));
    }

    // A unit that answers the ping with another id: nothing is sent.
    void wrongPongStopsTheUpdate()
    {
        QJsonObject config = ClientFixture::Config();
        config[QStringLiteral("pongOffset")] = 1;
        Bench odd;
        QVERIFY(odd.Start(QStringLiteral("update-odd"), config));
        SystemUpdateWidget page(odd.link);
        connect(&page, &SystemUpdateWidget::DcCmdSignal, odd.intf.get(), &DruneIntfBase::DcCmdSlot);
        page.SetMaintenancePort(odd.unit->KhPort());
        page.findChild<QLineEdit*>(QStringLiteral("updateFile_lineEdit"))->setText(GoodUpdate(QStringLiteral("odd.duf")));
        page.ShowUpdateFileInfo();
        Click(&page, "update_pushButton");
        const QStringList lines = LogLines(page);
        QVERIFY2(lines.contains(QStringLiteral("Critical error : Failed to ping the Drune. (ERROR : 0x90010004)")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(!lines.contains(QStringLiteral("Info : Sending update file to Drune...")));
        QVERIFY(!QFileInfo::exists(odd.unit->StorageFolder() + QStringLiteral("/update/update.duf")));
    }

    // Against the stand-in: the user is logged out first, the unit keeps
    // the file as sent and reports its verdict in the page's log.
    void wholeUpdateOnTheStandIn()
    {
        Bench unit;
        QVERIFY(unit.Start(QStringLiteral("update-whole")));
        QVERIFY(unit.Login(AdminName, AdminPassword));
        SystemUpdateWidget page(unit.link);
        connect(&page, &SystemUpdateWidget::DcCmdSignal, unit.intf.get(), &DruneIntfBase::DcCmdSlot);
        page.SetMaintenancePort(unit.unit->KhPort());
        const QString path = GoodUpdate(QStringLiteral("whole.duf"));
        page.findChild<QLineEdit*>(QStringLiteral("updateFile_lineEdit"))->setText(path);
        page.ShowUpdateFileInfo();
        Click(&page, "update_pushButton");
        QVERIFY(!unit.link->userConnected);
        const QStringList lines = LogLines(page);
        QVERIFY2(lines.contains(QStringLiteral("Info : System update done.")), qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(ReadLocal(unit.unit->StorageFolder() + QStringLiteral("/update/update.duf")), ReadLocal(path));

        // The log saved under a name without suffix gets ".html".
        const QString target = ZarTest::ScratchDir() + QStringLiteral("/update-log");
        ModalAnswerer answerer;
        answerer.On(QStringLiteral("QFileDialog"), [&target](QWidget* w) {
            auto* dialog = static_cast<QFileDialog*>(w);
            QVERIFY(ZarTest::TypeFileName(dialog, target));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        Click(&page, "downloadLogFile_pushButton");
        const QByteArray saved = ReadLocal(target + QStringLiteral(".html"));
        QVERIFY(saved.contains("System update done."));
        QVERIFY(saved.contains("<html"));
    }

    // A damaged update file (a byte of its payload changed since it was
    // made): its description still reads, the unit refuses it with the
    // reason, which the page's log shows, and keeps nothing of it.
    void damagedUpdateOnTheStandIn()
    {
        Bench unit;
        QVERIFY(unit.Start(QStringLiteral("update-damaged")));
        QVERIFY(unit.Login(AdminName, AdminPassword));
        SystemUpdateWidget page(unit.link);
        connect(&page, &SystemUpdateWidget::DcCmdSignal, unit.intf.get(), &DruneIntfBase::DcCmdSlot);
        page.SetMaintenancePort(unit.unit->KhPort());
        const QByteArray payload = QByteArray("the new software ").repeated(2048);
        QByteArray archive =
            TestZip::Archive({TestZip::Member(QStringLiteral("index.xml"), IndexXml(SystemUpdateFile::FileId).toUtf8()),
                              TestZip::Member(QStringLiteral("payload.bin"), payload, false)});
        const int at = archive.indexOf(payload) + 100;
        archive[at] = char(archive[at] ^ 0x01);
        const QString path = WriteRaw(QStringLiteral("damaged.duf"), archive);
        page.findChild<QLineEdit*>(QStringLiteral("updateFile_lineEdit"))->setText(path);
        page.ShowUpdateFileInfo();
        QVERIFY(page.findChild<QPushButton*>(QStringLiteral("update_pushButton"))->isEnabled());
        Click(&page, "update_pushButton");
        const QStringList lines = LogLines(page);
        QVERIFY2(lines.contains(QStringLiteral(
                     "Error : System update failed: the update file is damaged (\"payload.bin\" fails its checksum).")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(!lines.contains(QStringLiteral("Info : System update done.")));
        QVERIFY(!QFileInfo::exists(unit.unit->StorageFolder() + QStringLiteral("/update/update.duf")));
    }

private:
    Bench bench;
};

ZAR_TEST(SystemUpdateFileTest)
ZAR_TEST(SystemUpdateWidgetTest)
#include "tst_systemupdate.moc"

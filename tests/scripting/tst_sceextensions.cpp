// The extensions that carry a Python API call's data through a script
// command: the plain records, and the stream writers against a stand-in
// unit on loopback, with the unit interface's own stream as the oracle.

#include "tests/unitclient/ClientFixture.h"

#include "common/ScriptCmdExtensions.h"
#include "scripting/SceStreams.h"

#include "Python.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QDir>
#include <QFile>

#include <vector>

using namespace ClientFixture;

namespace {

// The reply stream of a call, as far as an extension writes to it.
template <class W>
class RecordingWriter : public grpc::ServerWriterInterface<W>
{
public:
    void SendInitialMetadata() override {}
    bool Write(const W& message, grpc::WriteOptions) override
    {
        messages.push_back(message);
        return true;
    }
    std::vector<W> messages;
};

// What an export dialog emits while it works.
class ProgressSource : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void Progress(qint16 progress);
};

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

}  // namespace

class SceExtensionsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void captureRangeReaders_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<quint64>("value");
        QTest::newRow("first") << 0 << quint64(1024);
        QTest::newRow("last") << 2 << quint64(4096);
        QTest::newRow("just past the end") << 3 << quint64(0xFFFFFFFFFFFFFFFFull);
        QTest::newRow("far past the end") << 100 << quint64(0xFFFFFFFFFFFFFFFFull);
        QTest::newRow("negative") << -1 << quint64(0xFFFFFFFFFFFFFFFFull);
    }

    void captureRangeReaders()
    {
        QFETCH(int, index);
        QFETCH(quint64, value);
        CaptureRangeRecord record;
        record.nrOfCapturesMin = 1;
        record.nrOfCapturesMax = 64;
        record.nrOfCaptures = 8;
        record.samplesPerCaptureMin = 1024;
        record.samplesPerCaptureMax = 4096;
        record.samplesPerCaptureList = {1024, 2048, 4096};
        record.samplesPerCapture = 2048;
        record.triggerPositionMin = 0;
        record.triggerPositionMax = 2047;
        record.triggerPosition = 100;

        SceGetCaptureRange range;
        range = record;
        QCOMPARE(range.NrOfCapturesRange(), qMakePair(quint64(1), quint64(64)));
        QCOMPARE(range.NrOfCaptures(), quint64(8));
        QCOMPARE(range.SamplesPerCaptureRange(), qMakePair(quint64(1024), quint64(4096)));
        QCOMPARE(range.SamplesPerCaptureListSize(), 3);
        QCOMPARE(range.SamplesPerCapture(), quint64(2048));
        QCOMPARE(range.TriggerPositionRange(), qMakePair(quint64(0), quint64(2047)));
        QCOMPARE(range.TriggerPosition(), quint64(100));
        QCOMPARE(range.SamplesPerCaptureAt(index), value);
    }

    // A character whose bytes arrive in two pieces stays one character.
    void projectFileContentKeepsSplitCharacters()
    {
        const QByteArray text = QStringLiteral("<Cfg Name=\"Gr\u00fc\u00dfe \u20ac\"/>\n").toUtf8();
        const int euro = text.indexOf("\xe2\x82\xac");
        SceTransferProjectFile transfer;
        transfer.SetFileName(QStringLiteral("design.dpf"));
        transfer.AppendContent(text.left(euro + 1));
        transfer.AppendContent(text.mid(euro + 1, 1));
        transfer.AppendContent(text.mid(euro + 2));
        QCOMPARE(transfer.FileName(), QStringLiteral("design.dpf"));
        QCOMPARE(transfer.Content(), text);
        QCOMPARE(transfer.ContentSize(), qint64(text.size()));
        // Read again, the same bytes.
        QCOMPARE(QString::fromUtf8(transfer.Content()), QStringLiteral("<Cfg Name=\"Gr\u00fc\u00dfe \u20ac\"/>\n"));
    }

    // Every progress step of the export becomes one message; the end one
    // more, with 100 and the file.
    void exportWritesEachStepAndTheEnd()
    {
        RecordingWriter<pythonGrpc::ExportWavesReply> writer;
        SceExportWaves exportWaves(&writer);
        // The export context sees only the core class.
        SceExportWavesCore* core = &exportWaves;
        ProgressSource dialog;
        connect(&dialog, &ProgressSource::Progress, core, &SceExportWavesCore::SetProgress);
        Q_EMIT dialog.Progress(10);
        Q_EMIT dialog.Progress(55);
        Q_EMIT dialog.Progress(99);
        exportWaves.Finish(QStringLiteral("HOME/captures/cu0.csv"));

        QCOMPARE(writer.messages.size(), size_t(4));
        const int progress[] = {10, 55, 99, 100};
        for (size_t i = 0; i < writer.messages.size(); ++i) {
            QVERIFY(writer.messages[i].success().success());
            QCOMPARE(writer.messages[i].progress(), progress[i]);
        }
        QCOMPARE(writer.messages.back().filename(), std::string("HOME/captures/cu0.csv"));
    }

    void unitFileAndFolderThroughTheUnit()
    {
        QJsonObject config = ClientFixture::Config();
        config[QStringLiteral("downloadSliceBytes")] = 1000;
        auto unit = Start(QStringLiteral("sce-unit"), config);
        QVERIFY(unit);
        DruneIntf intf(false, nullptr);
        Isolate(intf.Client(), *unit, QStringLiteral("sce-unit"));
        DcCfgLink* link = AddUnit(intf);
        QVERIFY(link);
        VERIFY_OK(ConnectUser(intf, link, UserName, UserPassword));

        QByteArray content;
        for (int i = 0; i < 3500; ++i)
            content += char('a' + i % 26);
        WriteFile(unit->HomeFolder() + QStringLiteral("/files/data.bin"), content);
        WriteFile(unit->HomeFolder() + QStringLiteral("/files/note.txt"), "note");
        QDir().mkpath(unit->HomeFolder() + QStringLiteral("/files/empty"));

        // A file of 3.5 slices: one message per slice, each with the unit's
        // progress of that slice.
        RecordingWriter<pythonGrpc::GetDruneFileReply> fileWriter;
        SceGetDruneFile getFile(&fileWriter);
        VERIFY_OK(getFile.Start(&intf, QStringLiteral("HOME/files/data.bin")));
        QCOMPARE(getFile.Unit(), &intf);
        QList<quint32> oracle;
        VERIFY_OK(intf.StreamFile(QStringLiteral("HOME/files/data.bin"), nullptr,
                                  [&](void*, const char*, qint64, quint32 progress, bool) {
                                      oracle << progress;
                                      return true;
                                  }));
        QCOMPARE(oracle, (QList<quint32>{28, 57, 85, 100}));
        QCOMPARE(fileWriter.messages.size(), size_t(oracle.size()));
        QByteArray received;
        for (size_t i = 0; i < fileWriter.messages.size(); ++i) {
            QVERIFY(fileWriter.messages[i].success().success());
            QCOMPARE(quint32(fileWriter.messages[i].progress()), oracle.at(int(i)));
            // Each piece is the slice's bytes of the file, inflated.
            received += QByteArray::fromStdString(fileWriter.messages[i].data());
        }
        QCOMPARE(received, content);

        // The folder's tree, the empty sub-folder with no children.
        pythonGrpc::GetDirInfoReply dirReply;
        SceGetDirInfo dirInfo(QStringLiteral("HOME/files"), &dirReply);
        VERIFY_OK(dirInfo.Run(&intf));
        const pythonGrpc::DirInfoItem& root = dirReply.dirinfoitem();
        QCOMPARE(root.type(), pythonGrpc::DirInfoItem::Directory);
        QCOMPARE(root.dirinfoitem_size(), 3);
        QMap<QString, const pythonGrpc::DirInfoItem*> children;
        for (const pythonGrpc::DirInfoItem& child : root.dirinfoitem())
            children.insert(QString::fromStdString(child.name()), &child);
        QCOMPARE(children.keys(), (QStringList{"data.bin", "empty", "note.txt"}));
        QCOMPARE(children.value("data.bin")->type(), pythonGrpc::DirInfoItem::File);
        QCOMPARE(children.value("data.bin")->size(), qint64(3500));
        QCOMPARE(children.value("note.txt")->size(), qint64(4));
        QCOMPARE(children.value("empty")->type(), pythonGrpc::DirInfoItem::Directory);
        QCOMPARE(children.value("empty")->dirinfoitem_size(), 0);

        // A path the unit does not know: the error and an empty tree.
        pythonGrpc::GetDirInfoReply missingReply;
        SceGetDirInfo missing(QStringLiteral("HOME/nothing"), &missingReply);
        const ZarRes res = missing.Run(&intf);
        QVERIFY(res.HasError());
        QVERIFY(res.HasCode(0x80029004u));
        bool found = false;
        for (int i = 0; i < res.Count(); ++i)
            found = found || res.Entry(i).text == QStringLiteral("Path HOME/nothing not found.");
        QVERIFY(found);
        QVERIFY(!missingReply.has_dirinfoitem());
    }
};

ZAR_TEST(SceExtensionsTest)
#include "tst_sceextensions.moc"

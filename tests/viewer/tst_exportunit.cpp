#include "FileSizeLimit.h"
#include "RenameFault.h"
#include "ZarTest.h"

#include "ExportFixture.h"
#include "ScratchFiles.h"
#include "tests/unitclient/ClientFixture.h"

#include "common/RemoteFileIntf.h"
#include "common/ScriptCmd.h"
#include "common/ZarMsgBox.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "viewer/importexport/CopyRawFiles.h"
#include "viewer/importexport/ExImSdfWriter.h"
#include "viewer/importexport/ExportSdf.h"
#include "viewer/importexport/SdfExportDialog.h"
#include "viewer/model/SyrinthPersistentSettings.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTimer>
#include <QSignalSpy>

#include <zlib.h>

using namespace StandinFixture;
using namespace ClientFixture;

namespace {


QString Folder(const QString& name)
{
    const QString folder = ZarTest::ScratchDir() + QStringLiteral("/unit-export/") + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// The bytes after the first line (the VCD's $date).
QByteArray Body(const QByteArray& bytes, int format)
{
    return format == 2 ? bytes.mid(bytes.indexOf('\n') + 1) : bytes;
}

}  // namespace

// The unit writes exports of databases in its storage with the same writers
// as a local export: the file it sends equals the local one.
class UnitExportTest : public QObject
{
    Q_OBJECT
    UnitBench bench;
    QString local;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(bench.Start(QStringLiteral("unit-export"), false));
        local = ExportFixture::TenSamples(QStringLiteral("unit-export"));
        QVERIFY(!local.isEmpty());
        QDir().mkpath(bench.unit->HomeFolder() + QStringLiteral("/cap"));
        QVERIFY(QFile::copy(local, bench.unit->HomeFolder() + QStringLiteral("/cap/c.sdf")));
    }
    void cleanup() { ZarMsgBox::setGuiEnabled(true); }

    void sameAsLocal_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("radix");
        QTest::newRow("CSV") << 0 << 2;
        QTest::newRow("CSV transitions") << 1 << 0;
        QTest::newRow("VCD") << 2 << 1;
    }
    void sameAsLocal()
    {
        QFETCH(int, format);
        QFETCH(int, radix);
        const QList<SampleRange> ranges = {{0, 4}, {6, 9}};

        SdfIntf localSdf;
        QCOMPARE(localSdf.Open(new SdfFileLocal(local)), 0);
        ExImSdfWriter writer(&localSdf);
        writer.SetOutput(format, Folder(QStringLiteral("local-%1").arg(format)), QStringLiteral("export"), radix);
        QVector<const SdfSignal*> all;
        for (const SdfSignal* s : localSdf.Signals())
            all.append(s);
        writer.SetSignals(all);
        const std::atomic<bool> abort{false};
        QCOMPARE(writer.Run(ranges, abort), 0);

        // The database read on the unit, through the unit's file operations.
        SdfIntf remoteSdf;
        QCOMPARE(remoteSdf.Open(new SdfFileRemote(QStringLiteral("HOME/cap/c.sdf"), bench.intf.get())), 0);
        ExportSdfRemote task(bench.intf.get());
        QSignalSpy progress(&task, &ExportSdf::Progress);
        task.SetSdfIntf(&remoteSdf);
        task.SetRangeType(3);
        task.SetFileFormat(format);
        task.SetRadix(radix);
        const QString folder = Folder(QStringLiteral("remote-%1").arg(format));
        task.SetOutputFolder(folder);
        task.SetFileName(QStringLiteral("export"));
        QCOMPARE(task.SetRanges(ranges), 0);
        bool aborted = true;
        QCOMPARE(task.Run(&aborted), 0);
        QVERIFY(!aborted);
        const QString suffix = format == 2 ? QStringLiteral(".vcd") : QStringLiteral(".csv");
        const QByteArray fromUnit = ReadFile(folder + QStringLiteral("/export") + suffix);
        QCOMPARE(Body(fromUnit, format), Body(ReadFile(writer.FilePath()), format));
        // The unit writes the capture's time base too (100 MHz).
        if (format == 2)
            QVERIFY(fromUnit.contains("\n$timescale 10ns $end\n"));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toReal(), 100.0);
        QVERIFY(!QFile::exists(bench.unit->HomeFolder() + QStringLiteral("/cap/c") + suffix));
    }

    // A range of captures: the dialog turns capture numbers into their
    // samples (capture 2 of two captures of five samples is 5-9), and the
    // unit takes them as the whole captures they are.
    void captureRangeAsTheDialogSendsIt()
    {
        const QString twoCaptures = ZarTest::ScratchDir() + QStringLiteral("/export-sdf/two-captures.sdf");
        QFile::remove(twoCaptures);
        QByteArray samples;
        for (int t = 0; t < 10; ++t)
            samples.append(char(t & 1));
        SdfFileInfo info = ExportFixture::CaptureInfo();
        info.nrOfCaptures = 2;
        QCOMPARE(SdfProducerTestUtil::EncodeSamples(twoCaptures, {{1, 1, "a", 1, 0}}, 1, samples, info), 0);
        const QString onUnit = bench.unit->HomeFolder() + QStringLiteral("/cap/two.sdf");
        QFile::remove(onUnit);
        QVERIFY(QFile::copy(twoCaptures, onUnit));

        SdfIntf remoteSdf;
        QCOMPARE(remoteSdf.Open(new SdfFileRemote(QStringLiteral("HOME/cap/two.sdf"), bench.intf.get())), 0);
        SampleRangeList ranges;
        ranges.scale = qint64(remoteSdf.SamplesPerCapture());
        ranges.Parse(QStringLiteral("2"));
        QCOMPARE(ranges, (QList<SampleRange>{{5, 9}}));
        ExportSdfRemote task(bench.intf.get());
        task.SetSdfIntf(&remoteSdf);
        task.SetRangeType(2);
        task.SetFileFormat(0);
        task.SetRadix(0);
        const QString folder = Folder(QStringLiteral("captures"));
        task.SetOutputFolder(folder);
        task.SetFileName(QStringLiteral("export"));
        QCOMPARE(task.SetRanges(ranges), 0);
        bool aborted = true;
        QCOMPARE(task.Run(&aborted), 0);
        QVERIFY(!aborted);
        QCOMPARE(ReadFile(folder + QStringLiteral("/export.csv")),
                 QByteArray("# Sample Nr,a\n# -,1\n# -,bin\n\n0,1\n1,0\n2,1\n3,0\n4,1\n"));
    }

    // Chosen signals go to the unit by id.
    void chosenSignalsById()
    {
        UnitExportIntf::SdfExportChoice choice;
        choice.rangeType = 3;
        choice.ranges = QStringLiteral("6-9");
        choice.signalSelection = 2;
        choice.signalIds = {2};
        choice.format = 1;
        choice.radix = 1;
        const QString target = Folder(QStringLiteral("ids")) + QStringLiteral("/nib.csv");
        bool aborted = true;
        const ZarRes res =
            bench.intf->ExportSdfOnUnit(QStringLiteral("HOME/cap/c.sdf"), target, choice, nullptr, &aborted);
        QVERIFY(!res.HasError());
        QCOMPARE(ReadFile(target), QByteArray("# Sample Nr,nib\n# -,4\n# -,hex\n\n0,03\n1,09\n"));
    }

    // A range beyond the file fails on the unit; the task reports a code
    // and logs the unit's message.
    void refusedOnUnit()
    {
        SdfIntf remoteSdf;
        QCOMPARE(remoteSdf.Open(new SdfFileRemote(QStringLiteral("HOME/cap/c.sdf"), bench.intf.get())), 0);
        ExportSdfRemote task(bench.intf.get());
        QSignalSpy log(&task, &Export::Log);
        task.SetSdfIntf(&remoteSdf);
        task.SetRangeType(3);
        task.SetOutputFolder(Folder(QStringLiteral("refused")));
        // Checked here first in real use; sent as it stands to see the unit refuse.
        ZarMsgBox::setGuiEnabled(false);
        QCOMPARE(task.SetRanges({{5, 20}}), -2);
        bool aborted = true;
        const int result = task.Run(&aborted);
        QVERIFY(result != 0);
        QCOMPARE(log.count(), 1);
        QCOMPARE(log.at(0).at(1).value<ZarLog::MessageType>(), ZarLog::Error);
        QVERIFY(!QFile::exists(Folder(QStringLiteral("refused")) + QStringLiteral("/export.csv")));
    }
};

// The raw capture files beside a database on the unit come over the file
// stream, slice by slice, and are inflated into the output folder.
class RawFileCopyTest : public QObject
{
    Q_OBJECT
    UnitBench bench;

    static QByteArray Pattern(int size, char seed)
    {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char(seed + (i * 7) % 251);
        return bytes;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(bench.Start(QStringLiteral("raw-copy"), false)); }
    void cleanup() { ZarMsgBox::setGuiEnabled(true); }

    void namesBesideTheDatabase()
    {
        QCOMPARE(CopyRawFiles::RawFileNames(QStringLiteral("/data/run1/cap.sdf")),
                 QStringList({"/data/run1/cap.rawd", "/data/run1/cap.rawi", "/data/run1/cap.rawt"}));
        QCOMPARE(CopyRawFiles::RawFileNames(QStringLiteral("HOME/a.b.sdf")).first(), QStringLiteral("HOME/a.b.rawd"));
    }

    void copiesTheThreeFiles()
    {
        const QString home = bench.unit->HomeFolder() + QStringLiteral("/run1");
        QDir().mkpath(home);
        const QByteArray rawd = Pattern(3 * 1024 * 1024 + 17, 1);
        const QByteArray rawi = Pattern(1000, 2);
        const QByteArray rawt = Pattern(10, 3);
        QVERIFY(WriteFile(home + QStringLiteral("/a.b.rawd"), rawd));
        QVERIFY(WriteFile(home + QStringLiteral("/a.b.rawi"), rawi));
        QVERIFY(WriteFile(home + QStringLiteral("/a.b.rawt"), rawt));
        const QString out = Folder(QStringLiteral("raw"));
        CopyRawFiles copy(bench.intf.get());
        QSignalSpy progress(&copy, &CopyRawFiles::Progress);
        copy.SetPaths(QStringLiteral("HOME/run1/a.b.sdf"), out);
        bool aborted = true;
        QCOMPARE(copy.Run(&aborted), 0);
        QVERIFY(!aborted);
        QCOMPARE(ReadFile(out + QStringLiteral("/a.b.rawd")), rawd);
        QCOMPARE(ReadFile(out + QStringLiteral("/a.b.rawi")), rawi);
        QCOMPARE(ReadFile(out + QStringLiteral("/a.b.rawt")), rawt);
        QVERIFY(!progress.isEmpty());
    }

    // A file missing on the unit fails the copy: "Export Error", and the
    // files copied before it are removed.
    void missingFileRemovesTheOthers()
    {
        const QString home = bench.unit->HomeFolder() + QStringLiteral("/run2");
        QDir().mkpath(home);
        QVERIFY(WriteFile(home + QStringLiteral("/cap.rawd"), Pattern(100, 4)));
        QVERIFY(WriteFile(home + QStringLiteral("/cap.rawi"), Pattern(100, 5)));
        const QString out = Folder(QStringLiteral("raw-missing"));
        ZarMsgBox::setGuiEnabled(false);
        QSignalSpy channel(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        CopyRawFiles copy(bench.intf.get());
        copy.SetPaths(QStringLiteral("HOME/run2/cap.sdf"), out);
        bool aborted = true;
        QCOMPARE(copy.Run(&aborted), -1);
        QVERIFY(!aborted);
        QCOMPARE(channel.count(), 1);
        QVERIFY(channel.at(0).at(0).toString().contains(QStringLiteral("Failed to stream file.")));
        QVERIFY(QDir(out).entryList(QDir::Files).isEmpty());
    }

    // Raw files from the export dialog that cannot be copied: when the
    // error box comes, the progress window is put away for good (hidden and
    // finished, so its timer does not bring it back over the box).
    void failedDialogExportPutsTheProgressAway()
    {
        const QString home = bench.unit->HomeFolder() + QStringLiteral("/run3");
        QDir().mkpath(home);
        const QString local = ExportFixture::TenSamples(QStringLiteral("raw-dialog"));
        QVERIFY(QFile::copy(local, home + QStringLiteral("/cap.sdf")));
        SdfIntf remoteSdf;
        QCOMPARE(remoteSdf.Open(new SdfFileRemote(QStringLiteral("HOME/run3/cap.sdf"), bench.intf.get())), 0);
        SyrinthPersistentSettings settings(FreshPath(QStringLiteral("raw-dialog-%1.ini")));
        SdfExportDialog dialog(nullptr, &settings);
        dialog.SetSdfIntf(&remoteSdf);
        QVERIFY(dialog.SetFormat(SdfExportDialog::RawFiles));
        QVERIFY(dialog.SetOutputFolder(Folder(QStringLiteral("raw-dialog"))));
        ZarMsgBox::setGuiEnabled(true);
        QString boxText;
        QStringList progressLeft;
        QTimer watch;
        watch.setInterval(5);
        connect(&watch, &QTimer::timeout, &dialog, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            watch.stop();
            boxText = box->text();
            for (SdfExportProgressDialog* progress : dialog.findChildren<SdfExportProgressDialog*>()) {
                const auto* bar = progress->findChild<QProgressBar*>(QStringLiteral("progressBar"));
                if (progress->isVisible() || bar->value() != 100)
                    progressLeft << QStringLiteral("visible %1 at %2").arg(progress->isVisible()).arg(bar->value());
            }
            box->done(QMessageBox::Ok);
        });
        watch.start();
        dialog.on_export_pushButton_clicked();
        QVERIFY(ZarTest::WaitFor([&] { return !boxText.isEmpty(); }));
        QVERIFY2(boxText.contains(QStringLiteral("Failed to stream file.")), qPrintable(boxText));
        QVERIFY2(progressLeft.isEmpty(), qPrintable(progressLeft.join(QLatin1Char(' '))));
    }

    void unwritableDestination()
    {
        ZarMsgBox::setGuiEnabled(false);
        QSignalSpy channel(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        CopyRawFiles copy(bench.intf.get());
        const QString out = ZarTest::ScratchDir() + QStringLiteral("/no/such/folder");
        copy.SetPaths(QStringLiteral("HOME/run1/a.b.sdf"), out);
        bool aborted = true;
        QCOMPARE(copy.Run(&aborted), -1);
        QCOMPARE(channel.count(), 1);
        QCOMPARE(channel.at(0).at(0).toString(),
                 QStringLiteral("Failed to open destination file '%1/a.b.rawd'.\nNo such file or directory").arg(out));
    }

    // A copy that cannot be written whole (here: a file size limit of
    // 1 MiB, which one new file passes) says why, and the raw files of the
    // copy before it stay byte for byte, with nothing beside them; also
    // when the file that fails comes last, after two were written whole. A
    // later copy that fits replaces all three. Driven as a script drives
    // the export dialog.
    void aFullDiskKeepsTheEarlierFiles_data()
    {
        QTest::addColumn<int>("tooLarge");  // which of .rawd, .rawi, .rawt the disk refuses
        QTest::newRow("the data file comes first") << 0;
        QTest::newRow("the trigger file comes last") << 2;
    }
    void aFullDiskKeepsTheEarlierFiles()
    {
        QFETCH(int, tooLarge);
        const QString name = QStringLiteral("raw-full-%1").arg(tooLarge);
        const QString home = bench.unit->HomeFolder() + QLatin1Char('/') + name;
        QDir().mkpath(home);
        QFile::remove(home + QStringLiteral("/cap.sdf"));
        QVERIFY(QFile::copy(ExportFixture::TenSamples(name), home + QStringLiteral("/cap.sdf")));
        const QList<QByteArray> earlier{Pattern(5000, 1), Pattern(300, 2), Pattern(40, 3)};
        QList<QByteArray> later{Pattern(6000, 4), Pattern(310, 5), Pattern(50, 6)};
        later[tooLarge] = Pattern(3 * 1024 * 1024, 7);
        QVERIFY(PutOnUnit(home + QStringLiteral("/cap"), earlier));

        const QString out = Folder(name);
        ScriptedRawExport script(bench.intf.get(), name, out);
        QVERIFY(script.Ready());
        ZarMsgBox::setGuiEnabled(false);
        QSignalSpy boxes(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        QCOMPARE(script.Export(), qMakePair(0, QStringLiteral("Done.")));
        QCOMPARE(Copied(out), earlier);

        QVERIFY(PutOnUnit(home + QStringLiteral("/cap"), later));
        QPair<int, QString> answer;
        {
            ZarTest::FileSizeLimit limit(1024 * 1024);
            answer = script.Export();
        }
        const QString refused = out + QLatin1Char('/') + Names().at(tooLarge);
        const QString why = QStringLiteral("Failed to write destination file '%1'.\nFile too large").arg(refused);
        QCOMPARE(answer.first, -1);
        QCOMPARE(answer.second,
                 QStringLiteral("Failed to copy the raw files of HOME/%1/cap.sdf.\n%2").arg(name, why));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.at(0).at(0).toString(), why);
        QCOMPARE(Copied(out), earlier);
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), Names());

        QCOMPARE(script.Export(), qMakePair(0, QStringLiteral("Done.")));
        QCOMPARE(Copied(out), later);
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), Names());
    }

    // A copy whose files were all written whole but one of them could not
    // be renamed into its place (nor its earlier file moved aside): the raw
    // files of the copy before it stay byte for byte, also those already
    // replaced by then, with nothing beside them, and the box says which
    // file failed and why. Where an earlier file cannot even be put back, it
    // is kept under the name the box gives. Driven as a script drives the
    // export dialog.
    void aRefusedRenameKeepsTheEarlierFiles_data()
    {
        QTest::addColumn<QString>("file");  // whose rename is refused
        QTest::addColumn<int>("match");     // ZarTest::RenameFault::Match
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("earlier");  // an earlier copy is there
        QTest::addColumn<QString>("text");  // of the box; %1 the folder
        const int newName = ZarTest::RenameFault::NewName;
        const int oldName = ZarTest::RenameFault::OldName;
        const QString notWritten = QStringLiteral("Failed to write destination file '%1/%2'.\nInput/output error");
        QTest::newRow("the data file, the first to go in place")
            << "cap.rawd" << newName << 1 << true << notWritten.arg("%1", "cap.rawd");
        QTest::newRow("the trigger file, after the data file went in place")
            << "cap.rawt" << newName << 1 << true << notWritten.arg("%1", "cap.rawt");
        QTest::newRow("the info file, the last") << "cap.rawi" << newName << 1 << true
                                                 << notWritten.arg("%1", "cap.rawi");
        QTest::newRow("the earlier trigger file, moved aside")
            << "cap.rawt" << oldName << 1 << true << "'%1/cap.rawt' could not be moved aside: Input/output error";
        QTest::newRow("the earlier info file, moved aside first")
            << "cap.rawi" << oldName << 1 << true << "'%1/cap.rawi' could not be moved aside: Input/output error";
        QTest::newRow("the info file, where no copy was before")
            << "cap.rawi" << newName << 1 << false << notWritten.arg("%1", "cap.rawi");
        QTest::newRow("the trigger file, whose earlier file cannot come back")
            << "cap.rawt" << newName << 2 << true
            << notWritten.arg("%1", "cap.rawt") + "\nThe earlier '%1/cap.rawt' is kept as '%1/cap.rawt.old-";
    }
    void aRefusedRenameKeepsTheEarlierFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, match);
        QFETCH(int, times);
        QFETCH(bool, earlier);
        QFETCH(QString, text);
        static int serial = 0;
        const QString name = QStringLiteral("raw-rename-%1").arg(++serial);
        const QString home = bench.unit->HomeFolder() + QLatin1Char('/') + name;
        QDir().mkpath(home);
        QVERIFY(QFile::copy(ExportFixture::TenSamples(name), home + QStringLiteral("/cap.sdf")));
        const QList<QByteArray> first{Pattern(5000, 1), Pattern(300, 2), Pattern(40, 3)};
        const QList<QByteArray> later{Pattern(6000, 4), Pattern(310, 5), Pattern(50, 6)};

        const QString out = Folder(name);
        ScriptedRawExport script(bench.intf.get(), name, out);
        QVERIFY(script.Ready());
        ZarMsgBox::setGuiEnabled(false);
        QSignalSpy boxes(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        if (earlier) {
            QVERIFY(PutOnUnit(home + QStringLiteral("/cap"), first));
            QCOMPARE(script.Export(), qMakePair(0, QStringLiteral("Done.")));
            QCOMPARE(Copied(out), first);
        }

        QVERIFY(PutOnUnit(home + QStringLiteral("/cap"), later));
        QPair<int, QString> answer;
        {
            ZarTest::RenameFault fault(out + QLatin1Char('/') + file, ZarTest::RenameFault::Match(match), times);
            answer = script.Export();
            QCOMPARE(fault.Refused(), times);
        }
        const QString why = text.arg(out);
        QCOMPARE(answer.first, -1);
        QVERIFY2(answer.second.startsWith(
                     QStringLiteral("Failed to copy the raw files of HOME/%1/cap.sdf.\n%2").arg(name, why)),
                 qPrintable(answer.second));
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.at(0).at(0).toString().startsWith(why), qPrintable(boxes.at(0).at(0).toString()));
        QStringList left = QDir(out).entryList(QDir::Files | QDir::Hidden);
        if (times > 1) {
            // The earlier trigger file waits under the name the box gives.
            const QString keptAs = boxes.at(0).at(0).toString().section(QStringLiteral(" is kept as '"), 1).chopped(2);
            QCOMPARE(ReadFile(keptAs), first.at(2));
            QCOMPARE(left, (QStringList{"cap.rawd", "cap.rawi", QFileInfo(keptAs).fileName()}));
            QCOMPARE(ReadFile(out + QStringLiteral("/cap.rawd")), first.at(0));
            QCOMPARE(ReadFile(out + QStringLiteral("/cap.rawi")), first.at(1));
            return;
        }
        if (earlier) {
            QCOMPARE(Copied(out), first);
            QCOMPARE(left, Names());
        } else {
            QCOMPARE(left, QStringList());
        }

        // A later copy that meets no refusal replaces all three.
        QCOMPARE(script.Export(), qMakePair(0, QStringLiteral("Done.")));
        QCOMPARE(Copied(out), later);
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), Names());
    }

    // A copy aborted in the middle of a file (the unit has sent part of it,
    // and the files before it whole): the raw files of the copy before it
    // stay byte for byte, nothing is left beside them, and no error box
    // comes. In the first file the user aborts with the progress window's
    // button; that window is gone once a file reached 100 %, so a later
    // file is aborted through the dialog's Abort, as a script's abort is.
    void anAbortKeepsTheEarlierFiles_data()
    {
        QTest::addColumn<int>("heldIn");  // the file (.rawd, .rawi, .rawt) whose stream is held
        QTest::addColumn<bool>("byWindow");
        QTest::newRow("in the data file, by the progress window") << 0 << true;
        QTest::newRow("in the trigger file, the last, by the dialog") << 2 << false;
    }
    void anAbortKeepsTheEarlierFiles()
    {
        QFETCH(int, heldIn);
        QFETCH(bool, byWindow);
        const QString name = QStringLiteral("raw-abort-%1").arg(heldIn);
        const QString home = bench.unit->HomeFolder() + QLatin1Char('/') + name;
        QDir().mkpath(home);
        QFile::remove(home + QStringLiteral("/cap.sdf"));
        QVERIFY(QFile::copy(ExportFixture::TenSamples(name), home + QStringLiteral("/cap.sdf")));
        const QList<QByteArray> earlier{Pattern(5000, 1), Pattern(300, 2), Pattern(40, 3)};
        QVERIFY(PutOnUnit(home + QStringLiteral("/cap"), earlier));

        HoldingUnit unit(bench.intf.get());
        SdfIntf remoteSdf;
        QCOMPARE(remoteSdf.Open(new SdfFileRemote(QStringLiteral("HOME/%1/cap.sdf").arg(name), &unit)), 0);
        SyrinthPersistentSettings settings(FreshPath(QStringLiteral("raw-abort-%1.ini")));
        SdfExportDialog dialog(nullptr, &settings);
        dialog.SetSdfIntf(&remoteSdf);
        QVERIFY(dialog.SetFormat(SdfExportDialog::RawFiles));
        const QString out = Folder(name);
        QVERIFY(dialog.SetOutputFolder(out));
        ZarMsgBox::setGuiEnabled(false);
        QSignalSpy quietBoxes(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        dialog.on_export_pushButton_clicked();
        QCOMPARE(quietBoxes.count(), 0);
        QCOMPARE(Copied(out), earlier);

        // The held file spans three slices of the unit's stream.
        QList<QByteArray> later{Pattern(6000, 4), Pattern(310, 5), Pattern(50, 6)};
        later[heldIn] = Pattern(3 * 1024 * 1024, 7);
        QVERIFY(PutOnUnit(home + QStringLiteral("/cap"), later));
        unit.streams = 0;
        unit.holdIn = heldIn;
        ZarMsgBox::setGuiEnabled(true);
        // Any message box is taken down and kept.
        QStringList boxTexts;
        bool aborted = false;
        QTimer user;
        user.setInterval(5);
        connect(&user, &QTimer::timeout, &dialog, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxTexts << box->text();
                box->done(QMessageBox::Ok);
                return;
            }
            if (aborted || !unit.holding.load())
                return;
            if (!byWindow) {
                dialog.Abort();
                aborted = true;
                return;
            }
            for (SdfExportProgressDialog* progress : dialog.findChildren<SdfExportProgressDialog*>()) {
                if (progress->isVisible()) {
                    QTest::mouseClick(progress->findChild<QPushButton*>(QStringLiteral("abort_pushButton")),
                                      Qt::LeftButton);
                    aborted = true;
                }
            }
        });
        user.start();
        dialog.on_export_pushButton_clicked();
        user.stop();
        QVERIFY(aborted);
        QCOMPARE(unit.streams.load(), heldIn + 1);
        QVERIFY2(boxTexts.isEmpty(), qPrintable(boxTexts.join(QLatin1Char('\n'))));
        QCOMPARE(Copied(out), earlier);
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), Names());
    }

private:
    static QStringList Names() { return {"cap.rawd", "cap.rawi", "cap.rawt"}; }

    // The export dialog on the unit's database HOME/<name>/cap.sdf, set as
    // a script sets it to copy the raw files into a folder; Export runs the
    // script's export.
    class ScriptedRawExport
    {
    public:
        ScriptedRawExport(DruneIntf* unit, const QString& name, const QString& out)
            : settings(FreshPath(QStringLiteral("raw-script-%1.ini"))), dialog(nullptr, &settings)
        {
            opened = remoteSdf.Open(new SdfFileRemote(QStringLiteral("HOME/%1/cap.sdf").arg(name), unit)) == 0;
            dialog.SetSdfIntf(&remoteSdf);
            set = Run(QStringLiteral("set_property"), QStringLiteral("file_format"), QStringLiteral("raw")).first == 0 &&
                  Run(QStringLiteral("set_property"), QStringLiteral("output_folder"), out).first == 0;
        }
        bool Ready() const { return opened && set; }
        // The reply's code and message.
        QPair<int, QString> Export() { return Run(QStringLiteral("execute"), QStringLiteral("export")); }

    private:
        QPair<int, QString> Run(const QString& verb, const QString& command, const QString& args = QString())
        {
            ScriptCmd cmd(verb, QStringLiteral("export_waves.") + command, args);
            ScriptCmdReply reply;
            dialog.ScriptContext()->Handle(cmd, reply);
            return qMakePair(reply.code(), reply.message());
        }

        SdfIntf remoteSdf;
        SyrinthPersistentSettings settings;
        SdfExportDialog dialog;
        bool opened = false;
        bool set = false;
    };

    // stem.rawd, stem.rawi and stem.rawt on the unit.
    static bool PutOnUnit(const QString& stem, const QList<QByteArray>& files)
    {
        return WriteFile(stem + QStringLiteral(".rawd"), files.at(0)) &&
               WriteFile(stem + QStringLiteral(".rawi"), files.at(1)) &&
               WriteFile(stem + QStringLiteral(".rawt"), files.at(2));
    }

    // The three copies in the folder, in the order of Names().
    static QList<QByteArray> Copied(const QString& folder)
    {
        QList<QByteArray> files;
        for (const QString& name : Names())
            files << ReadFile(folder + QLatin1Char('/') + name);
        return files;
    }

    // The unit's own interface, except that the stream of file holdIn
    // (counted from 0) stops after its first slice until it is aborted, as
    // a long file's would.
    class HoldingUnit : public RemoteFileIntf, public UnitExportIntf
    {
    public:
        explicit HoldingUnit(DruneIntf* unit) : unit(unit) {}

        int holdIn = -1;
        std::atomic<int> streams{0};
        std::atomic<bool> holding{false};

        ZarRes StreamUnitFile(const QString& path, const SliceHandler& handler) override
        {
            const bool hold = streams++ == holdIn;
            bool first = true;
            return unit->StreamUnitFile(path, [&](const char* data, qint64 count, quint32 progress) {
                handler(data, count, progress);
                if (hold && first) {
                    first = false;
                    holding = true;
                    aborted.tryAcquire(1, 20000);
                    holding = false;
                }
            });
        }
        ZarRes AbortUnitFileStream() override
        {
            aborted.release();
            return unit->AbortUnitFileStream();
        }
        ZarRes ExportSdfOnUnit(const QString& sdfPath, const QString& targetPath, const SdfExportChoice& choice,
                               const ProgressHandler& progress, bool* wasAborted) override
        {
            return unit->ExportSdfOnUnit(sdfPath, targetPath, choice, progress, wasAborted);
        }
        ZarRes AbortSdfExportOnUnit() override { return unit->AbortSdfExportOnUnit(); }

        ZarRes Open(const QString& fileName, quint32 openMode, qint32& handle) override
        {
            return unit->Open(fileName, openMode, handle);
        }
        ZarRes Close(qint32 handle) override { return unit->Close(handle); }
        ZarRes IsOpen(qint32 handle, bool& isOpen) override { return unit->IsOpen(handle, isOpen); }
        ZarRes Size(const QString& fileName, qint64& size) override { return unit->Size(fileName, size); }
        ZarRes Exists(const QString& fileName, bool& exists) override { return unit->Exists(fileName, exists); }
        ZarRes Remove(const QString& fileName) override { return unit->Remove(fileName); }
        ZarRes Read(qint32 handle, char* destination, qint64& count) override
        {
            return unit->Read(handle, destination, count);
        }
        ZarRes Write(qint32 handle, const char* data, qint64& count) override
        {
            return unit->Write(handle, data, count);
        }
        ZarRes Map(qint32 handle, qint64 offset, qint64 size, void* destination) override
        {
            return unit->Map(handle, offset, size, destination);
        }
        ZarRes ReadChunks(qint32 handle, const RemoteFileChunkList& chunks) override
        {
            return unit->ReadChunks(handle, chunks);
        }

    private:
        DruneIntf* unit;
        QSemaphore aborted;
    };
};

// A unit of our own that sends given slices: the copy inflates each slice
// and fails on a damaged one.
class SliceUnit : public UnitExportIntf
{
public:
    QList<QByteArray> slices;
    // Streams end only once aborted, as a long file would.
    bool untilAborted = false;
    std::atomic<int> aborts{0};
    QSemaphore aborted;
    ZarRes StreamUnitFile(const QString&, const SliceHandler& handler) override
    {
        for (const QByteArray& slice : qAsConst(slices))
            handler(slice.constData(), slice.size(), 100);
        if (untilAborted && aborted.tryAcquire(1, 10000))
            aborted.release();
        return ZarRes();
    }
    ZarRes AbortUnitFileStream() override
    {
        ++aborts;
        aborted.release();
        return ZarRes();
    }
    ZarRes ExportSdfOnUnit(const QString&, const QString&, const SdfExportChoice&, const ProgressHandler&,
                           bool*) override
    {
        return ZarRes();
    }
    ZarRes AbortSdfExportOnUnit() override { return ZarRes(); }
};

class RawSliceTest : public QObject
{
    Q_OBJECT
    // Ten bytes of zlib stream that inflate to 25 zero bytes.
    const QByteArray tenToTwentyFive = QByteArray::fromHex("789c63c0050000190001");

private Q_SLOTS:
    void cleanup() { ZarMsgBox::setGuiEnabled(true); }

    void slicesInflateAndAppend()
    {
        SliceUnit unit;
        unit.slices = {tenToTwentyFive, tenToTwentyFive};
        const QString out = Folder(QStringLiteral("slices"));
        CopyRawFiles copy(&unit);
        copy.SetPaths(QStringLiteral("HOME/x.sdf"), out);
        QCOMPARE(copy.Run(nullptr), 0);
        QCOMPARE(ReadFile(out + QStringLiteral("/x.rawd")), QByteArray(50, '\0'));
        QCOMPARE(ReadFile(out + QStringLiteral("/x.rawt")), QByteArray(50, '\0'));
    }

    // A truncated slice is no short success: the copy fails, the stream is
    // aborted and nothing stays behind.
    void truncatedSliceFails()
    {
        SliceUnit unit;
        unit.slices = {tenToTwentyFive, tenToTwentyFive.left(6)};
        const QString out = Folder(QStringLiteral("truncated"));
        ZarMsgBox::setGuiEnabled(false);
        QSignalSpy channel(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel);
        CopyRawFiles copy(&unit);
        copy.SetPaths(QStringLiteral("HOME/x.sdf"), out);
        QCOMPARE(copy.Run(nullptr), -1);
        QCOMPARE(unit.aborts.load(), 1);
        QCOMPARE(channel.count(), 1);
        QVERIFY(channel.at(0).at(0).toString().contains(QStringLiteral("buffer error")));
        QVERIFY(QDir(out).entryList(QDir::Files).isEmpty());
    }

    void abortRemovesTheFiles()
    {
        SliceUnit unit;
        unit.slices = {tenToTwentyFive};
        unit.untilAborted = true;
        const QString out = Folder(QStringLiteral("aborted"));
        CopyRawFiles copy(&unit);
        connect(&copy, &CopyRawFiles::Progress, &copy, &CopyRawFiles::Abort);
        copy.SetPaths(QStringLiteral("HOME/x.sdf"), out);
        bool aborted = false;
        QCOMPARE(copy.Run(&aborted), 0);
        QVERIFY(aborted);
        QVERIFY(unit.aborts.load() >= 1);
        QVERIFY(QDir(out).entryList(QDir::Files).isEmpty());
    }
};

ZAR_TEST(UnitExportTest)
ZAR_TEST(RawSliceTest)
ZAR_TEST(RawFileCopyTest)
#include "tst_exportunit.moc"

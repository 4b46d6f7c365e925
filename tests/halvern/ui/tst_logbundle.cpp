// The log bundle as the user saves it: the archive's layout and status
// file, a stand-in unit process on loopback whose log folder is fetched,
// names that cannot be file names, the dialog's proposed file name, and a
// Cancel while a collection runs.

#include "ZarTest.h"

#include "halvern/HSession.h"
#include "halvern/HalvernCfg.h"
#include "halvern/HalvernSettings.h"
#include "halvern/ui/HSaveLogFiles.h"
#include "halvern/ui/HSaveLogFilesDialog.h"
#include "standins/unit/DruneStandinProcess.h"

#include "common/ZarMsgBox.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QtGui/private/qzipreader_p.h>

namespace {

QStringList ArchiveNames(const QString& path)
{
    QZipReader zip(path);
    QStringList names;
    for (const QZipReader::FileInfo& info : zip.fileInfoList())
        names << info.filePath;
    names.sort();
    return names;
}

QByteArray ArchiveFile(const QString& path, const QString& name)
{
    QZipReader zip(path);
    return zip.fileData(name);
}

// A selected unit of the project at the stand-in's address.
HDrune* AddSelectedUnit(HalvernCfg& project, const QString& name)
{
    auto* unit = new HDrune(true);
    unit->SetName(name);
    unit->SetAddress(QHostAddress::LocalHost);
    project.Drunes().All().append(unit);
    project.Drunes().Selected().append(unit);
    return unit;
}

HIp* AddIp(HDrune* unit, const QString& name, const QString& projectFile)
{
    auto* ip = new HIp(true);
    ip->SetName(name);
    ip->SetProjectFile(projectFile);
    unit->Ips().Append(ip);
    return ip;
}

}  // namespace

class LogBundleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyCollectionSaysNoErrors()
    {
        HalvernCfg project;
        std::atomic<bool> abort{false};
        HSaveLogFiles collector(&project, nullptr, &abort);
        const QString path = ZarTest::ScratchDir() + QStringLiteral("/empty.zip");
        QVERIFY(collector.Run(path, false).IsEmpty());
        QCOMPARE(ArchiveNames(path), QStringList({"local", "local/system.txt", "status.txt"}));
        QCOMPARE(ArchiveFile(path, "status.txt"), QByteArray("No errors.\n"));
        QVERIFY(ArchiveFile(path, "local/system.txt").startsWith("OS Name :"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
    }

    void unitFilesAndRefusedNames()
    {
        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Drune, QStringLiteral("secret")));
        DruneStandinProcess unit(ZarTest::ScratchDir() + QStringLiteral("/unit"));
        unit.config[QStringLiteral("users")] = QJsonArray{DruneStandinProcess::User("admin", "secret", 1)};
        QVERIFY(unit.Start());
        QVERIFY(ZarTest::WaitFor([&] { return QFile::exists(unit.LogFile()); }));

        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/project");
        QDir().mkpath(folder);
        HalvernCfg project;
        project.SetMode(HalvernCfg::Drune);
        project.SetFileName(folder + QStringLiteral("/run.hvn"));
        QVERIFY(project.Save().IsEmpty());
        HDrune* good = AddSelectedUnit(project, QStringLiteral("u"));
        AddIp(good, QStringLiteral("ip1"), folder + QStringLiteral("/missing.dpf"));
        AddIp(good, QStringLiteral("a/b"), QString());
        // A unit whose name would leave the bundle's folder is skipped
        // before any connection.
        AddSelectedUnit(project, QStringLiteral(".."));
        project.Drunes().Selected().move(1, 0);

        std::atomic<bool> abort{false};
        HSaveLogFiles collector(&project, nullptr, &abort);
        collector.SetUnitPort(unit.DmtPort());
        const QString path = ZarTest::ScratchDir() + QStringLiteral("/bundle.zip");
        ZarRes res = collector.Run(path, false);
        const QStringList names = ArchiveNames(path);
        QVERIFY2(names.contains(QStringLiteral("u/log/DruneStandin.log")), qPrintable(names.join(' ')));
        QVERIFY(names.contains(QStringLiteral("local/run.hvn")));
        QVERIFY(names.contains(QStringLiteral("u/ip1")));
        for (const QString& name : names)
            QVERIFY2(!name.contains(QLatin1String("..")) && !name.startsWith(QLatin1String("a/")) &&
                         !name.contains(QLatin1String("/a/")),
                     qPrintable(name));
        const QString status = QString::fromUtf8(ArchiveFile(path, "status.txt"));
        QVERIFY2(status.contains(QStringLiteral("0x83001010 : Skipped the unit '..': it cannot be a file name.\n")),
                 qPrintable(status));
        QVERIFY(status.contains(QStringLiteral("0x83001010 : Skipped the IP 'a/b': it cannot be a file name.\n")));
        QVERIFY(status.contains(QStringLiteral("0x83001005 : Failed to copy file '%1/missing.dpf' to temporary "
                                               "folder (remote source).\n")
                                    .arg(folder)));
        QVERIFY(res.HasError());
    }

    void dialogProposesAFileNameBesideTheProject()
    {
        ZarMsgBox::setGuiEnabled(false);
        HalvernCfg project;
        HSaveLogFilesDialog noProject(&project, nullptr);
        auto* save = noProject.findChild<QPushButton*>(QStringLiteral("save_pushButton"));
        QVERIFY(!save->isEnabled());
        QVERIFY(save->toolTip().startsWith(QStringLiteral("No Halvern project is currently loaded.\n")));

        project.SetFileName(QStringLiteral("/data/p/run.hvn"));
        const QString before = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
        HSaveLogFilesDialog dialog(&project, nullptr);
        const QString after = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
        const QString proposed = dialog.findChild<QLineEdit*>(QStringLiteral("fileName_lineEdit"))->text();
        QVERIFY2(proposed == QStringLiteral("/data/p/halvern_logs_%1.zip").arg(before) ||
                     proposed == QStringLiteral("/data/p/halvern_logs_%1.zip").arg(after),
                 qPrintable(proposed));
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("save_pushButton"))->isEnabled());
        ZarMsgBox::setGuiEnabled(true);
    }

    void cancelWaitsForTheRunningCollection()
    {
        ZarMsgBox::setGuiEnabled(false);
        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Drune, QStringLiteral("secret")));
        DruneStandinProcess unit(ZarTest::ScratchDir() + QStringLiteral("/slowunit"));
        unit.config[QStringLiteral("users")] = QJsonArray{DruneStandinProcess::User("admin", "secret", 1)};
        QVERIFY(unit.Start());
        const QString folder = ZarTest::ScratchDir() + QStringLiteral("/cancel");
        QDir().mkpath(folder);
        HalvernCfg project;
        project.SetMode(HalvernCfg::Drune);
        project.SetFileName(folder + QStringLiteral("/run.hvn"));
        QVERIFY(project.Save().IsEmpty());
        AddSelectedUnit(project, QStringLiteral("u"));

        HSaveLogFilesDialog dialog(&project, nullptr);
        dialog.SetUnitPort(unit.DmtPort());
        QStringList logs;
        connect(&dialog, &HSaveLogFilesDialog::Log, this,
                [&](const QString& text, ZarLog::MessageType, bool) { logs << text; });
        const QString path = folder + QStringLiteral("/bundle.zip");
        dialog.findChild<QLineEdit*>(QStringLiteral("fileName_lineEdit"))->setText(path);
        dialog.show();
        // The unit stops answering: the collection waits on it.
        QVERIFY(unit.Pause());
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("save_pushButton")), Qt::LeftButton);
        QVERIFY(dialog.Running());
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cancel_pushButton")), Qt::LeftButton);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QVERIFY(logs.isEmpty());
        QVERIFY(unit.Resume());
        QVERIFY(ZarTest::WaitFor([&] { return !dialog.Running(); }, 60000));
        QCOMPARE(logs, QStringList({"Operation aborted."}));
        QVERIFY(!dialog.isVisible());
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
        ZarMsgBox::setGuiEnabled(true);
    }
};

ZAR_TEST(LogBundleTest)
#include "tst_logbundle.moc"

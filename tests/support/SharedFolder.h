// A folder that every account may write (mode 1777, like /tmp) with a
// private folder of this user's beside it, and another account racing the
// programs that write there (the helper program zar_shared_folder_racer,
// SharedFolderRacer.cpp). Only root can start the racer as another user: a
// test that uses it skips otherwise, and its suite depends on that target.
//
//     ZarTest::SharedFolder place;
//     ZarTest::Racer racer;
//     QVERIFY2(racer.Start({"plant", place.shared, "run.sdf.part-", place.secret}), qPrintable(racer.Said()));
//     ... the program under test writes in place.shared ...
//     QCOMPARE(racer.Stop().left(5), QStringLiteral("seen "));
#pragma once

#include "ZarTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace ZarTest {

// The account that races: "nobody".
constexpr uint RacingUser = 65534;

inline bool CanRace()
{
    return ::geteuid() == 0;
}

struct SharedFolder
{
    SharedFolder() : top(QDir::tempPath() + QStringLiteral("/zarshared-XXXXXX"))
    {
        if (!top.isValid())
            return;
        const QFile::Permissions reach = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                         QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        shared = top.path() + QStringLiteral("/shared");
        privateFolder = top.path() + QStringLiteral("/private");
        secret = privateFolder + QStringLiteral("/secret.txt");
        QFile file(secret);
        valid = QFile::setPermissions(top.path(), reach) && QDir().mkdir(shared) && QDir().mkdir(privateFolder) &&
                ::chmod(QFile::encodeName(shared).constData(), 01777) == 0 &&
                ::chmod(QFile::encodeName(privateFolder).constData(), 0700) == 0 &&
                file.open(QIODevice::WriteOnly) && file.write(SecretText) == qint64(qstrlen(SecretText)) &&
                file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    static constexpr const char* SecretText = "this user's alone\n";
    QTemporaryDir top;
    bool valid = false;
    QString shared;         // mode 1777
    QString privateFolder;  // mode 0700, this user's
    QString secret;         // in privateFolder, mode 0600
};

// The racing account's program, as the header of SharedFolderRacer.cpp
// says.
class Racer
{
public:
    ~Racer() { Stop(); }

    // Starts the racer with these arguments (after the user) and waits
    // until it says "ready"; false, with what it said in Said(), when it
    // does not.
    bool Start(const QStringList& arguments)
    {
        process.start(BinaryDir() + QStringLiteral("/tests/zar_shared_folder_racer"),
                      QStringList{QString::number(RacingUser)} + arguments);
        if (!process.waitForStarted(30000))
            return false;
        const bool ready = WaitFor(
            [this] {
                out += process.readAllStandardOutput();
                return out.contains("ready\n") || process.state() != QProcess::Running;
            },
            30000);
        return ready && out.contains("ready\n");
    }

    // Ends the racer (its standard input closed) and returns its last line.
    QString Stop()
    {
        if (process.state() == QProcess::NotRunning)
            return QString::fromUtf8(out).trimmed().section(QLatin1Char('\n'), -1);
        process.closeWriteChannel();
        if (!process.waitForFinished(30000))
            process.kill();
        process.waitForFinished(10000);
        out += process.readAllStandardOutput();
        return QString::fromUtf8(out).trimmed().section(QLatin1Char('\n'), -1);
    }

    QString Said() { return QString::fromUtf8(out + process.readAllStandardError()); }

    // Runs the racer once to its end (the "link" mode): true when it ended
    // with 0.
    static bool Once(const QStringList& arguments)
    {
        QProcess once;
        once.start(BinaryDir() + QStringLiteral("/tests/zar_shared_folder_racer"),
                   QStringList{QString::number(RacingUser)} + arguments);
        return once.waitForFinished(30000) && once.exitStatus() == QProcess::NormalExit && once.exitCode() == 0;
    }

private:
    QProcess process;
    QByteArray out;
};

}  // namespace ZarTest

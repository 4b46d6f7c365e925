#include "ZarTest.h"

#include "common/ZarProcess.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QStringList Names(const QList<QFileInfo>& list, const QString& root)
{
    QStringList names;
    for (const QFileInfo& info : list)
        names << QDir(root).relativeFilePath(info.absoluteFilePath());
    return names;
}

}  // namespace

class ZarProcessTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A helper program whose name is longer than the 15 characters the kernel
    // keeps as the process's command name: it is found by its full executable
    // name, case-sensitively, and listed with its id.
    void runningProgramIsFoundByExecutableName()
    {
        const QString sleepPath = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!sleepPath.isEmpty());
        QTemporaryDir dir(ZarTest::ScratchDir() + QStringLiteral("/proc-XXXXXX"));
        const QString name = QStringLiteral("zar-helper-with-a-long-name-%1").arg(QCoreApplication::applicationPid());
        const QString program = dir.path() + QLatin1Char('/') + name;
        QVERIFY(QFile::copy(sleepPath, program));
        QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

        QCOMPARE(IsApplicationRunning(name), quint32(0));

        QProcess helper;
        helper.start(program, {QStringLiteral("600")});
        QVERIFY(helper.waitForStarted(10000));
        const auto stop = qScopeGuard([&] {
            helper.kill();
            helper.waitForFinished(10000);
        });
        const quint32 pid = quint32(helper.processId());

        QCOMPARE(IsApplicationRunning(name), pid);
        QCOMPARE(IsApplicationRunning(name.toUpper()), quint32(0));
        QCOMPARE(IsApplicationRunning(name + QStringLiteral(".exe")), quint32(0));
        QCOMPARE(IsApplicationRunning(name.left(15)), quint32(0));

        const QList<ZarProcessEntry*> list = GetProcessList();
        const auto cleanup = qScopeGuard([&] { qDeleteAll(list); });
        bool found = false;
        bool self = false;
        quint32 previous = 0;
        for (const ZarProcessEntry* entry : list) {
            QVERIFY(entry->processId > previous);
            previous = entry->processId;
            if (entry->processId == pid) {
                found = true;
                QCOMPARE(entry->exeFile, name);
            }
            if (entry->processId == quint32(QCoreApplication::applicationPid())) {
                self = true;
                QCOMPARE(entry->exeFile, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
            }
        }
        QVERIFY(found);
        QVERIFY(self);

        helper.kill();
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(IsApplicationRunning(name), quint32(0));
    }

    void emptyNameFindsNothing()
    {
        QCOMPARE(IsApplicationRunning(QString()), quint32(0));
    }

    void makePathCreatesMissingParents()
    {
        QTemporaryDir root(ZarTest::ScratchDir() + QStringLiteral("/mk-XXXXXX"));
        QVERIFY(QDir(root.path()).mkdir(QStringLiteral("a")));
        const QString path = root.path() + QStringLiteral("/a/b/c");
        QVERIFY(ZarDir::MakePath(path));
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(!ZarDir::MakePath(path));  // already there

        // Relative to the current folder, with a trailing slash.
        const QString saved = QDir::currentPath();
        const auto back = qScopeGuard([&] { QDir::setCurrent(saved); });
        QVERIFY(QDir::setCurrent(root.path()));
        QVERIFY(ZarDir::MakePath(QStringLiteral("x/y/")));
        QVERIFY(QFileInfo(root.path() + QStringLiteral("/x/y")).isDir());

        // A file in the way.
        QFile blocker(root.path() + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!ZarDir::MakePath(root.path() + QStringLiteral("/file/sub")));
        QVERIFY(!ZarDir::MakePath(QStringLiteral("/")));
    }

    void listFindsMatchesAtAnyDepth()
    {
        QTemporaryDir root(ZarTest::ScratchDir() + QStringLiteral("/ls-XXXXXX"));
        QDir dir(root.path());
        QVERIFY(dir.mkpath(QStringLiteral("ip/ip/sub")));
        QVERIFY(dir.mkpath(QStringLiteral("other/deep")));
        for (const QString& file : {QStringLiteral("ip/ip/sub/ip"), QStringLiteral("other/deep/ip"),
                                    QStringLiteral("other/IP"), QStringLiteral("other/ip.txt")}) {
            QFile f(root.path() + QLatin1Char('/') + file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A link back up must not make the search run forever.
        QVERIFY(QFile::link(root.path(), root.path() + QStringLiteral("/other/loop")));

        QList<QFileInfo> list{QFileInfo(QStringLiteral("/kept"))};
        ZarDir::List(QStringLiteral("ip"), root.path(), list);
        QCOMPARE(list.first().absoluteFilePath(), QStringLiteral("/kept"));
        list.removeFirst();
        const QStringList names = Names(list, root.path());
        QCOMPARE(names.size(), 4);
        QVERIFY(names.contains(QStringLiteral("ip")));
        QVERIFY(names.contains(QStringLiteral("ip/ip")));
        QVERIFY(names.contains(QStringLiteral("ip/ip/sub/ip")));
        QVERIFY(names.contains(QStringLiteral("other/deep/ip")));
        // A matching folder comes before the matches inside it.
        QVERIFY(names.indexOf(QStringLiteral("ip")) < names.indexOf(QStringLiteral("ip/ip")));
        QVERIFY(names.indexOf(QStringLiteral("ip/ip")) < names.indexOf(QStringLiteral("ip/ip/sub/ip")));

        QList<QFileInfo> none;
        ZarDir::List(QStringLiteral("ip"), root.path() + QStringLiteral("/missing"), none);
        QVERIFY(none.isEmpty());
    }
};

ZAR_TEST(ZarProcessTest)
#include "tst_zarprocess.moc"

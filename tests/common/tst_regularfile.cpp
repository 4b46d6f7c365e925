// Files a user names, opened for reading: a device, a pipe, a socket or a
// folder is refused at once with what it is (a pipe without a writer used
// to hold the reader for ever in open()), a file that does not open with
// the system's reason; a regular file reads whole up to a limit.
#include "Unprivileged.h"
#include "ZarTest.h"

#include "common/RegularFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

QString Fresh(const QString& name)
{
    const QString folder = ZarTest::ScratchDir() + QStringLiteral("/regularfile-") + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

class RegularFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // kind: what stands at the name; said: the reason a refusal gives
    // (empty: the file reads).
    void openedOnlyWhenRegular_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("a regular file") << "file" << "";
        QTest::newRow("an empty file") << "empty" << "";
        QTest::newRow("a link to a regular file") << "link-file" << "";
        QTest::newRow("/dev/zero") << "/dev/zero" << "It is a character device, not a regular file.";
        QTest::newRow("a link to /dev/zero") << "link-zero" << "It is a character device, not a regular file.";
        QTest::newRow("a pipe without a writer") << "fifo" << "It is a pipe, not a regular file.";
        QTest::newRow("a socket") << "socket" << "It is a socket, not a regular file.";
        QTest::newRow("a folder") << "folder" << "It is a folder, not a regular file.";
        QTest::newRow("a missing file") << "missing" << "No such file or directory";
        QTest::newRow("no name") << "none" << "No such file or directory";
        QTest::newRow("a file the user may not read") << "unreadable" << "Permission denied";
    }
    void openedOnlyWhenRegular()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        const QString folder = Fresh(QString::fromLatin1(QTest::currentDataTag()).left(16).replace(' ', '-'));
        QString path = folder + QStringLiteral("/input");
        int socketFd = -1;
        auto closeSocket = qScopeGuard([&] {
            if (socketFd >= 0)
                ::close(socketFd);
        });
        if (kind == QLatin1String("unreadable")) {
            if (!ZarTest::MakeUnreadable(path))
                QSKIP("No file can be made here that this process may not read.");
        } else if (kind == QLatin1String("file")) {
            QVERIFY(Write(path, "<Cfg/>\n"));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(Write(path, QByteArray()));
        } else if (kind == QLatin1String("link-file")) {
            QVERIFY(Write(path + QStringLiteral(".real"), "<Cfg/>\n"));
            QVERIFY(QFile::link(path + QStringLiteral(".real"), path));
        } else if (kind.startsWith(QLatin1Char('/'))) {
            path = kind;
        } else if (kind == QLatin1String("link-zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("socket")) {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray native = QFile::encodeName(path);
            QVERIFY(size_t(native.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
            QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("none")) {
            path.clear();
        }

        QElapsedTimer clock;
        clock.start();
        QFile file;
        QString why = QStringLiteral("(untouched)");
        const bool opened = ZarOpenRegularFile(file, path, QIODevice::Text, &why);
        QVERIFY2(clock.elapsed() < 5000, "the open waited");
        QCOMPARE(opened, said.isEmpty());
        QCOMPARE(file.isOpen(), opened);
        if (opened) {
            QCOMPARE(why, QStringLiteral("(untouched)"));
            QCOMPARE(file.readAll(), kind == QLatin1String("empty") ? QByteArray() : QByteArray("<Cfg/>\n"));
            QVERIFY(ZarIsRegularFile(file));
        } else {
            QCOMPARE(why, said);
        }

        QByteArray bytes = "(untouched)";
        why.clear();
        QCOMPARE(ZarReadRegularFile(path, 1024, &bytes, &why), said.isEmpty());
        QCOMPARE(why, said);
        if (said.isEmpty())
            QCOMPARE(bytes, kind == QLatin1String("empty") ? QByteArray() : QByteArray("<Cfg/>\n"));
        else
            QCOMPARE(bytes, QByteArray("(untouched)"));
    }

    // The limit bounds what is read whole: a file of the limit's size
    // reads, one byte more is refused with its reason and nothing read.
    void readWholeUpToTheLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("read");
        QTest::newRow("below the limit") << 1000 << 100000 << true;
        QTest::newRow("at the limit, in many pieces") << 200000 << 200000 << true;
        QTest::newRow("one byte over the limit") << 200001 << 200000 << false;
        QTest::newRow("far over the limit") << 1000000 << 10 << false;
    }
    void readWholeUpToTheLimit()
    {
        QFETCH(int, size);
        QFETCH(int, limit);
        QFETCH(bool, read);
        const QString path = Fresh(QStringLiteral("limit")) + QStringLiteral("/input");
        QByteArray content(size, '\0');
        for (int i = 0; i < size; ++i)
            content[i] = char('a' + i % 26);
        QVERIFY(Write(path, content));
        QByteArray bytes;
        QString why;
        QCOMPARE(ZarReadRegularFile(path, limit, &bytes, &why), read);
        if (read) {
            QCOMPARE(bytes, content);
            QVERIFY(why.isEmpty());
        } else {
            QVERIFY(bytes.isEmpty());
            QCOMPARE(why, QStringLiteral("It holds more than %1 bytes.").arg(limit));
        }
    }
};

ZAR_TEST(RegularFileTest)
#include "tst_regularfile.moc"

// Files replaced whole or not at all: the earlier file stays when a write
// fails at the end (a full disk, here a file size limit), when Qt's own
// commit would have put the cut file in place.
#include "FileSizeLimit.h"
#include "ZarTest.h"

#include "common/ZarSaveFile.h"

#include <QDir>
#include <QFile>

namespace {

QString Fresh(const QString& name)
{
    const QString folder = ZarTest::ScratchDir() + QStringLiteral("/savefile-") + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

}  // namespace

class ZarSaveFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // bytes: what is written; limit: the file size limit meanwhile (0:
    // none). A failure keeps the earlier file and leaves nothing beside it.
    void replacedWholeOrNotAtAll_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("written");
        QTest::newRow("written whole") << QByteArray("new contents\n") << qint64(0) << true;
        QTest::newRow("a small file cut at its last flush") << QByteArray(200, 'x') << qint64(64) << false;
        QTest::newRow("a large file cut while written") << QByteArray(100000, 'y') << qint64(4096) << false;
        QTest::newRow("an empty file") << QByteArray() << qint64(0) << true;
        QTest::newRow("an empty file on a full disk") << QByteArray() << qint64(1) << true;
    }
    void replacedWholeOrNotAtAll()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, limit);
        QFETCH(bool, written);
        const QString folder = Fresh(QString::fromLatin1(QTest::currentDataTag()).left(12).replace(' ', '-'));
        const QString path = folder + QStringLiteral("/target.txt");
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier\n");
        }
        for (const bool whole : {true, false}) {
            QString why;
            bool done = false;
            {
                std::unique_ptr<ZarTest::FileSizeLimit> full(limit ? new ZarTest::FileSizeLimit(limit) : nullptr);
                if (whole) {
                    done = ZarSaveFile::WriteWhole(path, bytes, QIODevice::NotOpen, &why);
                } else {
                    ZarSaveFile file(path);
                    QVERIFY(file.open(QIODevice::WriteOnly));
                    // Writers such as the XML stream writer hand in empty
                    // pieces too.
                    QCOMPARE(file.write("", 0), qint64(0));
                    file.write(bytes);
                    done = file.Commit(&why);
                }
            }
            QCOMPARE(done, written);
            QCOMPARE(Read(path), written ? bytes : QByteArray("earlier\n"));
            QCOMPARE(why, written ? QString() : QStringLiteral("File too large"));
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"target.txt"});
            if (written) {
                QFile earlier(path);
                QVERIFY(earlier.open(QIODevice::WriteOnly));
                earlier.write("earlier\n");
            }
        }
    }

    void aFolderThatCannotHoldTheFileSaysWhy()
    {
        QString why;
        QVERIFY(!ZarSaveFile::WriteWhole(ZarTest::ScratchDir() + QStringLiteral("/no/such/folder/f.txt"), "x",
                                         QIODevice::NotOpen, &why));
        QVERIFY(!why.isEmpty());
    }
};

ZAR_TEST(ZarSaveFileTest)
#include "tst_zarsavefile.moc"

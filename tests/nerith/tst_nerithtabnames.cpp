#include "ZarTest.h"

#include "nerith/NerithTabNames.h"

class NerithTabNamesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitTabName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("number");
        QTest::newRow("a base alone has no number") << "foo" << "foo" << -1;
        QTest::newRow("a numbered name") << "foo :3" << "foo" << 3;
        QTest::newRow("text after the colon that is no number") << "foo :x" << "foo" << -1;
        QTest::newRow("nothing after the colon") << "foo :" << "foo" << -1;
        QTest::newRow("split at the last colon") << "a:b :2" << "a:b" << 2;
        QTest::newRow("white space simplified") << "  my   foo  " << "my foo" << -1;
    }
    void splitTabName()
    {
        QFETCH(QString, text);
        QFETCH(QString, base);
        QFETCH(int, number);
        const NerithTabName name = SplitTabName(text);
        QCOMPARE(name.base, base);
        QCOMPARE(name.number, number);
    }

    void uniqueTabName_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");
        QTest::newRow("the first Empty") << "Empty" << QStringList() << "Empty";
        QTest::newRow("a second Empty") << "Empty" << QStringList{"Empty"} << "Empty :2";
        QTest::newRow("a third Empty") << "Empty" << QStringList{"Empty", "Empty :2"} << "Empty :3";
        QTest::newRow("above the highest number, foo closed") << "foo" << QStringList{"foo :2"} << "foo :3";
        QTest::newRow("a name without number counts as taken") << "foo" << QStringList{"foo", "foo :abc"}
                                                                << "foo :2";
        QTest::newRow("other bases do not count") << "bar" << QStringList{"foo", "Empty"} << "bar";
        QTest::newRow("the highest number, not the count") << "foo" << QStringList{"foo", "foo :7"} << "foo :8";
        QTest::newRow("past the largest int without wrapping")
            << "foo" << QStringList{"foo :2147483647"} << "foo :2147483648";
    }
    void uniqueTabName()
    {
        QFETCH(QString, base);
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        QCOMPARE(UniqueTabName(base, taken), name);
    }

    void tabBaseName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("base");
        QTest::newRow("no file") << "" << "Empty";
        QTest::newRow("folder and suffix left out") << "/data/p/foo.sdf" << "foo";
        QTest::newRow("everything from the first dot") << "/data/p/foo.run2.sdf" << "foo";
        QTest::newRow("a pointer file") << "/data/p/bar.rsdf" << "bar";
    }
    void tabBaseName()
    {
        QFETCH(QString, file);
        QFETCH(QString, base);
        QCOMPARE(TabBaseName(file), base);
    }

    void nextTabId_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("next");
        QTest::newRow("no tab") << QStringList() << 1;
        QTest::newRow("above the highest, not the last as text") << QStringList{"1", "10", "2"} << 11;
        QTest::newRow("a name that is no number counts as 0") << QStringList{"abc"} << 1;
        QTest::newRow("the largest int is taken: the lowest free id")
            << QStringList{"1", "2147483647", "3"} << 2;
    }
    void nextTabId()
    {
        QFETCH(QStringList, ids);
        QFETCH(int, next);
        QCOMPARE(NextTabId(ids), next);
    }
};

ZAR_TEST(NerithTabNamesTest)
#include "tst_nerithtabnames.moc"

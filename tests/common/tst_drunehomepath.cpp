#include "ZarTest.h"

#include "common/DruneHomePath.h"

#include <QScopeGuard>

class DruneHomePathTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void toRemote()
    {
        QCOMPARE(DruneHomePath::ToRemote(QStringLiteral("/usr/share/drune/home/a/b.sdf")),
                 QStringLiteral("HOME/a/b.sdf"));
        QCOMPARE(DruneHomePath::ToRemote(QStringLiteral("/usr/share/drune/homework")),
                 QStringLiteral("/usr/share/drune/homework"));
    }

    void toLocal_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("local");
        QTest::newRow("the home folder itself") << "HOME" << "/usr/share/drune/home";
        QTest::newRow("a file below it") << "HOME/cu0_dg0.sdf" << "/usr/share/drune/home/cu0_dg0.sdf";
        QTest::newRow("HOME inside a file name names another file")
            << "/x/HOMEWORK.sdf" << "/x/HOMEWORK.sdf";
        QTest::newRow("a later HOME component stays") << "a/HOME/b.sdf" << "a/HOME/b.sdf";
        QTest::newRow("a name that only begins with HOME stays") << "HOMEWORK/b.sdf" << "HOMEWORK/b.sdf";
        QTest::newRow("lower case is no placeholder") << "home/b.sdf" << "home/b.sdf";
        QTest::newRow("an absolute path stays") << "/HOME/b.sdf" << "/HOME/b.sdf";
        QTest::newRow("empty") << "" << "";
    }

    void toLocal()
    {
        QFETCH(QString, path);
        QFETCH(QString, local);
        QCOMPARE(DruneHomePath::ToLocal(path), local);
    }

    // What the unit gives as "HOME/..." comes back to the same local path.
    void roundTrip()
    {
        const QString local = QStringLiteral("/usr/share/drune/home/run/cu1_dg0.sdf");
        QCOMPARE(DruneHomePath::ToLocal(DruneHomePath::ToRemote(local)), local);
    }

    // Programs run beside a stand-in unit take its home for "HOME"; a
    // name that only begins with HOME still stays.
    void testHomeFolder()
    {
        qputenv("ZAR_TEST_UNIT_HOME", "/tmp/unit-a/home/");
        auto restore = qScopeGuard([] { qunsetenv("ZAR_TEST_UNIT_HOME"); });
        QCOMPARE(DruneHomePath::ToLocal(QStringLiteral("HOME/s/cu0_dg0.rawi")),
                 QStringLiteral("/tmp/unit-a/home/s/cu0_dg0.rawi"));
        QCOMPARE(DruneHomePath::ToLocal(QStringLiteral("HOMEWORK/b.sdf")), QStringLiteral("HOMEWORK/b.sdf"));
        QCOMPARE(DruneHomePath::ToRemote(QStringLiteral("/tmp/unit-a/home/s/merged.sdf")),
                 QStringLiteral("HOME/s/merged.sdf"));
        qunsetenv("ZAR_TEST_UNIT_HOME");
        QCOMPARE(DruneHomePath::ToLocal(QStringLiteral("HOME/b.sdf")), QStringLiteral("/usr/share/drune/home/b.sdf"));
    }
};

ZAR_TEST(DruneHomePathTest)
#include "tst_drunehomepath.moc"

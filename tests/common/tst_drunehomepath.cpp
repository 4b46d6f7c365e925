#include "ZarTest.h"

#include "common/DruneHomePath.h"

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
};

ZAR_TEST(DruneHomePathTest)
#include "tst_drunehomepath.moc"

// The recent-projects list in the settings: conversion of the older form,
// the ten-entry limit and what counts as the same project.

#include "ZarTest.h"

#include "halvern/HRecentProjects.h"
#include "halvern/HalvernSettings.h"

#include <QFile>
#include <QtTest>

namespace {

QString Touch(const QString& name)
{
    const QString path = ZarTest::ScratchDir() + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

QStringList Paths(const QList<RecentProject>& projects)
{
    QStringList paths;
    for (const RecentProject& p : projects)
        paths << QStringLiteral("%1 %2").arg(QFileInfo(p.path).fileName(), ModeName(p.mode));
    return paths;
}

}  // namespace

class RecentProjectsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { MakeHalvernSettings()->clear(); }

    void olderKeysAreConverted()
    {
        const QString a = Touch("a.hvn");
        const QString b = Touch("b.hvn");
        const QString c = Touch("c.hvn");
        {
            auto settings = MakeHalvernSettings();
            settings->setValue("RecentProjects/file_0", a);
            settings->setValue("RecentProjects/file_1", ZarTest::ScratchDir() + "/gone.hvn");
            settings->setValue("RecentProjects/file_2", b);
            settings->setValue("RecentProjects/file_5", c);
        }
        QCOMPARE(Paths(LoadRecentProjects()), QStringList({"a.hvn Drune", "b.hvn Drune", "c.hvn Drune"}));
        auto settings = MakeHalvernSettings();
        QVERIFY(!settings->contains("RecentProjects/file_0"));
        QCOMPARE(settings->value("RecentProjects/size").toInt(), 3);
        // The array counts from 1 in the file.
        QCOMPARE(settings->value("RecentProjects/3/path").toString(), c);
        QCOMPARE(settings->value("RecentProjects/3/mode").toString(), QString("Drune"));
    }

    void eleventhProjectDropsTheOldest()
    {
        for (int i = 0; i < 11; ++i)
            AddRecentProject(QStringLiteral("/p/%1.hvn").arg(i), 1);
        const QList<RecentProject> projects = LoadRecentProjects();
        QCOMPARE(projects.size(), 10);
        QCOMPARE(projects.first().path, QString("/p/10.hvn"));
        QCOMPARE(projects.last().path, QString("/p/1.hvn"));
    }

    void sameProjectMovesToTheHead_data()
    {
        QTest::addColumn<int>("secondMode");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("same path and mode: one entry, at the head") << 1 << QStringList{"x.hvn Drune", "y.hvn Drune"};
        QTest::newRow("same path, other mode: two entries")
            << 2 << QStringList{"x.hvn Probe", "y.hvn Drune", "x.hvn Drune"};
    }
    void sameProjectMovesToTheHead()
    {
        QFETCH(int, secondMode);
        QFETCH(QStringList, expected);
        AddRecentProject("/p/x.hvn", 1);
        AddRecentProject("/p/y.hvn", 1);
        AddRecentProject("/p/x.hvn", secondMode);
        QCOMPARE(Paths(LoadRecentProjects()), expected);
    }

    void modeNames_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("readBack");
        QTest::newRow("undefined") << 0 << "Undefined" << 0;
        QTest::newRow("drune") << 1 << "Drune" << 1;
        QTest::newRow("probe") << 2 << "Probe" << 2;
        QTest::newRow("outside the table has no name") << 3 << "" << 0;
    }
    void modeNames()
    {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(int, readBack);
        QCOMPARE(ModeName(mode), name);
        QCOMPARE(ModeFromName(name), readBack);
    }

    void unknownModeNameReadsUndefined()
    {
        QCOMPARE(ModeFromName("probe"), 0);
        QCOMPARE(ModeFromName("(Probe)"), 0);
    }
};

ZAR_TEST(RecentProjectsTest)
#include "tst_recentprojects.moc"

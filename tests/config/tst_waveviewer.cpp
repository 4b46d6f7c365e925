#include "ZarTest.h"

#include "common/AppState.h"
#include "config/CfgDBWaveViewer.h"

#include <QDomDocument>

namespace {

void SetProjectFolder(const QString& folder)
{
    AppState::Instance()->setValue(QStringLiteral("Project/Path"), folder);
}

// Writes the record under a fresh "DataGroup" element and returns that
// element's "WaveViewer" child.
QDomElement Written(const CfgDBWaveViewer& viewer, QDomDocument& doc)
{
    QDomElement group = doc.createElement(QStringLiteral("DataGroup"));
    doc.appendChild(group);
    viewer.WriteXml(doc, group);
    return group.firstChildElement(QStringLiteral("WaveViewer"));
}

QDomElement Parse(QDomDocument& doc, const QString& xml)
{
    if (!doc.setContent(xml))
        return QDomElement();
    return doc.documentElement();
}

}  // namespace

class WaveViewerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { SetProjectFolder(QString()); }

    void newAndClearedRecords()
    {
        CfgDBWaveViewer viewer;
        QCOMPARE(viewer.SdfFile(), QString());
        QVERIFY(!viewer.Available());
        QVERIFY(!viewer.Remote());

        viewer.SetSdfFile(QStringLiteral("/data/cu0_dg1.sdf"), false);
        QVERIFY(viewer.Available());
        viewer.Clear();
        QCOMPARE(viewer.SdfFile(), QString());
        QVERIFY(!viewer.Available());
        QVERIFY(!viewer.Remote());
    }

    void remoteFileKeepsAvailability()
    {
        CfgDBWaveViewer viewer;
        viewer.SetSdfFile(QStringLiteral("/proj/cu0_dg1.rsdf"), true);
        QVERIFY(viewer.Remote());
        QVERIFY(!viewer.Available());
        viewer.SetAvailable(true);
        viewer.SetSdfFile(QStringLiteral("/proj/cu0_dg2.rsdf"), true);
        QVERIFY(viewer.Available());
        viewer.SetSdfFile(QStringLiteral("/proj/local.sdf"), false);
        QVERIFY(!viewer.Remote());
        QVERIFY(viewer.Available());
    }

    void copyAndEqualityTakeTheFileOnly()
    {
        CfgDBWaveViewer source;
        source.SetSdfFile(QStringLiteral("/a/b.sdf"), true);
        source.SetAvailable(true);

        const CfgDBWaveViewer constructed(source);
        QCOMPARE(constructed.SdfFile(), QStringLiteral("/a/b.sdf"));
        QVERIFY(!constructed.Remote());
        QVERIFY(!constructed.Available());

        CfgDBWaveViewer target;
        target.SetSdfFile(QStringLiteral("/x.sdf"), false);  // local and available
        target = source;
        QCOMPARE(target.SdfFile(), QStringLiteral("/a/b.sdf"));
        QVERIFY(!target.Remote());
        QVERIFY(target.Available());

        // Flags alone do not make two records differ.
        QVERIFY(target == source);
        CfgDBWaveViewer other = source;
        other.SetSdfFile(QStringLiteral("/a/b.sdf"), false);
        QVERIFY(other == source);
        other.SetSdfFile(QStringLiteral("/a/c.sdf"), true);
        QVERIFY(other != source);
    }

    void writtenPaths_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("stored");
        QTest::newRow("inside") << "/home/u/proj" << "/home/u/proj/cu0_dg1.sdf" << "cu0_dg1.sdf";
        QTest::newRow("below") << "/home/u/proj" << "/home/u/proj/caps/a.sdf" << "caps/a.sdf";
        QTest::newRow("folder with slash") << "/home/u/proj/" << "/home/u/proj/a.sdf" << "a.sdf";
        QTest::newRow("outside") << "/home/u/proj" << "/tmp/a.sdf" << "/tmp/a.sdf";
        QTest::newRow("sibling with the same start") << "/home/u/proj" << "/home/u/proj_old/a.sdf"
                                                     << "/home/u/proj_old/a.sdf";
        QTest::newRow("folder text deeper in the path") << "/home/u/proj" << "/mnt/home/u/proj/a.sdf"
                                                        << "/mnt/home/u/proj/a.sdf";
        QTest::newRow("letter case differs") << "/home/u/proj" << "/home/u/Proj/a.sdf" << "/home/u/Proj/a.sdf";
        QTest::newRow("already relative") << "/home/u/proj" << "caps/a.sdf" << "caps/a.sdf";
        QTest::newRow("no project folder") << "" << "/home/u/proj/a.sdf" << "/home/u/proj/a.sdf";
        QTest::newRow("empty file") << "/home/u/proj" << "" << "";
    }
    void writtenPaths()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(QString, stored);
        SetProjectFolder(folder);
        CfgDBWaveViewer viewer;
        viewer.SetSdfFile(file, true);
        QDomDocument doc;
        const QDomElement e = Written(viewer, doc);
        QVERIFY(!e.isNull());
        QCOMPARE(e.attribute(QStringLiteral("SdfFile"), QStringLiteral("<absent>")), stored);
        QCOMPARE(e.attribute(QStringLiteral("Remote")), QStringLiteral("1"));
        QCOMPARE(e.attributes().count(), 2);
    }

    void roundTripUnderTheProjectFolder()
    {
        SetProjectFolder(QStringLiteral("/home/u/proj"));
        CfgDBWaveViewer viewer;
        viewer.SetSdfFile(QStringLiteral("/home/u/proj/caps/cu1_dg2.sdf"), false);
        QDomDocument doc;
        const QDomElement e = Written(viewer, doc);
        QCOMPARE(e.attribute(QStringLiteral("Remote")), QStringLiteral("0"));

        CfgDBWaveViewer read;
        read.ReadXml(e);
        QCOMPARE(read.SdfFile(), QStringLiteral("/home/u/proj/caps/cu1_dg2.sdf"));
        QVERIFY(!read.Remote());
        QVERIFY(read.Available());
        QVERIFY(read == viewer);

        // The project moved: the file follows it.
        SetProjectFolder(QStringLiteral("/srv/moved"));
        CfgDBWaveViewer moved;
        moved.ReadXml(e);
        QCOMPARE(moved.SdfFile(), QStringLiteral("/srv/moved/caps/cu1_dg2.sdf"));
    }

    void readAttributes_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("available");
        QTest::newRow("remote 0 makes available") << "/p" << "<WaveViewer SdfFile=\"a.sdf\" Remote=\"0\"/>"
                                                  << "/p/a.sdf" << false << true;
        QTest::newRow("remote 1 leaves availability") << "/p" << "<WaveViewer SdfFile=\"a.sdf\" Remote=\"1\"/>"
                                                      << "/p/a.sdf" << true << false;
        QTest::newRow("no remote means remote") << "/p" << "<WaveViewer SdfFile=\"/q/a.sdf\"/>" << "/q/a.sdf"
                                                << true << false;
        QTest::newRow("any non-zero is remote") << "/p" << "<WaveViewer SdfFile=\"a\" Remote=\"7\"/>" << "/p/a"
                                                << true << false;
        QTest::newRow("relative without a folder") << "" << "<WaveViewer SdfFile=\"caps/a.sdf\" Remote=\"0\"/>"
                                                   << "caps/a.sdf" << false << true;
        QTest::newRow("empty file") << "/p" << "<WaveViewer SdfFile=\"\" Remote=\"1\"/>" << "" << true << false;
    }
    void readAttributes()
    {
        QFETCH(QString, folder);
        QFETCH(QString, xml);
        QFETCH(QString, file);
        QFETCH(bool, remote);
        QFETCH(bool, available);
        SetProjectFolder(folder);
        QDomDocument doc;
        CfgDBWaveViewer viewer;
        viewer.ReadXml(Parse(doc, xml));
        QCOMPARE(viewer.SdfFile(), file);
        QCOMPARE(viewer.Remote(), remote);
        QCOMPARE(viewer.Available(), available);
    }

    void elementWithoutFileChangesNothing()
    {
        CfgDBWaveViewer viewer;
        viewer.SetSdfFile(QStringLiteral("/keep/me.sdf"), false);
        QDomDocument doc;
        viewer.ReadXml(Parse(doc, QStringLiteral("<WaveViewer Remote=\"1\"/>")));
        QCOMPARE(viewer.SdfFile(), QStringLiteral("/keep/me.sdf"));
        QVERIFY(!viewer.Remote());
        QVERIFY(viewer.Available());

        // Reading does not clear first: a remote file read over an available
        // record keeps it available.
        viewer.ReadXml(Parse(doc, QStringLiteral("<WaveViewer SdfFile=\"/u/x.rsdf\"/>")));
        QCOMPARE(viewer.SdfFile(), QStringLiteral("/u/x.rsdf"));
        QVERIFY(viewer.Remote());
        QVERIFY(viewer.Available());
    }
};

ZAR_TEST(WaveViewerTest)
#include "tst_waveviewer.moc"

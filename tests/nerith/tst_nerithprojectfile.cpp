#include "ZarTest.h"

#include "nerith/NerithProjectFile.h"

#include <QBuffer>
#include <QFile>

namespace {

using Document = NerithProjectFile::Document;

const QByteArray Written = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<Nerith uuid=\"5cc5eea6-85e2-417b-94f3-8c608c40c1e8\">\n"
                           "  <Syrinth tabName=\"foo\" dataBase=\"data/foo.sdf\" id=\"1\"/>\n"
                           "  <Syrinth tabName=\"foo :2\" dataBase=\"/elsewhere/foo.sdf\" id=\"10\"/>\n"
                           "  <DockState state=\"00ab\"/>\n"
                           "</Nerith>";

Document ReadBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return NerithProjectFile::Read(buffer);
}

QString TabsText(const Document& doc)
{
    QStringList tabs;
    for (const NerithProjectFile::Tab& tab : doc.tabs)
        tabs << QStringLiteral("%1|%2|%3").arg(tab.tabName, tab.dataBase).arg(tab.id);
    return tabs.join(QLatin1Char(';'));
}

}  // namespace

Q_DECLARE_METATYPE(Document::Kind)

class NerithProjectFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theDocumentAsWritten()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const QList<NerithProjectFile::Tab> tabs{{"foo", "data/foo.sdf", 1}, {"foo :2", "/elsewhere/foo.sdf", 10}};
        QVERIFY(NerithProjectFile::Write(buffer, tabs, QByteArray("\x00\xab", 2)));
        QCOMPARE(buffer.data(), Written);
    }

    void hex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("upper case reads back") << "00AB" << QByteArray("\x00\xab", 2);
        QTest::newRow("lower case") << "00ab" << QByteArray("\x00\xab", 2);
        QTest::newRow("a pair that is no number gives 0") << "zz01" << QByteArray("\x00\x01", 2);
        QTest::newRow("a lone last digit") << "abc" << QByteArray("\xab\x0c", 2);
        QTest::newRow("nothing") << "" << QByteArray();
    }
    void hex()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(NerithProjectFile::FromHex(text), bytes);
    }

    void toHexWritesLowerCasePairs()
    {
        QCOMPARE(NerithProjectFile::ToHex(QByteArray("\x00\xab", 2)), QStringLiteral("00ab"));
        QCOMPARE(NerithProjectFile::ToHex(QByteArray("\x0f\xf0\x7f", 3)), QStringLiteral("0ff07f"));
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Document::Kind>("kind");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("tabs");
        QTest::addColumn<QByteArray>("state");

        const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        const QByteArray root = "<Nerith uuid=\"5cc5eea6-85e2-417b-94f3-8c608c40c1e8\">";
        QTest::newRow("as written") << Written << Document::Valid << false
                                    << "foo|data/foo.sdf|1;foo :2|/elsewhere/foo.sdf|10"
                                    << QByteArray("\x00\xab", 2);
        QTest::newRow("without declaration")
            << root + "<Syrinth tabName=\"a\" dataBase=\"a.sdf\" id=\"3\"/></Nerith>" << Document::Valid << false
            << "a|a.sdf|3" << QByteArray();
        QTest::newRow("absent attributes: empty texts, id 0")
            << decl + root + "<Syrinth/><Syrinth id=\"x\"/></Nerith>" << Document::Valid << false << "||0;||0"
            << QByteArray();
        QTest::newRow("tabs at any depth")
            << decl + root + "<Group><Syrinth tabName=\"deep\" dataBase=\"d.sdf\" id=\"4\"/></Group></Nerith>"
            << Document::Valid << false << "deep|d.sdf|4" << QByteArray();
        QTest::newRow("a root without uuid is read, and not valid")
            << decl + "<Nerith><Syrinth tabName=\"a\" dataBase=\"a.sdf\" id=\"1\"/></Nerith>" << Document::NoUuid
            << false << "a|a.sdf|1" << QByteArray();
        QTest::newRow("another uuid: nothing read")
            << decl + "<Nerith uuid=\"00000000-0000-0000-0000-000000000000\">"
                      "<Syrinth tabName=\"a\" dataBase=\"a.sdf\" id=\"1\"/></Nerith>"
            << Document::WrongUuid << false << "" << QByteArray();
        QTest::newRow("another root: nothing read")
            << decl + "<Cfg><Syrinth tabName=\"a\" dataBase=\"a.sdf\" id=\"1\"/></Cfg>" << Document::NotNerith
            << false << "" << QByteArray();
        QTest::newRow("a comment before the root: not read")
            << decl + "<!-- saved by hand -->" + root + "<Syrinth tabName=\"a\" dataBase=\"a.sdf\" id=\"1\"/></Nerith>"
            << Document::NotNerith << false << "" << QByteArray();
        QTest::newRow("a processing instruction before the root: not read")
            << decl + "<?style x?>" + root + "</Nerith>" << Document::NotNerith << false << "" << QByteArray();
        // Inside the DockState start tag: the element is never reported.
        QTest::newRow("cut short") << Written.left(Written.size() - 12) << Document::Valid << true
                                   << "foo|data/foo.sdf|1;foo :2|/elsewhere/foo.sdf|10" << QByteArray();
        QTest::newRow("an unclosed element after the tabs")
            << decl + root + "<Syrinth tabName=\"a\" dataBase=\"a.sdf\" id=\"1\"/><Oops></Nerith>"
            << Document::Valid << true << "a|a.sdf|1" << QByteArray();
        QTest::newRow("not XML at all") << QByteArray("SDF\x01\x02\x00\xff garbage", 16) << Document::NotNerith
                                        << true << "" << QByteArray();
        QTest::newRow("an empty file") << QByteArray() << Document::NotNerith << true << "" << QByteArray();
    }
    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Document::Kind, kind);
        QFETCH(bool, damaged);
        QFETCH(QString, tabs);
        QFETCH(QByteArray, state);
        const Document doc = ReadBytes(bytes);
        QCOMPARE(doc.kind, kind);
        QCOMPARE(doc.damaged, damaged);
        QCOMPARE(TabsText(doc), tabs);
        QCOMPARE(doc.dockState, state);
    }

    // The reading ends at the first tab beyond the bound: what a file names
    // past it is never looked at (a damaged end there is not seen).
    void readingStopsBeyondTheTabBound_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("tooMany");
        QTest::newRow("the bound") << NerithProjectFile::MaxTabs << false;
        QTest::newRow("one more") << NerithProjectFile::MaxTabs + 1 << true;
    }
    // The fuzz target's kept input: copies of one tab beyond the bound.
    void keptFuzzInputBeyondTheBound()
    {
        QFile kept(ZarTest::SourceDir() + QStringLiteral("/tests/nerith/data/fuzz-ner/1001-copies-of-one-tab.ner"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        const Document doc = NerithProjectFile::Read(kept);
        QVERIFY(doc.tooManyTabs);
        QCOMPARE(doc.tabs.size(), NerithProjectFile::MaxTabs);
    }

    void readingStopsBeyondTheTabBound()
    {
        QFETCH(int, count);
        QFETCH(bool, tooMany);
        const QByteArray bytes = "<Nerith uuid=\"5cc5eea6-85e2-417b-94f3-8c608c40c1e8\">" +
                                 QByteArray("<Syrinth tabName=\"a\" dataBase=\"a.sdf\" id=\"1\"/>").repeated(count) +
                                 (tooMany ? QByteArray("<Unclosed>") : QByteArray("</Nerith>"));
        const Document doc = ReadBytes(bytes);
        QCOMPARE(doc.kind, Document::Valid);
        QCOMPARE(doc.tooManyTabs, tooMany);
        QCOMPARE(doc.damaged, false);
        QCOMPARE(doc.tabs.size(), NerithProjectFile::MaxTabs);
    }
};

ZAR_TEST(NerithProjectFileTest)
#include "tst_nerithprojectfile.moc"

#include "ZarTest.h"

#include "common/XmlDomText.h"

#include <QDomDocument>
#include <QDomElement>

namespace {

// A document of the shapes the suite's writers build, each element with at
// most one attribute so that QDom's own text is fixed and can be compared.
QDomDocument ShapesDocument(const QString& value, const QString& text)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("Cfg"));
    root.setAttribute(QStringLiteral("Value"), value);
    doc.appendChild(root);
    QDomElement empty = doc.createElement(QStringLiteral("Empty"));
    root.appendChild(empty);
    QDomElement section = doc.createElement(QStringLiteral("Section"));
    root.appendChild(section);
    QDomElement deep = doc.createElement(QStringLiteral("Deep"));
    deep.setAttribute(QStringLiteral("Id"), QStringLiteral("7"));
    section.appendChild(deep);
    deep.appendChild(doc.createElement(QStringLiteral("Deeper")));
    QDomElement withText = doc.createElement(QStringLiteral("Text"));
    withText.appendChild(doc.createTextNode(text));
    section.appendChild(withText);
    QDomElement mixed = doc.createElement(QStringLiteral("Mixed"));
    mixed.appendChild(doc.createTextNode(text));
    mixed.appendChild(doc.createElement(QStringLiteral("Inside")));
    mixed.appendChild(doc.createTextNode(QStringLiteral("tail")));
    QDomElement after = doc.createElement(QStringLiteral("After"));
    mixed.appendChild(after);
    root.appendChild(mixed);
    return doc;
}

QDomDocument ManyAttributes()
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("CaptureUnit"));
    doc.appendChild(root);
    const char* names[] = {"TriggerCounterValue", "CaptureMemory", "TransferMode",   "Zeta", "alpha",
                           "NumberOfSegments",    "CrossTriggering", "TriggerPosition", "B",   "A2", "A10"};
    int i = 0;
    for (const char* name : names)
        root.setAttribute(QLatin1String(name), QString::number(++i));
    QDomElement child = doc.createElement(QStringLiteral("AutoExport"));
    child.setAttribute(QStringLiteral("Radix"), QStringLiteral("1"));
    child.setAttribute(QStringLiteral("Enable"), QStringLiteral("0"));
    child.setAttribute(QStringLiteral("FileFormat"), QStringLiteral("2"));
    root.appendChild(child);
    return doc;
}

}  // namespace

class XmlDomTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { qSetGlobalQHashSeed(-1); }

    // With one attribute an element has one order: the text is QDom's own,
    // byte for byte, escapes and layout included.
    void sameAsQDom_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("indent");
        QTest::newRow("plain, one space") << "plain" << "words" << 1;
        QTest::newRow("plain, four spaces") << "plain" << "words" << 4;
        QTest::newRow("no indent") << "plain" << "words" << 0;
        QTest::newRow("no line breaks") << "plain" << "words" << -1;
        QTest::newRow("markup characters") << "a<b>c&d\"e'f" << "a<b>c&d\"e'f" << 1;
        QTest::newRow("end of a section") << "x]]>y]>z>" << "x]]>y]>z>" << 1;
        QTest::newRow("white space") << "tab\there\nline\r\nend" << "tab\there\nline\r\nend" << 1;
        QTest::newRow("outside ASCII") << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f \xf0\x9f\x98\x80 \xe6\xbc\xa2")
                                       << QString::fromUtf8("\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80") << 1;
        QTest::newRow("empty") << "" << "" << 1;
        QTest::newRow("blanks") << "  " << "  " << 2;
    }
    void sameAsQDom()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(int, indent);
        const QDomDocument doc = ShapesDocument(value, text);
        QCOMPARE(XmlDomBytes(doc, indent), doc.toByteArray(indent));
        QCOMPARE(XmlDomText(doc, indent), doc.toString(indent));
    }

    // A document type, as the memory configuration's "HwUnits", is written
    // before the root as QDom writes it.
    void documentType()
    {
        QDomDocument doc(QStringLiteral("HwUnits"));
        QDomElement root = doc.createElement(QStringLiteral("Root"));
        root.setAttribute(QStringLiteral("id"), QStringLiteral("54d86e18"));
        doc.appendChild(root);
        QCOMPARE(XmlDomBytes(doc, 1), doc.toByteArray(1));
        QVERIFY(XmlDomBytes(doc, 1).startsWith("<!DOCTYPE HwUnits>\n<Root"));
    }

    void emptyDocument()
    {
        QDomDocument doc;
        QCOMPARE(XmlDomBytes(doc, 1), doc.toByteArray(1));
        QVERIFY(XmlDomBytes(doc, 1).isEmpty());
    }

    // Whatever seed a process's hashes take, the attributes come in name
    // order and the bytes are the same.
    void attributesInNameOrder()
    {
        const QByteArray expected = "<CaptureUnit A10=\"11\" A2=\"10\" B=\"9\" CaptureMemory=\"2\" "
                                    "CrossTriggering=\"7\" NumberOfSegments=\"6\" TransferMode=\"3\" "
                                    "TriggerCounterValue=\"1\" TriggerPosition=\"8\" Zeta=\"4\" alpha=\"5\">\n"
                                    " <AutoExport Enable=\"0\" FileFormat=\"2\" Radix=\"1\"/>\n"
                                    "</CaptureUnit>\n";
        for (int seed : {1, 2, 3, 12345, 987654321}) {
            qSetGlobalQHashSeed(seed);
            const QDomDocument doc = ManyAttributes();
            QCOMPARE(XmlDomBytes(doc, 1), expected);
        }
    }

    // What is written reads back as the document that was written.
    void readsBack()
    {
        const QDomDocument doc = ShapesDocument(QStringLiteral("a<b>\"\t\r\n]]>"), QStringLiteral("t<\r\n>&"));
        QDomDocument again;
        QVERIFY(again.setContent(XmlDomBytes(doc, 1)));
        QCOMPARE(again.documentElement().attribute(QStringLiteral("Value")), QStringLiteral("a<b>\"\t\r\n]]>"));
        QCOMPARE(again.documentElement().firstChildElement(QStringLiteral("Section")).firstChildElement(
                     QStringLiteral("Text")).text(),
                 QStringLiteral("t<\r\n>&"));
        QCOMPARE(XmlDomBytes(again, 1), doc.toByteArray(1));
    }
};

ZAR_TEST(XmlDomTextTest)
#include "tst_xmldomtext.moc"

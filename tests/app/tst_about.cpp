#include "ZarTest.h"

#include "app/About.h"
#include "common/AppEdition.h"

#include <QLabel>
#include <QLayout>
#include <QTextDocument>

namespace {

QString PlainText(const QLabel* label)
{
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText().replace(QChar(0x2028), QLatin1Char('\n'));
}

bool SameImage(const QPixmap& shown, const QString& resource)
{
    const QImage expected = QPixmap(resource).toImage();
    return !expected.isNull() && shown.toImage() == expected;
}

}  // namespace

class AboutTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { AppEdition::Set(AppEdition::Kernwell); }

    void editions_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("picture");
        QTest::newRow("Kernwell") << int(AppEdition::Kernwell) << "Zarnith Kernwell-A"
                                  << ":/images/About/ZarnithKernwell-About.png";
        QTest::newRow("Drune Client") << int(AppEdition::DruneClient) << "Zarnith Drune Client-A"
                                      << ":/images/About/ZarnithDrune-Client-About.png";
    }
    void editions()
    {
        QFETCH(int, edition);
        QFETCH(QString, heading);
        QFETCH(QString, picture);
        AppEdition::Set(AppEdition::Id(edition));
        About about;
        QCOMPARE(about.objectName(), QStringLiteral("About"));
        QVERIFY(!(about.windowFlags() & Qt::WindowContextHelpButtonHint));

        auto* text = about.findChild<QLabel*>(QStringLiteral("text_label"));
        auto* image = about.findChild<QLabel*>(QStringLiteral("image_label"));
        QVERIFY(text && image);
        const QStringList lines = PlainText(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 5, qPrintable(lines.join('|')));
        QCOMPARE(lines.at(0), heading);
        QCOMPARE(lines.at(1), QStringLiteral("Version 2.5.2 (Build 260930)"));
        QVERIFY(lines.at(2).contains(QLatin1String("ZARNITH Labs")));
        QCOMPARE(lines.last(), QStringLiteral("AMD, the AMD Arrow logo, Artix, Kintex, Ultrascale, Ultrascale+, "
                                              "Versal, Virtex, Vivado, Zynq and combinations thereof are "
                                              "trademarks of Advanced Micro Devices, Inc."));
        QVERIFY(!text->text().contains(QLatin1String("BUILD_TARGET")));
        QVERIFY(!text->text().contains(QLatin1String("0.0.0")));
        QVERIFY(text->wordWrap());

        QVERIFY(!image->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(SameImage(image->pixmap(Qt::ReturnByValue), picture));
        QVERIFY(image->hasScaledContents());

        // Fixed at the form's size plus 5 pixels each way.
        QCOMPARE(about.minimumSize(), QSize(430, 355));
        QCOMPARE(about.maximumSize(), QSize(430, 355));
    }

    // Every text fits: laid out at its fixed size, the labels get at least
    // the height their content needs.
    void nothingClipped_data() { editions_data(); }
    void nothingClipped()
    {
        QFETCH(int, edition);
        AppEdition::Set(AppEdition::Id(edition));
        About about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        auto* text = about.findChild<QLabel*>(QStringLiteral("text_label"));
        auto* image = about.findChild<QLabel*>(QStringLiteral("image_label"));
        QCOMPARE(about.size(), QSize(430, 355));
        QVERIFY2(text->heightForWidth(text->width()) <= text->height(),
                 qPrintable(QStringLiteral("text needs %1 px, has %2")
                                .arg(text->heightForWidth(text->width()))
                                .arg(text->height())));
        QVERIFY(text->geometry().bottom() < about.height());
        const QString shot = qEnvironmentVariable("ZAR_ABOUT_SCREENSHOT");
        if (!shot.isEmpty())
            QVERIFY(about.grab().save(shot.arg(edition)));
        // The picture keeps its proportions within a few pixels.
        const QSize native = image->pixmap(Qt::ReturnByValue).size();
        const double shown = double(image->width()) / image->height();
        QVERIFY2(qAbs(shown - double(native.width()) / native.height()) < 0.2,
                 qPrintable(QStringLiteral("%1x%2").arg(image->width()).arg(image->height())));

    }
};

ZAR_TEST(AboutTest)
#include "tst_about.moc"

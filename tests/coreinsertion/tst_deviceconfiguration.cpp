// The firmware update page of a probe model: hexadecimal revisions and
// builds, the image switches and the file pickers.
#include "ZarTest.h"

#include "coreinsertion/DeviceConfiguration.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class DeviceConfigurationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hexadecimalFields()
    {
        DeviceConfiguration page(QStringLiteral("ZP2"));
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("probeName_label"))->text(), QStringLiteral("ZP2"));
        auto* revision = page.findChild<QLineEdit*>(QStringLiteral("goldenFpgaRevision_lineEdit"));
        QCOMPARE(page.GoldenFpgaRevision(), 0u);
        page.SetGoldenFpgaRevision(0x1A2B);
        QCOMPARE(revision->text(), QStringLiteral("1a2b"));
        QCOMPARE(page.GoldenFpgaRevision(), 0x1A2Bu);
        page.SetApplicationFpgaBuild(0xFFFFFFFF);
        QCOMPARE(page.ApplicationFpgaBuild(), 0xFFFFFFFFu);

        // Only hexadecimal digits get in.
        auto* build = page.findChild<QLineEdit*>(QStringLiteral("applicationFpgaBuild_lineEdit"));
        build->clear();
        build->setFocus();
        QTest::keyClicks(build, QStringLiteral("0xG7fZ"));
        QCOMPARE(build->text(), QStringLiteral("07f"));
        QCOMPARE(page.ApplicationFpgaBuild(), 0x7Fu);
    }

    void imagesAndFlags()
    {
        DeviceConfiguration page(QStringLiteral("ZP3"));
        page.SetGoldenImageEnabled(false);
        page.SetGoldenImageFile(QStringLiteral("/fw/golden.bit"));
        page.SetGoldenAllowDowngrade(true);
        page.SetApplicationImageEnabled(true);
        page.SetApplicationForceUpdate(true);
        QVERIFY(!page.GoldenImageEnabled());
        QCOMPARE(page.GoldenImageFile(), QStringLiteral("/fw/golden.bit"));
        QVERIFY(page.GoldenAllowDowngrade());
        QVERIFY(page.ApplicationImageEnabled());
        QVERIFY(page.ApplicationForceUpdate());
        QVERIFY(!page.ApplicationAllowDowngrade());
        // An unchecked box keeps its values.
        page.findChild<QGroupBox*>(QStringLiteral("applicationImage_groupBox"))->setChecked(false);
        QVERIFY(!page.ApplicationImageEnabled());
        QVERIFY(page.ApplicationForceUpdate());
    }

    void pickingFiles()
    {
        DeviceConfiguration page(QStringLiteral("ZP2"));
        QStringList asked;
        QString answer = QStringLiteral("/fw/app.bit");
        page.SetFileChooser([&](const QString& title, const QString& filter, const QString& start) {
            asked << title << filter << start;
            return answer;
        });
        page.SetApplicationImageFile(QStringLiteral("/old/app.bit"));
        page.findChild<QPushButton*>(QStringLiteral("applicationImageFile_pushButton"))->click();
        QCOMPARE(asked, (QStringList{"Select Application Image File", "Firmware image file (*.bit)", "/old/app.bit"}));
        auto* file = page.findChild<QLineEdit*>(QStringLiteral("applicationImageFile_lineEdit"));
        QCOMPARE(file->text(), QStringLiteral("/fw/app.bit"));
        QCOMPARE(file->toolTip(), QStringLiteral("/fw/app.bit"));

        // Cancelling changes nothing.
        answer.clear();
        page.findChild<QPushButton*>(QStringLiteral("applicationImageFile_pushButton"))->click();
        QCOMPARE(file->text(), QStringLiteral("/fw/app.bit"));
        QCOMPARE(file->toolTip(), QStringLiteral("/fw/app.bit"));

        asked.clear();
        answer = QStringLiteral("/fw/params.bin");
        page.findChild<QPushButton*>(QStringLiteral("parametersImageFile_pushButton"))->click();
        QCOMPARE(asked.value(0), QStringLiteral("Select Parameters File"));
        QCOMPARE(asked.value(1), QStringLiteral("Parameters file (*.bin)"));
        QCOMPARE(page.findChild<QLineEdit*>(QStringLiteral("parametersImageFile_lineEdit"))->text(),
                 QStringLiteral("/fw/params.bin"));
    }
};

ZAR_TEST(DeviceConfigurationTest)
#include "tst_deviceconfiguration.moc"

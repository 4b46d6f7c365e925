#include "ZarTest.h"
#include "WidgetLook.h"

#include "app/OptionsDialog.h"
#include "common/AppEdition.h"
#include "common/AppPersistentSettings.h"
#include "config/CfgDB.h"
#include "unitclient/DruneClient.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

template <class T>
T* Child(QWidget* dialog, const char* name)
{
    T* child = dialog->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

QCheckBox* Box(QWidget* dialog, const char* name)
{
    return Child<QCheckBox>(dialog, name);
}

void Press(QWidget* dialog, const char* name)
{
    Child<QPushButton>(dialog, name)->click();
}

const char* const CheckBoxes[] = {"confirmRemovingCaptureUnit_checkBox", "confirmRemovingDataGroup_checkBox",
                                  "confirmClose_checkBox", "saveProjectFile_checkBox",
                                  "deleteRemoteProjectFile_checkBox"};
const char* const BoolKeys[] = {"CoreInsertion/CaptureUnit/ConfirmRemove", "CoreInsertion/DataGroup/ConfirmRemove",
                                "OnClose/Confirm", "OnClose/SaveProject", "OnClose/DeleteRemoteProject"};

// Both links of UltraScale+ GTY transceivers, lane 0 of each off its default.
void SetSwings(CfgDB& project, bool advanced)
{
    CfgDBLinkSettings* links = project.CoreInsertion()->LinkSettings();
    for (CfgDBTxDiffCtrl* swing : {&links->Upstream().TxDiffCtrl(), &links->Downstream().TxDiffCtrl()}) {
        swing->SetFamily(false, true, false, QStringLiteral("GTY"));
        swing->SetAdvanced(advanced);
        QCOMPARE(swing->SetValue(0, 390), 0);
    }
}

}  // namespace

class OptionsDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        AppEdition::Set(AppEdition::Kernwell);
        for (AppEdition::Id edition : {AppEdition::Kernwell, AppEdition::DruneClient})
            AppPersistentSettings(AppEdition::Organisation(), AppEdition::Title(edition)).clear();
    }
    void cleanup() { AppEdition::Set(AppEdition::Kernwell); }

    // What each edition shows, with nothing stored yet.
    void defaults_data()
    {
        QTest::addColumn<int>("edition");
        QTest::newRow("Kernwell") << int(AppEdition::Kernwell);
        QTest::newRow("Drune Client") << int(AppEdition::DruneClient);
    }
    void defaults()
    {
        QFETCH(int, edition);
        AppEdition::Set(AppEdition::Id(edition));
        const bool kernwell = edition == AppEdition::Kernwell;
        CfgDB project;
        OptionsDialog dialog(&project, nullptr);
        QCOMPARE(dialog.objectName(), QStringLiteral("OptionsDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
        auto* timeout = Child<QComboBox>(&dialog, "vivadoLinkTimeout_comboBox");
        QStringList choices;
        for (int i = 0; i < timeout->count(); ++i)
            choices << timeout->itemText(i);
        QCOMPARE(choices,
                 (QStringList{"30 seconds", "1 minute", "5 minutes", "15 minutes", "1 hour", "No timeout"}));
        QCOMPARE(timeout->currentText(), QStringLiteral("15 minutes"));
        QCOMPARE(Child<QLineEdit>(&dialog, "vivadoMaxThreadCount_lineEdit")->text(), QStringLiteral("32"));
        for (int i = 0; i < 4; ++i)
            QVERIFY2(!Box(&dialog, CheckBoxes[i])->isChecked(), CheckBoxes[i]);
        QVERIFY(Box(&dialog, "deleteRemoteProjectFile_checkBox")->isChecked());
        QVERIFY(!Box(&dialog, "transceivers_advanced_settings_checkBox")->isChecked());
        QCOMPARE(Child<QComboBox>(&dialog, "digitGrouping_comboBox")->currentText(), QStringLiteral(","));

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(QApplication::focusWidget(), Child<QPushButton>(&dialog, "ok_pushButton"));
        QCOMPARE(Child<QWidget>(&dialog, "vivado_widget")->isVisible(), kernwell);
        QCOMPARE(Child<QWidget>(&dialog, "captureUnits_widget")->isVisible(), kernwell);
        QCOMPARE(Child<QWidget>(&dialog, "transceivers_widget")->isVisible(), kernwell);
        QVERIFY(Child<QWidget>(&dialog, "applicationClose_widget")->isVisible());
        QVERIFY(Child<QWidget>(&dialog, "miscSettings_widget")->isVisible());
        QCOMPARE(Box(&dialog, "deleteRemoteProjectFile_checkBox")->isVisible(), !kernwell);
        QCOMPARE(Child<QLabel>(&dialog, "deleteRemoteProjectFile_label")->isVisible(), !kernwell);
        QVERIFY2(WidgetLook::Clipped(&dialog).isEmpty(), qPrintable(WidgetLook::Clipped(&dialog).join('\n')));
        WidgetLook::Snapshot(&dialog, QStringLiteral("OptionsDialog-") + AppEdition::Title());
    }

    // A stored time-out shows its choice; one that is no choice shows the
    // first, and OK then stores that one.
    void storedTimeout_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("written");
        QTest::newRow("no such choice") << 45000 << "30 seconds" << 30000;
        QTest::newRow("1 hour") << 3600000 << "1 hour" << 3600000;
        QTest::newRow("no timeout") << 0 << "No timeout" << 0;
    }
    void storedTimeout()
    {
        QFETCH(int, stored);
        QFETCH(QString, shown);
        QFETCH(int, written);
        AppPersistentSettings().setValue("VivadoInt/DefaultTimeout", stored);
        OptionsDialog dialog(nullptr, nullptr);
        QCOMPARE(Child<QComboBox>(&dialog, "vivadoLinkTimeout_comboBox")->currentText(), shown);
        QSignalSpy changed(&dialog, &OptionsDialog::VivadoLinkTimeoutChanged);
        Press(&dialog, "ok_pushButton");
        QCOMPARE(AppPersistentSettings().value("VivadoInt/DefaultTimeout"), QVariant(written));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toInt(), written);
    }

    void storedValuesShownAndKept()
    {
        {
            AppPersistentSettings settings;
            settings.setValue("Vivado/MaxThreadCount", 8u);
            for (const char* key : BoolKeys)
                settings.setValue(key, true);
            settings.setValue("Settings/DigitGrouping", ".");
        }
        OptionsDialog dialog(nullptr, nullptr);
        QCOMPARE(Child<QLineEdit>(&dialog, "vivadoMaxThreadCount_lineEdit")->text(), QStringLiteral("8"));
        for (const char* box : CheckBoxes)
            QVERIFY2(Box(&dialog, box)->isChecked(), box);
        QCOMPARE(Child<QComboBox>(&dialog, "digitGrouping_comboBox")->currentText(), QStringLiteral("."));
        Press(&dialog, "ok_pushButton");
        AppPersistentSettings settings;
        QCOMPARE(settings.value("Vivado/MaxThreadCount").toUInt(), 8u);
        for (const char* key : BoolKeys)
            QCOMPARE(settings.value(key), QVariant(true));
        QCOMPARE(settings.value("Settings/DigitGrouping"), QVariant(QStringLiteral(".")));
    }

    void unknownDigitGroupingShowsComma()
    {
        AppPersistentSettings().setValue("Settings/DigitGrouping", "'");
        OptionsDialog dialog(nullptr, nullptr);
        QCOMPARE(Child<QComboBox>(&dialog, "digitGrouping_comboBox")->currentText(), QStringLiteral(","));
    }

    void threadCountTakesDigitsOnly()
    {
        OptionsDialog dialog(nullptr, nullptr);
        dialog.show();
        auto* field = Child<QLineEdit>(&dialog, "vivadoMaxThreadCount_lineEdit");
        field->clear();
        QTest::keyClicks(field, QStringLiteral("a-1+6x"));
        QCOMPARE(field->text(), QStringLiteral("16"));
        Press(&dialog, "ok_pushButton");
        QCOMPARE(AppPersistentSettings().value("Vivado/MaxThreadCount").toUInt(), 16u);

        // Only values that fit are taken: the digit that would overflow is
        // refused as it is typed.
        OptionsDialog large(nullptr, nullptr);
        auto* largeField = Child<QLineEdit>(&large, "vivadoMaxThreadCount_lineEdit");
        largeField->clear();
        QTest::keyClicks(largeField, QStringLiteral("99999999999"));
        QCOMPARE(largeField->text(), QStringLiteral("999999999"));
        largeField->clear();
        QTest::keyClicks(largeField, QStringLiteral("4294967295"));
        QCOMPARE(largeField->text(), QStringLiteral("4294967295"));
        Press(&large, "ok_pushButton");
        QCOMPARE(AppPersistentSettings().value("Vivado/MaxThreadCount").toUInt(), 4294967295u);

        OptionsDialog again(nullptr, nullptr);
        Child<QLineEdit>(&again, "vivadoMaxThreadCount_lineEdit")->clear();
        Press(&again, "ok_pushButton");
        AppPersistentSettings settings;
        QVERIFY(settings.contains("Vivado/MaxThreadCount"));
        QCOMPARE(settings.value("Vivado/MaxThreadCount").toUInt(), 0u);
    }

    // Every key is written, those of hidden fields with the values they
    // were loaded with; the unit client gets the delete flag.
    void okWritesEveryKey_data()
    {
        QTest::addColumn<int>("edition");
        QTest::newRow("Kernwell") << int(AppEdition::Kernwell);
        QTest::newRow("Drune Client") << int(AppEdition::DruneClient);
    }
    void okWritesEveryKey()
    {
        QFETCH(int, edition);
        AppEdition::Set(AppEdition::Id(edition));
        DruneClient client;
        QVERIFY(!client.DeleteRemoteProject());
        OptionsDialog dialog(nullptr, &client);
        Press(&dialog, "ok_pushButton");
        AppPersistentSettings settings;
        QCOMPARE(settings.value("VivadoInt/DefaultTimeout"), QVariant(900000));
        QCOMPARE(settings.value("Vivado/MaxThreadCount").toUInt(), 32u);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(settings.value(BoolKeys[i]), QVariant(false));
        QCOMPARE(settings.value("OnClose/DeleteRemoteProject"), QVariant(true));
        QCOMPARE(settings.value("Settings/DigitGrouping"), QVariant(QStringLiteral(",")));
        QVERIFY(client.DeleteRemoteProject());

        OptionsDialog again(nullptr, &client);
        Box(&again, "deleteRemoteProjectFile_checkBox")->setChecked(false);
        Press(&again, "ok_pushButton");
        QVERIFY(!client.DeleteRemoteProject());
        QCOMPARE(AppPersistentSettings().value("OnClose/DeleteRemoteProject"), QVariant(false));
    }

    // The project's TX swing flag: clearing it puts every lane of both links
    // back to the default, even when it was clear already.
    void advancedTransceivers_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::newRow("cleared") << true << false;
        QTest::newRow("already clear") << false << false;
        QTest::newRow("kept") << true << true;
        QTest::newRow("set") << false << true;
    }
    void advancedTransceivers()
    {
        QFETCH(bool, before);
        QFETCH(bool, after);
        CfgDB project;
        SetSwings(project, before);
        OptionsDialog dialog(&project, nullptr);
        auto* advanced = Box(&dialog, "transceivers_advanced_settings_checkBox");
        QCOMPARE(advanced->isChecked(), before);
        advanced->setChecked(after);
        QSignalSpy changed(&dialog, &OptionsDialog::AdvancedTransceiverSettings);
        Press(&dialog, "ok_pushButton");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toBool(), after);
        const CfgDBLinkSettings* links = project.CoreInsertion()->LinkSettings();
        for (const CfgDBTxDiffCtrl* swing : {&links->Upstream().TxDiffCtrl(), &links->Downstream().TxDiffCtrl()}) {
            QCOMPARE(swing->Advanced(), after);
            QCOMPARE(swing->Value(0), after ? 390 : 950);
            QCOMPARE(swing->Value(1), 950);
        }
    }

    // Drune Client hides the transceivers and writes the project's flag
    // back as it was.
    void hiddenTransceiverFlagKept()
    {
        AppEdition::Set(AppEdition::DruneClient);
        CfgDB project;
        SetSwings(project, true);
        OptionsDialog dialog(&project, nullptr);
        Press(&dialog, "ok_pushButton");
        QVERIFY(OptionsDialog::AdvancedTransceivers(project));
        QCOMPARE(project.CoreInsertion()->LinkSettings()->Upstream().TxDiffCtrl().Value(0), 390);
    }

    void restoreDefaults()
    {
        AppPersistentSettings().setValue("Settings/DigitGrouping", ".");
        CfgDB project;
        SetSwings(project, false);
        OptionsDialog dialog(&project, nullptr);
        Child<QLineEdit>(&dialog, "vivadoMaxThreadCount_lineEdit")->setText(QStringLiteral("4"));
        Press(&dialog, "restoreDefaults_pushButton");
        QCOMPARE(Child<QComboBox>(&dialog, "vivadoLinkTimeout_comboBox")->currentText(), QStringLiteral("1 minute"));
        for (const char* box : CheckBoxes)
            QVERIFY2(Box(&dialog, box)->isChecked(), box);
        QCOMPARE(Child<QLineEdit>(&dialog, "vivadoMaxThreadCount_lineEdit")->text(), QStringLiteral("4"));
        QVERIFY(!Box(&dialog, "transceivers_advanced_settings_checkBox")->isChecked());
        QCOMPARE(Child<QComboBox>(&dialog, "digitGrouping_comboBox")->currentText(), QStringLiteral("."));

        // Nothing is written before OK.
        QSignalSpy timeouts(&dialog, &OptionsDialog::VivadoLinkTimeoutChanged);
        QSignalSpy advanced(&dialog, &OptionsDialog::AdvancedTransceiverSettings);
        Press(&dialog, "cancel_pushButton");
        AppPersistentSettings settings;
        QCOMPARE(settings.allKeys(), QStringList{"Settings/DigitGrouping"});
        QCOMPARE(timeouts.count(), 0);
        QCOMPARE(advanced.count(), 0);
        QCOMPARE(project.CoreInsertion()->LinkSettings()->Upstream().TxDiffCtrl().Value(0), 390);
    }
};

ZAR_TEST(OptionsDialogTest)
#include "tst_optionsdialog.moc"

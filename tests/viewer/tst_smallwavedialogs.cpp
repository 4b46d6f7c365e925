// The small dialogs of the wave commands as the user meets them: the sample
// field of Go To Sample with its limit, and the rename dialog with and
// without its extra button.
#include "ZarTest.h"

#include "../insertion/ModalDialogs.h"

#include "viewer/widgets/SmallWaveDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class SmallWaveDialogsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void goToSampleKeepsTheFieldWithinTheMaximum()
    {
        GoToSampleDialog dialog;
        dialog.SetMaximumSample(999);
        dialog.SetCurrentSample(10);
        QStringList seen;
        WhenShown<GoToSampleDialog>([&seen](GoToSampleDialog* shown) {
            auto* field = shown->findChild<QLineEdit*>("sampleNumber_lineEdit");
            seen << field->text() << shown->findChild<QLabel*>("maximumValue_label")->text();
            field->setText("1200");
            seen << field->text();
            field->clear();
            seen << field->text();
            field->setText("999");
            seen << field->text();
            Press(shown, "ok_pushButton");
        });
        dialog.exec();
        QCOMPARE(seen, (QStringList{"10", "999", "10", "10", "999"}));
        QVERIFY(dialog.Accepted());
        QCOMPARE(dialog.Value(), quint64(999));
    }

    void goToSampleCancelled()
    {
        GoToSampleDialog dialog;
        PressWhenShown<GoToSampleDialog>("cancel_pushButton");
        dialog.exec();
        QVERIFY(!dialog.Accepted());
    }

    void renameShowsItsExtraButtonOnlyWithAText()
    {
        RenameDialog plain;
        QVERIFY(plain.findChild<QPushButton*>("action_pushButton")->isHidden());

        RenameDialog withAction;
        withAction.SetActionText("Reset to Default");
        withAction.SetText("old");
        bool shown = false;
        WhenShown<RenameDialog>([&shown](RenameDialog* dialog) {
            auto* button = dialog->findChild<QPushButton*>("action_pushButton");
            shown = button->isVisible() && button->text() == "Reset to Default";
            button->click();
        });
        const int result = withAction.exec();
        QVERIFY(shown);
        QVERIFY(withAction.ActionPressed());
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(withAction.Text(), QString("old"));
    }
};

ZAR_TEST(SmallWaveDialogsTest)
#include "tst_smallwavedialogs.moc"

#include "VersionInfoDialog.h"
#include "common/AppKeys.h"

#include "ui_VersionInfoDialog.h"

#include "app/AppImages.h"
#include "app/VersionCheck.h"
#include "app/WebPage.h"
#include "common/AppPersistentSettings.h"
#include "common/MakerLinks.h"


VersionInfoDialog::VersionInfoDialog(QWidget* parent) : QDialog(parent)
{
    InitAppImages();
    ui = new Ui::VersionInfoDialog;
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->downloadLink_label->SetSunkenWhenPressed(false);

    // Passes through the change slot unless it is index 0, so a missing
    // interval is stored as its default.
    ui->reminder_comboBox->setCurrentIndex(int(VersionReminderInterval()));
    connect(ui->downloadLink_label, &ClickableLabel::Clicked, this,
            &VersionInfoDialog::openDownload_label_linkClicked);
}

VersionInfoDialog::~VersionInfoDialog()
{
    if (shown) {
        AppPersistentSettings settings;
        settings.setValue(AppKey::VersionReminderLast,
                          VersionReminderStamp(QDateTime::currentDateTime()));
    }
    delete ui;
}

void VersionInfoDialog::ShowValues()
{
    QString status;
    if (newestVersion.isEmpty()) {
        newestVersion = QStringLiteral("???");
        status = QStringLiteral("<font color='%1'>Unable to retrieve version information.</font>")
                     .arg(QStringLiteral("#FF5555"));
    } else if (upToDate) {
        status = QStringLiteral("<font color='%1'>Up to date.</font>").arg(QStringLiteral("#12DB12"));
    } else {
        status = QStringLiteral("<font color='%1'>New version available.</font>").arg(QStringLiteral("#87CDDE"));
    }
    ui->statusValue_label->setText(status);
    ui->currentVersionValue_label->setText(QStringLiteral("%1 (%2)").arg(currentVersion, currentBuild));
    ui->newVersionValue_label->setText(newestBuild.isEmpty()
                                           ? QStringLiteral("%1").arg(newestVersion)
                                           : QStringLiteral("%1 (%2)").arg(newestVersion, newestBuild));
}

int VersionInfoDialog::exec()
{
    ShowValues();
    shown = true;
    return QDialog::exec();
}

void VersionInfoDialog::on_reminder_comboBox_currentIndexChanged(int index)
{
    // An interval outside the list leaves the box without a choice; that
    // is nothing to store.
    if (index < 0)
        return;
    AppPersistentSettings settings;
    settings.setValue(AppKey::VersionReminderInterval, unsigned(index));
}

void VersionInfoDialog::openDownload_label_linkClicked()
{
    OpenWebPage(QString::fromLatin1(MakerLinks::Downloads));
}

void VersionInfoDialog::on_close_pushButton_clicked()
{
    close();
}

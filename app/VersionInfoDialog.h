// Shows the running and the newest published version, whether an update is
// available, a link to the download page and the reminder interval. Closing
// a shown dialog records when the user was last told.
#pragma once

#include <QDialog>

namespace Ui {
class VersionInfoDialog;
}

class VersionInfoDialog : public QDialog
{
    Q_OBJECT
public:
    explicit VersionInfoDialog(QWidget* parent = nullptr);
    ~VersionInfoDialog() override;

    void SetCurrentVersion(const QString& text) { currentVersion = text; }
    void SetCurrentBuild(const QString& text) { currentBuild = text; }
    void SetNewestVersion(const QString& text) { newestVersion = text; }
    void SetNewestBuild(const QString& text) { newestBuild = text; }
    void SetUpToDate(bool upToDate) { this->upToDate = upToDate; }

public Q_SLOTS:
    void on_close_pushButton_clicked();
    void on_reminder_comboBox_currentIndexChanged(int index);
    void openDownload_label_linkClicked();
    // Fills the values and runs the dialog modally.
    int exec() override;

private:
    void ShowValues();

    Ui::VersionInfoDialog* ui;
    QString currentVersion;
    QString currentBuild;
    QString newestVersion;
    QString newestBuild;
    bool upToDate = false;
    bool shown = false;
};

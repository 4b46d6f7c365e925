// Asks what a new project starts from: the target platform, the project type
// (the insertion flow), the project name and the folder to create it in.
// Create checks the folder and asks before an existing project file is taken
// over, then writes vendor, platform and flow into the project record. The
// dialog writes no file: the caller saves the project under ProjectPath.
#pragma once

#include <QDialog>

class CfgDB;

namespace Ui {
class NewProjectDialog;
}

class NewProjectDialog : public QDialog
{
    Q_OBJECT
public:
    // The record is filled on Create; it is not owned.
    explicit NewProjectDialog(CfgDB* project, QWidget* parent = nullptr);
    ~NewProjectDialog() override;

    // "<folder>/<name>" as typed, without an extension.
    QString ProjectPath() const;

public Q_SLOTS:
    // Runs the dialog modally: 0 when a project is to be created, 1 when
    // not (Cancel, window closed).
    int exec() override;
    // Shows the description of the project type with that index.
    void SetHint(int index);

private Q_SLOTS:
    void on_projectType_comboBox_currentIndexChanged(int index);
    void on_browse_pushButton_clicked();
    void on_cancel_pushButton_clicked();
    void on_create_pushButton_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The descriptions wrap, so the room they need depends on the width
    // the dialog gives them; the taller one sets the height.
    void FitDescriptions();
    void AddDescriptionPage(const QStringList& paragraphs);

    Ui::NewProjectDialog* ui;
    CfgDB* project;  // not owned
    int outcome = 1;
};

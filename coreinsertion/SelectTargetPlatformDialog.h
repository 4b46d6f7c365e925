// Asks for the capture hardware of a project that names none (a project made
// by an earlier version): a modal dialog with the four target platforms.
// Apply writes the choice into the project record; closing the dialog any
// other way changes nothing.
#pragma once

#include <QDialog>

class CfgDB;
class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;

class SelectTargetPlatformDialog : public QDialog
{
    Q_OBJECT
public:
    // The project is not owned and must outlive the dialog.
    explicit SelectTargetPlatformDialog(CfgDB* project, QWidget* parent = nullptr);

    QComboBox* PlatformComboBox() const { return platformComboBox; }
    QLabel* ExplanationLabel() const { return explanationLabel; }
    QPushButton* ApplyButton() const { return applyButton; }

protected:
    // Escape does not close the dialog: only Apply (or the title bar) does.
    void keyPressEvent(QKeyEvent* event) override;

private Q_SLOTS:
    void on_apply_pushButton_clicked();

private:
    CfgDB* project;
    QComboBox* platformComboBox = nullptr;
    QLabel* explanationLabel = nullptr;
    QPushButton* applyButton = nullptr;
};

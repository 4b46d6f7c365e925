// Shows the pending ECO tasks (per capture unit and data group, the probes
// to disconnect and to connect) as read-only text before the flow changes
// the design, and tells whether the user chose Apply.
#pragma once

#include <QDialog>
#include <QTextCursor>

class EcoItemTree;
class EcoPendingTasks;
class QGroupBox;
class QPushButton;
class QTextDocument;
class QTextEdit;

class EcoTasksDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EcoTasksDialog(QWidget* parent = nullptr);
    ~EcoTasksDialog() override;

    // Writes the text and runs the dialog modally.
    void ShowTasks(const EcoPendingTasks& tasks, const EcoItemTree& tree);
    // Only writes the text.
    void WriteTasks(const EcoPendingTasks& tasks, const EcoItemTree& tree);
    bool IsApplied() const { return applied; }
    QString Text() const;

private Q_SLOTS:
    void on_cancel_pushButton_clicked();
    void on_apply_pushButton_clicked();

private:
    void AddLine(const QString& text, int margin, int pointSizeIncrease);

    QGroupBox* groupBox;
    QTextEdit* textEdit;
    QPushButton* cancelButton;
    QPushButton* applyButton;
    QTextDocument* document;
    QTextCursor* cursor;
    bool applied = false;
};

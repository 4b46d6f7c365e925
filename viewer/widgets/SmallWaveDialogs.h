// The small dialogs and prompts of the wave panel's commands: the sample to
// go to, a one-line rename with an optional extra button, and the name
// prompts of Make Group and Add Separator with the tree edits they serve.
#pragma once

#include <QDialog>

#include <functional>

class CfgObject;
class ObjectReorder;
class QLabel;
class QLineEdit;
class QPushButton;
class WavesCfg;

// "Go To Sample": a sample number from 0 to the maximum; a text that is no
// number in range reverts to the last good one.
class GoToSampleDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GoToSampleDialog(QWidget* parent = nullptr);

    // -1: none.
    void SetMaximumSample(qint64 maximum) { maximumSample = maximum; }
    void SetCurrentSample(qint64 sample) { currentSample = sample; }
    bool Accepted() const { return accepted; }
    // The field's text as an unsigned decimal number.
    quint64 Value() const;

public Q_SLOTS:
    int exec() override;

private Q_SLOTS:
    void on_sampleNumber_lineEdit_textChanged(const QString& text);
    void on_ok_pushButton_clicked();
    void on_cancel_pushButton_clicked();

private:
    QLineEdit* sampleEdit = nullptr;
    QLabel* maximumLabel = nullptr;
    qint64 currentSample = -1;
    qint64 maximumSample = -1;
    bool accepted = false;
};

// A one-line text dialog; the caller sets the title, the label, the text
// and, to show the extra button, its text.
class RenameDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RenameDialog(QWidget* parent = nullptr);

    void SetLabelText(const QString& text);
    void SetText(const QString& text);
    QString Text() const;
    // Shows the extra button with this text.
    void SetActionText(const QString& text);
    // The extra button was pressed (the dialog closed rejected).
    bool ActionPressed() const { return action; }

public Q_SLOTS:
    int exec() override;

private Q_SLOTS:
    void on_action_pushButton_clicked();

private:
    QLabel* label = nullptr;
    QLineEdit* lineEdit = nullptr;
    QPushButton* actionButton = nullptr;
    bool action = false;
};

// Asks for a name on the GUI thread (from any thread): the title, the label;
// returns the text entered, empty when cancelled.
using WaveNamePrompt = std::function<QString(const QString& title, const QString& label)>;
// The prompt of the two operations below: a text-input box.
QString AskNameOnGuiThread(QObject* context, const QString& title, const QString& label, bool wide);

// Make Group and Split Group.
class GroupMake
{
public:
    // prompt: null asks with a text-input box on the GUI thread.
    GroupMake(WavesCfg* cfg, ObjectReorder* reorder, WaveNamePrompt prompt = nullptr);

    // The selected objects into a new group of the name asked for, where the
    // first of them stood. -1 when nothing is selected.
    int MakeGroup();
    // The first selected group's children where it stood, the group gone.
    // -1 when nothing is selected or the first selected object is no group.
    int SplitGroup();

private:
    WavesCfg* cfg;
    ObjectReorder* reorder;
    WaveNamePrompt prompt;
};

// Add Separator.
class SeparatorAdd
{
public:
    SeparatorAdd(WavesCfg* cfg, ObjectReorder* reorder, WaveNamePrompt prompt = nullptr);

    // A separator of the name asked for just after the first selected object
    // (the start of a group's children, after a whole bus). 0, also when the
    // name is empty (nothing is added then); -1 when nothing is selected.
    int AddSeparator();

private:
    WavesCfg* cfg;
    ObjectReorder* reorder;
    WaveNamePrompt prompt;
};

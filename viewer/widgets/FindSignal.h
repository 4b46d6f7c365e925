// The modeless "Find Signal" dialog: a text with its earlier entries, and
// the whole-word, case and wrap-around options. Find Next and Find Previous
// become name-search actions; the panel answers a failed search through
// SetMessage. Its state lives on in the configuration's search history.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class UserAction;
class WaveSearchHistory;

class FindSignal : public QDialog
{
    Q_OBJECT
public:
    FindSignal(WaveSearchHistory* history, QWidget* parent = nullptr);
    ~FindSignal() override;

Q_SIGNALS:
    void UserActionEvent(UserAction* action);

public Q_SLOTS:
    // Shows text in the message line and erases it after timeout ms.
    void SetMessage(const QString& text, qint32 timeout);
    void on_findNext_pushButton_clicked();
    void on_findPrevious_pushButton_clicked();
    void on_close_pushButton_clicked();
    void EraseMessage();

private:
    void Find(bool forward);
    // The current text to the front of the list, once; list and options
    // into the history.
    void SaveState();

    WaveSearchHistory* history;
    QComboBox* findValue_comboBox;
    QCheckBox* matchWholeWord_checkBox;
    QCheckBox* matchCase_checkBox;
    QCheckBox* wrapAround_checkBox;
    QLabel* messasge_label;
    QPushButton* findNext_pushButton;
    QPushButton* findPrevious_pushButton;
    QPushButton* close_pushButton;
    QTimer* eraseTimer;
};

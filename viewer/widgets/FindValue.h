// The modeless "Find Value" dialog: moves the current marker to the next or
// previous value of the first selected wave whose text, in the wave's
// radix, contains (or with whole word equals) the value asked for.
//
// The search runs as a task of the global thread pool; one at a time: a
// Find while one runs is ignored. The dialog waits for its task when it is
// destroyed, and the task hands its result back on the GUI thread.
#pragma once

#include <QDialog>

#include <atomic>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class SdfIntf;
class WaveMarkerAccess;
class WavesCfg;

class FindValue : public QDialog
{
    Q_OBJECT
public:
    FindValue(WavesCfg* cfg, SdfIntf* sdf, WaveMarkerAccess* markers, QWidget* parent = nullptr);
    ~FindValue() override;

    // Whether a search runs now.
    bool Searching() const { return searching; }

Q_SIGNALS:
    void ShowMessage(const QString& text);
    // The current marker moved to sample (GUI thread).
    void ValueFound(quint64 sample);

public Q_SLOTS:
    // The selection changed: the label and the fields again.
    void UpdateSignal();
    void on_findPrevious_pushButton_clicked();
    void on_findNext_pushButton_clicked();
    void on_close_pushButton_clicked();
    void ShowMessageSlot(const QString& text);
    void EraseMessage();

private:
    void Find(bool forward);
    // GUI thread: the task's answer, -1 for none.
    void SearchDone(qint64 sample);

    WavesCfg* cfg;
    SdfIntf* sdf;
    WaveMarkerAccess* markers;
    quint8 direction = 0;
    quint64 position = 0;
    QString searchText;
    bool matchWholeWord = true;
    qint32 radix = 2;
    std::atomic<bool> searching{false};

    QLabel* selectedSignals_label;
    QLineEdit* value_lineEdit;
    QCheckBox* matchWholeWord_checkBox;
    QLabel* messasge_label;
    QPushButton* findPrevious_pushButton;
    QPushButton* findNext_pushButton;
    QPushButton* close_pushButton;
    QTimer* eraseTimer;
};

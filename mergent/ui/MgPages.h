// The fusion tool's pages: the input files (one tab per raw capture, with
// its settings and its signal tree), the output configuration and the
// generation log. Each page edits the window's MgProject in place and
// rebuilds itself from it after a load (Refresh).
#pragma once

#include <QWidget>

class MgCmd;
class MgProject;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class MgInputFilesPage : public QWidget
{
    Q_OBJECT
public:
    MgInputFilesPage(MgProject* project, QWidget* parent = nullptr);
    void Refresh();
    // Adds an input for the raw data info file (empty: a blank tab).
    void AddFile(const QString& rawInfoPath);
    QTabWidget* Tabs() const { return tabs; }
    // Off: warnings and notes go to Message only.
    void SetMessageBoxes(bool on) { messageBoxes = on; }

    // Answers the commands about the input files (whether a file is used,
    // a master box changed, a file loaded, cross-triggering switched, file
    // information, input signals); true when it handled cmd.
    bool HandleCmd(MgCmd* cmd);
    // Recomputes the cross-trigger offsets and shows them in every tab.
    ZarRes RecomputeCrossTriggerOffsets();
    // Shows each tab's counter, master and offset, and enables the master
    // boxes while the master is not chosen automatically.
    void ShowCrossTriggering();

Q_SIGNALS:
    // Every command of the page and its tabs leaves by this signal; the
    // window hands it back to HandleCmd.
    void Cmd(MgCmd* cmd);
    void Changed();
    void Message(QString text);

private:
    QWidget* MakeTab(quint32 id);
    void FillSignals(QTreeWidget* tree, quint32 id);
    void SignalToggled(quint32 id, QTreeWidgetItem* item);
    void Browse(quint32 id, QLineEdit* pathEdit);
    // A path entered in a tab: refused when another tab (or this one) uses
    // it, else loaded.
    void PathEntered(quint32 id, QLineEdit* pathEdit, QTreeWidget* tree, QCheckBox* selectAll);
    void Send(MgCmd* cmd, int waitMode);
    void Note(const QString& text, bool warning);
    QWidget* TabOf(quint32 id) const;
    QString TitleOf(quint32 id) const;

    MgProject* project;
    QTabWidget* tabs;
    bool refreshing = false;
    bool messageBoxes = true;
};

class MgOutputPage : public QWidget
{
    Q_OBJECT
public:
    MgOutputPage(MgProject* project, QWidget* parent = nullptr);
    void Refresh();

Q_SIGNALS:
    // MgCmdCrossTriggering when "Use cross-triggering" is switched.
    void Cmd(MgCmd* cmd);
    void Changed();

private:
    void Store();

    MgProject* project;
    QLineEdit* fileEdit;
    QComboBox* format;
    QComboBox* range;
    QLineEdit* first;
    QLineEdit* last;
    QCheckBox* shortSourcePath;
    QCheckBox* alignOnClocks;
    QComboBox* resolution;
    QCheckBox* useCrossTriggering;
    QListWidget* signalList;
    bool refreshing = false;
};

class MgGenerationPage : public QWidget
{
    Q_OBJECT
public:
    explicit MgGenerationPage(QWidget* parent = nullptr);
    void AppendLog(const QString& text);
    void ClearLog();
    void SetRunning(bool running);
    void SetProgress(int percent);
    QPlainTextEdit* LogView() const { return log; }

Q_SIGNALS:
    void GenerateRequested();
    void AbortRequested();

private:
    QPlainTextEdit* log;
    QProgressBar* progress;
    QPushButton* generate;
    QPushButton* abort;
};

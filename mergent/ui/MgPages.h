// The fusion tool's pages: the input files (one tab per raw capture, with
// its settings and its signal tree), the output configuration and the
// generation log. Each page edits the window's MgProject in place and
// rebuilds itself from it after a load (Refresh).
#pragma once

#include <QWidget>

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

Q_SIGNALS:
    void Changed();
    void Message(QString text);

private:
    QWidget* MakeTab(quint32 id);
    void FillSignals(QTreeWidget* tree, quint32 id);
    void SignalToggled(quint32 id, QTreeWidgetItem* item);
    void Browse(quint32 id, QLineEdit* pathEdit);

    MgProject* project;
    QTabWidget* tabs;
    bool refreshing = false;
};

class MgOutputPage : public QWidget
{
    Q_OBJECT
public:
    MgOutputPage(MgProject* project, QWidget* parent = nullptr);
    void Refresh();

Q_SIGNALS:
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

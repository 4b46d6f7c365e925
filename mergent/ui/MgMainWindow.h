// The fusion tool's main window: the input, output and generation pages
// over one MgProject, the configuration file menu, and the generation,
// whose commands it answers on the GUI thread.
#pragma once

#include "mergent/MgProject.h"

#include <QFile>
#include <QMainWindow>

#include <memory>

class Fuse;
class MergentGrpcIntf;
class MgCmd;
class MgGenerationPage;
class MgInputFilesPage;
class MgOutputPage;
class QTabWidget;

class MgMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MgMainWindow(QWidget* parent = nullptr);
    ~MgMainWindow() override;

    // Loads without a dialog; errors go to the log and, unless message
    // boxes are off (a run without a window), to a message box.
    ZarRes ReadConfigFile(const QString& path);
    ZarRes WriteConfigFile(const QString& path);
    void SetLogFile(const QString& path) { logFileName = path; }
    void SetMessageBoxes(bool on);
    bool IsModified() const;
    bool IsRunning() const { return bool(generation); }
    // What a remote client polls: running, percent, the last step, and the
    // first error of the last finished generation.
    // The first answer after a generation has read its offsets also lists
    // them (once per generation).
    FusionProgress Progress();
    MgProject& Project() { return project; }
    MgInputFilesPage* InputPage() const { return inputPage; }
    MgOutputPage* OutputPage() const { return outputPage; }
    MgGenerationPage* GenerationPage() const { return generationPage; }
    QTabWidget* Pages() const { return pages; }
    // The fusion service; null unless started (--console_uuid).
    MergentGrpcIntf* Service() const { return service.get(); }
    // Starts the fusion service for the parent that named itself by
    // uuidText, with message boxes off, and reports its port to the local
    // server of that name. The constructor calls it when the command line
    // has console_uuid.
    void StartService(const QString& uuidText);
    // "Cross-trigger offsets:" and one line per input, the master first,
    // the others by ascending offset, wrapping round after the master.
    static QString OffsetsListing(const QMap<QString, AlignmentEntry>& offsets);

public Q_SLOTS:
    // Loads the configuration again and runs one generation, closing the
    // window when it ends (the headless run).
    void ExecuteProject();
    void StartGeneration(bool closeWhenDone, const QString& logFile);
    void AbortGeneration();
    void CmdHandler(MgCmd* cmd);
    bool SaveAs(const QString& path);

Q_SIGNALS:
    void Cmd(MgCmd* cmd);
    void GenerationDone(bool failed);
    // The window accepted a close (the program ends with it, also when the
    // window was never shown).
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenus();
    void New();
    void Open();
    void Save();
    void SaveAsDialog();
    void TakeSnapshot();
    void UpdateTitle();
    void Refresh();
    void Report(const ZarRes& res);
    void LogLine(const QString& text);
    void GenerationEnded();
    void OpenRunLog(const QString& logFile);

    MgProject project;
    QString savedState;
    QString configPath;
    QString requestedPath;  // the last file asked for, read or not
    QString logFileName;
    bool messageBoxes = true;
    bool closeWhenDone = false;
    QTabWidget* pages;
    MgInputFilesPage* inputPage;
    MgOutputPage* outputPage;
    MgGenerationPage* generationPage;
    std::unique_ptr<Fuse> generation;
    QFile runLog;
    QString lastStep;
    int progressPercent = 0;
    quint32 lastErrorCode = 0;
    QString lastErrorText;
    std::unique_ptr<MergentGrpcIntf> service;
};

// The fusion tool's window: the input files on the left, the output pages
// on the right, the File menu, the remembered configuration path, the
// handler of every fusion command and, in service mode, the fusion service.
// The headless run and the service use the same window without showing
// it, so every road answers the generation alike.
#pragma once

#include "common/ZarRes.h"

#include <QMainWindow>

#include <memory>

class InputFilesTabWidget;
class MergentGrpcIntf;
class MgCmd;
class OutputFileWidget;
class OutputGenerationWidget;
class OutputTabWidget;
class QAction;
struct MgConfig;

class MgMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MgMainWindow(QWidget* parent = nullptr);
    ~MgMainWindow() override;

    // Loads the configuration path (the last one used when there is none)
    // or, with the dialog, the file the user picks. A failure is shown and
    // the previous path kept.
    ZarRes LoadConfig(bool withoutDialog);
    ZarRes LoadConfigFile(const QString& path);
    // The pages from a configuration file, and back (atomically).
    ZarRes ReadConfigFile(const QString& path);
    ZarRes WriteConfigFile(const QString& path);
    QString ConfigToString() const;
    bool IsModified() const;
    QString ConfigPath() const { return configPath; }
    // The log file of the run (the headless run's --log).
    void SetLogPath(const QString& path);
    QString LogPath() const { return logPath; }
    void RequestAbort();
    void SetTitle(const QString& path);
    void TakeSnapshot();
    // Starts the fusion service for the parent that named itself by
    // uuidText, with message boxes off, and reports its port to the local
    // server of that name. The constructor calls it when the command line
    // has console_uuid.
    void StartService(const QString& uuidText);

    InputFilesTabWidget* InputPage() const { return inputFiles_tabWidget; }
    OutputTabWidget* OutputTabs() const { return output_tabWidget; }
    OutputFileWidget* OutputPage() const;
    OutputGenerationWidget* GenerationPage() const;
    MergentGrpcIntf* Service() const { return service.get(); }
    QAction* Action(const char* name) const;

public Q_SLOTS:
    // Loads the configuration again and runs one generation, closing the
    // window when it has ended (the headless run).
    void ExecuteProject();
    void CmdHandler(MgCmd* cmd);

Q_SIGNALS:
    void Cmd(MgCmd* cmd);
    // The window accepted a close (the program ends with it, also when the
    // window was never shown).
    void Closed();

private Q_SLOTS:
    void on_action_LoadConfig_triggered();
    void on_action_SaveConfig_triggered();
    void on_action_SaveConfigAs_triggered();
    void on_action_Close_triggered();
    void on_action_Exit_triggered();
    void CloseApp();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildForm();
    void AskToSave(const QString& question);
    void ResetPages();
    MgConfig PagesConfig() const;
    bool StartupRun() const;

    QString configPath;
    QString savedState;
    QString logPath;
    // Set while a configuration streamed by the service loads: its file is
    // a temporary one, neither remembered nor given a log beside it.
    bool serviceLoad = false;
    std::unique_ptr<MergentGrpcIntf> service;
    InputFilesTabWidget* inputFiles_tabWidget = nullptr;
    OutputTabWidget* output_tabWidget = nullptr;
};

// Nerith, the docking viewer program's main window: a File menu with the
// project commands, a View menu with one entry per tab, and the docking
// library's manager as central widget, in which every tab holds a Syrinth
// viewer. The window sends each File command to NerithDockManager and
// shows what fails in one message box.
#pragma once

#include "NerithCommandLine.h"
#include "common/ZarRes.h"

#include <QMainWindow>
#include <QString>

#include <memory>

struct NerithCmd;
class NerithDockManager;

namespace ads {
class CDockManager;
}

namespace Ui {
class Nerith;
}

class Nerith : public QMainWindow
{
    Q_OBJECT
public:
    // options: the command line; a project given there is loaded once the
    // event loop runs (CheckArguments). Until then the window has no tab.
    explicit Nerith(const NerithOptions& options = NerithOptions(), QWidget* parent = nullptr);
    // Closes every tab without asking; nothing is saved.
    ~Nerith() override;

    NerithDockManager* Manager() const { return manager.get(); }
    ads::CDockManager* DockManager() const { return dockManager; }

protected:
    // The floating windows of tabs go with the window: they are windows of
    // their own, and while one showed the program ran on after its main
    // window had closed.
    void closeEvent(QCloseEvent* event) override;

private Q_SLOTS:
    void on_actionLoad_Project_or_Waves_triggered();
    void on_actionSave_Project_triggered();
    void on_actionSave_Project_As_triggered();
    void on_actionClose_Project_triggered();
    void on_actionExit_triggered();
    // Loads the project of the command line; without one, or when it
    // fails, leaves one empty tab.
    void CheckArguments();
    void UpdateTitle(QString fileName);

private:
    // Hands the command over; an error is shown in a critical box. True
    // when the command succeeded.
    bool Send(NerithCmd& cmd);
    // One critical box with the result's messages.
    void ShowErrors(ZarRes& res);
    // Sends ProjectFile with that operation's flag set.
    void SendProjectFile(bool NerithCmd::*operation);

    Ui::Nerith* ui;
    ads::CDockManager* dockManager = nullptr;  // child widget of the window
    std::unique_ptr<NerithDockManager> manager;
    NerithOptions options;
};

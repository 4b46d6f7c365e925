// The greeting shown when Halvern starts without a project and whenever the
// project is closed: pick an operating mode for a new, empty project, or
// reopen a recent project. The main window reads the choice from the
// dialog after it returns; closing the dialog (window button or "Close
// application") returns Accepted with Closed() set, which ends the program,
// while Escape returns Rejected and changes nothing.
#pragma once

#include "halvern/HalvernCfg.h"

#include <QDialog>
#include <QMenu>

class HAction;
class HActionEmit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

class HWelcomeDialog : public QDialog
{
    Q_OBJECT
public:
    // The list items' roles: the path and the mode as a number.
    static constexpr int PathRole = Qt::UserRole;
    static constexpr int ModeRole = Qt::UserRole + 1;

    explicit HWelcomeDialog(QWidget* parent = nullptr);

    // The mode chosen for a new project; Undefined when a project was chosen.
    HalvernCfg::Mode SelectedMode() const { return mode; }
    // The chosen project path; mode is the recent entry's mode (Undefined
    // after browsing).
    QString SelectedProject(HalvernCfg::Mode* recentMode = nullptr) const;
    bool Closed() const { return closed; }

Q_SIGNALS:
    void ModeSelected(HalvernCfg::Mode mode);
    void ProjectOpenRequested(const QString& path);

public Q_SLOTS:
    void OnDruneModeClicked();
    void OnProbeModeClicked();
    void OnRecentProjectDoubleClicked(QListWidgetItem* item);
    void OnBrowseClicked();
    void OnOpenProjectClicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildWelcomeLayout();
    QToolButton* MakeModeButton(const QString& text, const QString& icon, const QString& name);
    void FillRecentProjectsList();
    QWidget* MakeRecentProjectRow(const QString& path, const QString& modeName);
    void ChooseMode(HalvernCfg::Mode chosen);

    HalvernCfg::Mode mode = HalvernCfg::Undefined;
    QString projectPath;
    HalvernCfg::Mode recentMode = HalvernCfg::Undefined;
    bool closed = false;
    QListWidget* recentList = nullptr;
    QToolButton* druneButton = nullptr;
    QToolButton* probeButton = nullptr;
    QPushButton* browseButton = nullptr;
    QPushButton* openButton = nullptr;
    QPushButton* closeButton = nullptr;
};

// File, Recent Projects: the list as it stood when the window was built
// (projects added later appear in the next run). Choosing one loads it as
// it is, without saving or closing the current project first.
class HRecentProjectsMenu : public QMenu
{
    Q_OBJECT
public:
    explicit HRecentProjectsMenu(HalvernCfg* project, QWidget* parent = nullptr);

Q_SIGNALS:
    void Action(HAction* action);

public Q_SLOTS:
    void OpenRecentFile();

private:
    HalvernCfg* project;
    HActionEmit* emitter;
};

// The input side of the window: one tab per raw capture to fuse (an
// InputFileWidget each), then a tab that only serves to add tabs. The page
// creates and removes the tabs, carries their commands to the window,
// answers what the output page and the generation ask about the inputs,
// keeps the cross-triggering master and the offsets between the files, and
// reads and writes the inputs of a configuration.
#pragma once

#include "mergent/MgConfigFile.h"

#include <QObject>
#include <QTabWidget>

class InputFileWidget;
class MgCmd;
class MgCmdCrossTriggering;
class MgCmdCtMasterChanged;
class OutputSignalItem;
class QPushButton;

// The check of output signals read from a configuration: refreshes what
// each item copies from its input file (by the update mask), reports items
// whose input file is missing and marks each item found or not among the
// input signals. Its questions leave by Cmd and are answered at once.
class CheckSelectedSignals : public QObject
{
    Q_OBJECT
public:
    // Mask bits: 1 source file, 2 label as prefix, 4 prefix flag, 8 label
    // colour, 16 the palette's text colour for a file that does not use
    // its colour.
    void Check(MgCmd* cmd);

Q_SIGNALS:
    void Cmd(MgCmd* cmd);
};

class InputFilesTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit InputFilesTabWidget(QWidget* parent = nullptr);

    // A new file tab titled title ("File <n>" when empty), with the next
    // file id, labelled after its title, made current.
    InputFileWidget* AddFile(const QString& title, bool removable);
    // Places an existing file tab (while reading a configuration).
    void AddFileTab(const QString& title, InputFileWidget* widget);
    // Asks first unless forced; the last file tab stays unless forced.
    void RemoveTab(int index, bool force);
    // One empty file tab, as for a new configuration.
    void Reset();
    void UpdateRemoveButtons();
    // Answers the page's commands, then offers the rest to the tabs.
    bool HandleCmd(MgCmd* cmd);
    // Replaces the tabs by the inputs of a configuration; on a failure the
    // page is reset and the failure returned.
    ZarRes ReadInputFiles(const QList<MgInputConfig>& inputs);
    QList<MgInputConfig> WriteInputFiles() const;

    // A tab shows at most MaxShownTitle characters of its file's title
    // (the start and an ellipsis); the title stays whole for the
    // configuration.
    static constexpr int MaxShownTitle = 64;
    static QString ShownTitle(const QString& title);
    void SetFileTitle(int index, const QString& title);
    QString FileTitle(int index) const;

    int FileTabCount() const { return qMax(0, count() - 1); }
    InputFileWidget* FileTab(int index) const;
    QPushButton* TabButton(int index) const;
    bool AutomaticMaster() const { return automaticMaster; }
    int TabCounter() const { return tabCounter; }

    // Cross-triggering.
    // Whether the master follows the lowest counter (set from a
    // configuration before its inputs are read, so that a master the user
    // chose stays).
    void SetAutomaticMaster(bool on);
    void OnCrossTriggering(MgCmdCrossTriggering* cmd);
    void OnCtMasterChanged(MgCmdCtMasterChanged* cmd);
    ZarRes RecomputeCrossTriggerOffsets();

Q_SIGNALS:
    void Cmd(MgCmd* cmd);

public Q_SLOTS:
    void TabButttonclicked(bool checked = false);

private:
    QPushButton* MakeTabButton(const QString& image);
    void SendRemoveSignals(int fileId);
    void AnswerCheckRange(MgCmd* cmd);
    void AnswerAllSamplesRange(MgCmd* cmd);

    int tabCounter = 1;
    bool automaticMaster = true;
};

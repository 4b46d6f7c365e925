// The wave panel's editing operations: buses (create, expand, split, swap),
// separators and groups, rename, height, colours, radix and display format,
// cut, copy, paste, delete and reversing the selection, copying names and
// values, the time unit and the two display switches; the editing shortcuts
// of the three columns and the context menu.
//
// The operations run on the viewer's action worker (the format, reorder,
// group, separator and clipboard actions on the GUI thread) and work on
// the selection of the moment. Tree changes happen under the panel's
// refresh lock; every dialog is shown on the GUI thread. Each operation
// ends by storing the configuration and asking for its refresh; a bus
// operation that made a new signal in the database reloads it instead.
#pragma once

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class CfgObject;
class ObjectReorder;
class SdfAction;
class UserAction;
class WaveCfg;
class WavePanel;
class WavesCfg;

class WaveEditor : public QObject
{
    Q_OBJECT
public:
    explicit WaveEditor(WavePanel* panel);
    ~WaveEditor() override;

    // The editing action's operation; false for an action of another kind.
    bool Dispatch(UserAction* action);
    // The editing shortcuts of all three columns; false when none matched.
    bool ShortcutKey(qint32 key, Qt::KeyboardModifiers modifiers);
    // A left press in the name column: on a bus's expander the bus expands
    // or collapses, on a group's the group; false when no expander was hit.
    bool NamePressed(const QPoint& position);
    // GUI thread: the object under the position joins the selection, then
    // the context menu runs at the pointer (globalPosition).
    void ShowContextMenu(const QPoint& position, qint32 source, const QPoint& globalPosition);

    // The reorder object of the open configuration (its move list lasts
    // from a cut or copy to the next one).
    ObjectReorder& Reorder();

    void CreateBus();
    // The bus's expanded flag has just been flipped; members are made when
    // it has none.
    void ExpandBus(WaveCfg* bus);
    void SplitBus();
    void SwapBus();
    void AddSeparator();
    void MakeGroup();
    void SplitGroup();
    void Rename();
    void RenameSelected(const QString& name);
    void AskWaveHeight();
    // Moves the current marker to a sample the user enters and centres the
    // view on it; nothing without samples or a current marker.
    void GoToSample();
    void SetHeight(quint32 height);
    void SetColor(qint32 target);
    void SetNameColor(const QColor& color);
    void SetValueColor(const QColor& color);
    void SetWaveColor(const QColor& color);
    void SetRadix(qint32 radix);
    // GUI thread for analog (it runs the settings dialog).
    void SetFormat(bool analog);
    void CopyWaves();
    void CutWaves();
    void PasteWaves();
    void DeleteWaves();
    void SwapSignals();
    void CopyNamesValues(bool copyName, bool copyValue);
    void SetTimeUnit(const QString& unit);
    void ToggleShortNames();
    void ToggleSnapTransition();

    // Where the name prompts of groups and separators are answered; tests
    // hand in their own. Null: a text-input box on the GUI thread.
    void SetNamePrompt(std::function<QString(const QString& title, const QString& label)> prompt);

private:
    WavesCfg& Cfg();
    // The frame of the bus operations around makeAction (under the
    // refresh lock) and change (the configuration change, given the
    // action's result and whether it made a new signal).
    void RunBusOperation(const QString& text, const std::function<SdfAction*()>& makeAction,
                         const std::function<bool(SdfAction* action)>& change, qint32 refreshKind);
    void EndEdit(qint32 refreshKind);
    // Runs edit on each selected object (each selected wave with
    // wavesOnly) under the refresh lock, marks it for repainting, stores
    // and refreshes.
    void EditSelected(bool wavesOnly, const std::function<void(CfgObject*)>& edit, qint32 refreshKind);
    QString AskName(const QString& title, const QString& label, bool wide);
    // The first selected object when it is a wave of two bits or more.
    WaveCfg* SelectedBus();

    WavePanel* panel;
    std::unique_ptr<ObjectReorder> reorder;
    WavesCfg* reorderCfg = nullptr;
    std::function<QString(const QString&, const QString&)> namePrompt;
};

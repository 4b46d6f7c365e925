// The wave panel: the central widget of a viewer window, which opens a
// signal database and shows its name, value and wave columns.
//
// The panel holds the open database with its wave configuration
// (WaveDataBase), what is shown of it (WaveViewState), the refresh engine,
// and the operations that the action handler (WavePanelUah) runs for every
// input. Its behaviour is spread by area: WavePanel.cpp (construction,
// settings, refresh steps), WavePanelFiles.cpp (opening, loading, closing,
// importing), WavePanelInput.cpp (keys, mouse, wheel, zoom and the visible
// range).
//
// The three columns (names, values, waves) sit side by side in a Splitter;
// the wave view attaches itself through WaveViewPort and follows
// WaveViewState's signals, the label columns follow its vertical offset.
#pragma once

#include "viewer/model/UiLocker.h"
#include "viewer/model/WaveDataBase.h"
#include "viewer/model/WavePanelRefresh.h"
#include "viewer/model/WaveViewState.h"
#include "common/ZarLog.h"

#include <QHostAddress>
#include <QPointer>

#include <atomic>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class AllSignalsDialog;
class KeyMap;
class ProgressDialog;
class RemoteFileIntf;
class RsdfFileInfo;
class SdfFile;
class UnitConnectionStatus;
class WavePanelUah;
class SettingsBundleWaves;
class ShortcutSet;
class SyrinthPersistentSettings;
class UserAction;
class UserActionHandler;
class WaitCursor;
class WaveEditor;
class DragAndDrop;
class WavePanelSearch;
struct DefaultWaveSettings;
class WaveView;
class WaveNameView;
class WaveValueView;
class Splitter;
class WaveTimeScale;
class WaveMarkers;
class WaveCaptures;
class WaveCfg;
class WaveSelection;
class WaveToolTip;
class DrawingWidget;

// Converts a raw capture (.rawi) or a value change dump (.vcd) into a new
// local signal database; the panel then opens that. Installed by the
// program that has an importer (WavePanel::SetImporter).
class WaveFileImporter
{
public:
    virtual ~WaveFileImporter();
    // 0 with the new database's path in sdfPath, else non-zero; the
    // importer tells the user why.
    virtual qint32 ImportFile(const QString& fileName, QString* sdfPath) = 0;
};

class WavePanel : public QWidget, public WaveRefreshTarget
{
    Q_OBJECT
public:
    // The results of opening a file, beside 0 (opened).
    enum OpenResult : qint32 {
        OpenMissing = -1,         // no such file, or an unsupported suffix
        OpenNotSdf = -10,         // not a signal database
        OpenCorrupt = -20,        // a damaged signal database
        OpenNewer = -30,          // a signal database of a newer version
        OpenNoUnit = -30,         // a pointer file while no unit interface is given
        OpenPointerUnreadable = -40,
        OpenOtherUnit = -50,      // a pointer file to another unit than the connected one
        OpenImportUnavailable = -60,
        OpenCancelled = -70,      // the viewer closed during the load (WaveOpenCancelled)
    };

    explicit WavePanel(QWidget* parent = nullptr);
    ~WavePanel() override;

    // What the window shares with its panel; none of them is owned.
    void Attach(SyrinthPersistentSettings* settings, UiLocker* locker, WaitCursor* waitCursor);

    // The file name of the open database, empty when none is open.
    QString DataBase() const;
    // The unit's file interface, through which pointer files to databases on
    // the unit are opened (null while no unit client runs), and the unit
    // client's connection state (null: never asked, nothing refused).
    void SetRemoteFileIntf(RemoteFileIntf* remoteFiles, const UnitConnectionStatus* unit = nullptr);
    RemoteFileIntf* RemoteFiles() const { return remoteFiles; }
    // The importer of .rawi and .vcd files (not owned); without one they
    // are refused as not available.
    void SetImporter(WaveFileImporter* newImporter) { importer = newImporter; }

    // Opens a database by its suffix ("sdf" local, "rsdf" a pointer file to
    // a database on the unit, "rawi" and "vcd" imported first;
    // case-sensitive) under feature lock UiFeatureOpenFile, telling the
    // user of failures. 0 on success, else an OpenResult; OpenMissing
    // without any message when the file does not exist.
    qint32 OpenFile(const QString& fileName);
    // File > Load: the file dialog; the file chosen goes out through
    // OpenChosen, to be opened by the window's action worker like any
    // queued load. GUI thread.
    void SelectFileToOpen();
    // Imports a .rawi or .vcd file and opens the database it gives. The
    // action handler is free meanwhile, so the window can wait on it.
    qint32 ImportFile(const QString& fileName);
    // Loads file (taken over) on a load thread under the refresh lock,
    // with the wait cursor; with refresh, ends with refresh 0, which
    // unlocks UiFeatureOpenFile, whether the open worked or not. The result
    // of opening: 0, -1 unreadable, -10 not a signal database, -20 corrupt,
    // -30 newer (WaveOpenResult).
    qint32 LoadSdfFile(SdfFile* file, bool refresh);
    // Loads the open database again (with lock, under UiFeatureWaveList);
    // 0 when none is open.
    qint32 Reload(bool lock);
    // The open database and its wave configuration.
    WaveDataBase& DataBaseState() { return *database; }
    // The samples shown, set by loads and closes from the stored range.
    WaveSampleRange VisibleRange() const;
    // Fits the configuration's stored range to the database and shows it.
    void ApplySampleRange();
    // What is shown: range, vertical offset, zoom history and drags.
    WaveViewState& ViewState() { return *viewState; }
    // The wave view (not owned), once it exists; null detaches it.
    void SetViewPort(WaveViewPort* port) { viewPort = port; }
    // The wave column and the two label columns, side by side in the
    // splitter.
    WaveView* View() const { return waveView; }
    WaveNameView* NameView() const { return nameView; }
    WaveValueView* ValueView() const { return valueView; }
    Splitter* ColumnSplitter() const { return splitter; }
    // The strip of times below the columns.
    WaveTimeScale* TimeScale() const { return timeScale; }
    // The markers over the waves, with their rows below the columns.
    WaveMarkers* Markers() const { return markers; }
    // The capture ruler above the waves and its trigger overlay.
    WaveCaptures* Captures() const { return captures; }
    // Which rows are selected, and the name search.
    WaveSelection& Selection() { return *selection; }
    // The refresh engine; its lock is the one loads and tree edits hold.
    WavePanelRefresh& RefreshEngine() { return *refresher; }
    // Runs one refresh step; on the refresh thread, under the refresh lock.
    void RunRefreshStep(const WaveRefreshStep& step) override;
    // Repaints the panel and its parts (GUI thread).
    void RepaintAll();

    // Returns once no action is being handled and no refresh runs; on the
    // GUI thread this thread's events are processed meanwhile.
    void WaitIdle();
    // Waits until idle; later actions are dropped.
    void StopHandling();
    // The window closes: what still runs leaves the widgets of the panel's
    // bars alone, and a load ends at once. Before the window's own queue is
    // stopped; again is harmless.
    void BeginClose();
    // Closes the open database; with refresh, under feature lock
    // UiFeatureCloseFile and followed by a refresh of the columns.
    void CloseFile(bool refresh);

    // The panel's link of the window's action chain.
    UserActionHandler* ActionHandler() const;
    // The editing operations, their shortcuts and the context menu.
    WaveEditor& Editor() const { return *editor; }
    // The name, event, trigger and value searches and their dialogs.
    WavePanelSearch& Searches() const { return *searches; }
    // Drags of rows on the name column and drops on it.
    DragAndDrop* Drops() const { return dragAndDrop; }

    // --- questions the operations ask on the GUI thread, from any thread
    // "Set Height": the new height (the old one when cancelled), at least 5;
    // true when accepted.
    bool RequestWaveHeight(quint32* height);
    // The colour dialog preset to *color; true (and *color) when accepted.
    bool RequestColor(QColor* color);
    // "Go To Sample" for samples 0..maximum, preset to current (-1: none);
    // true (and *sample) when accepted.
    bool RequestGoToSample(quint64 maximum, qint64 current, quint64* sample);
    void SetClipboardText(const QString& text);
    // Opens the "All Signals" window on the open database, or closes it
    // when open; from any thread.
    void ToggleAllSignals();
    // Closes the "All Signals" window when open; from any thread.
    void HideAllSignals();
    AllSignalsDialog* AllSignalsWindow() const;

    // --- input and view operations (action worker unless said otherwise)
    // A key of the column that source names (UserActionSource), matched
    // against the active shortcut set with the modifiers held now.
    void KeyPressed(qint32 source, qint32 key);
    void KeyReleased(qint32 source, qint32 key);
    void MousePressed(qint32 button, const QPoint& position, qint32 source);
    void MouseMoved(const QPoint& position, qint32 source);
    void MouseReleased(qint32 button, const QPoint& position, qint32 source);
    // Wheel deltas add up to notches of 120 units.
    void WheelTurned(const QPoint& angleDelta, qint32 source);
    void StartZoomDrag(const QPoint& position);
    // False when no zoom drag was active.
    bool EndZoomDrag(const QPoint& position);
    // Shows first..last (ordered, at least three samples where the
    // database allows), stores it in the configuration; with refresh,
    // refresh 4. updateScrollbar: the range did not come from the bar.
    void SetRange(quint64 first, quint64 last, bool refresh, bool updateScrollbar);
    void PushZoomHistory();
    void ZoomIn();
    void ZoomOut();
    void ZoomFull();
    // Back to the range before the last zoom; nothing without history.
    void ZoomLast();
    // Shows sample when it lies outside the visible range.
    void CenterOnSample(quint64 sample);
    void SetVerticalOffset(int offset, bool refresh);
    // Scrolls the rows, all columns and the bar together, the least that
    // shows the row whose top lies at top with height pixels (toTop: a row
    // below comes in at the top), and refreshes the rows shown; false when
    // nothing had to move. Action worker.
    bool ScrollRowIntoView(qint32 top, qint32 height, bool toTop);
    // The visible range (at least three samples where the database allows)
    // into the configuration, which is stored: whole (rowsChanged: the
    // display defaults or the configuration changed), or after a resize
    // only when the range did, and without its rows.
    void ApplyVisibleRange(bool rowsChanged = true);
    // The row after the last selected one (SelectNext) or before the first
    // (SelectPrevious) gets a click with the modifiers held now: alone,
    // Shift extends the selection from its anchor, Ctrl toggles the row.
    // Nothing happens at the end of the list or while nothing is selected.
    void SelectNext();
    void SelectPrevious();
    // Where the modifiers held now are read; tests hand in their own.
    void SetModifierSource(std::function<Qt::KeyboardModifiers()> source);
    // The tooltip of the row under position of the name column (its name,
    // shortened as the column shows it) or of the value column (the value
    // at the current marker), shown once the pointer rests there; an empty
    // text takes the tooltip down.
    void ShowNameToolTip(const QPoint& position);
    void ShowValueToolTip(const QPoint& position);
    // Times the tooltips of the two label columns (GUI thread).
    WaveToolTip& ToolTip() const { return *toolTip; }

    // --- markers (action worker)
    // A marker at the pointer or in the middle of the view (at most 16).
    void AddMarker(bool atPointer);
    // The current marker, unless it is the only one.
    void RemoveCurrentMarker();
    void ToggleMarkerLock();
    // The current marker to pixel x of the wave area.
    void MoveCurrentMarker(qint32 x);
    // The next (or previous) marker becomes current and is brought into view.
    void FindMarker(bool forward);
    void CenterOnCurrentMarker();
    // Moves the current marker to the nearest transition of the selected
    // waves around it, when snapping is on and one lies close to the pointer.
    void SnapMarkerToTransition();
    // The samples of the previous and next transition of the first selected
    // wave around the current marker (-1: none); false without a current
    // marker or a selected wave.
    bool TransitionsAroundMarker(qint64* previous, qint64* next);

    // The shortcut set that key presses are matched against (null when
    // there is none), chosen by "Keymap/Shortcuts".
    ShortcutSet* ActiveShortcuts() const { return activeShortcuts; }
    // Loads the shortcut sets again and chooses the active one.
    void ReloadKeyMap();

    // Runs the settings dialog; afterwards the shortcuts are loaded again
    // and changed display defaults are applied.
    void ShowGuiSettingsDialog();
    // Clears every viewer setting but the open database's path.
    void ResetSettings();
    // Gives the new default height, spacing and colour to the waves that
    // still carry the old ones.
    void ApplyDefaultWaveSettings(const DefaultWaveSettings& old);
    // Another panel of the host changed the display defaults: refresh.
    void OtherPanelSettingsChanged(void* source);
    // The refresh after changed display defaults or a new configuration.
    static constexpr qint32 RefreshDefaultsChanged = 26;
    // Runs one kind of refresh of the columns.
    void Refresh(qint32 refreshFlag);

    // The wave configuration of the open database, for the settings
    // bundle; it names no database while none is open.
    SettingsBundleWaves* WavesConfiguration() const;
    // Opens the database again and reads its wave configuration file after
    // a settings bundle replaced it (rows from the signals when it does not
    // read); 0, or the result of opening. The caller refreshes.
    qint32 ReloadWavesCfg();

Q_SIGNALS:
    void UserActionEvent(UserAction* action);
    // The user chose a file to open in the file dialog.
    void OpenChosen(QString fileName);
    void UiSetLock(UiFeatures feature, bool value);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    void DataBaseLoaded(bool success);
    void DataBaseChanged(QString fileName, bool remote);
    void DefaultSettingsChanged(void* source);
    // Asks the host to connect the unit that a pointer file names; the host
    // writes 0 through res once connected. Emitted on the GUI thread, so
    // that a direct connection may write res.
    void ConnectDrune(QHostAddress ipAddress, QString userName, qint32* res);
    // The busy dialog of long operations: shown with text, hidden again.
    void ShowProgressBusDialog(QString text, bool show);
    // Per cent of a long operation for the busy dialog; -1 busy.
    void UpdateProgress(qint8 progress);
    // What a load is doing, for the host's status line; empty once it is
    // over. GUI thread.
    void StatusText(QString text);

public Q_SLOTS:
    // GUI thread: shows (or relabels) the busy dialog, or deletes it.
    void ShowProgressBusDialogSlot(QString text, bool show);
    void UpdateProgressSlot(qint8 progress);

public:
    // The busy dialog while one is shown.
    ProgressDialog* ProgressBusDialog() const;

protected:
    // A resize becomes an action: the visible range is stored again.
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    friend class WaveEditor;

    // Creates the name, value and wave columns in the splitter, lays them
    // out and makes the wave column the view port.
    void CreateViews();
    // Hands the configuration to the columns.
    void AttachWavesCfg(WavesCfg* cfg);
    qint32 OpenLocalSdf(const QString& fileName);
    qint32 OpenRemoteSdf(const QString& rsdfPath);
    // The box of a load that failed with result (WaveOpenResult).
    void TellOpenRefusal(qint32 result, const QString& fileName);
    // Before a pointer file is opened: with a unit connected, 0 when the
    // file names none or that unit, OpenOtherUnit when it names another;
    // else, with a host listening, has the host connect the unit it names.
    qint32 EnsureDruneConnection(const QString& rsdfPath, const RsdfFileInfo& info);
    Qt::KeyboardModifiers Modifiers() const;
    // Sets the panel's cursor on the GUI thread.
    void PostCursor(Qt::CursorShape shape);
    // The sample under the pointer, else the middle of the visible range.
    quint64 SampleAtPointer() const;
    int DrawingWidth() const;
    // The zoom, move and search shortcuts of the wave column; false when
    // none matched.
    bool WaveColumnKey(qint32 key, Qt::KeyboardModifiers modifiers);
    // The wave column, for a scroll of the rows, once every refresh asked
    // for so far has run; null without one.
    WaveViewPort* RowScroller();
    // The trigger and transition search keys of the wave column: the
    // current marker moves to what is found and the view follows it.
    bool SearchKey(const std::function<bool(const char*)>& matches);
    // The move keys of the name and value columns; false when none matched.
    bool SelectionKey(qint32 key, Qt::KeyboardModifiers modifiers);
    void SelectNextTo(bool forward, Qt::KeyboardModifiers modifiers);
    // Hands a tooltip request to the GUI thread; position in the column's
    // drawing area.
    void PostToolTip(DrawingWidget* column, const QPoint& position, const QString& text, bool valueColumn);
    // Takes the feature lock when a locker is attached.
    void SetFeatureLock(UiFeatures feature, bool value);
    // The visible range reaches the marker bar, the capture bar and the
    // time scale.
    void RangeToBars(quint64 first, quint64 last);
    // The refresh step of the markers (see WaveRefreshStep::UpdateMarkers).
    void UpdateMarkers(bool removeAll, bool addAtPointer, bool store, bool restore);
    // The values of the waves in sight at the current marker.
    void UpdateValuesAtMarker();
    // The value texts of these waves at the current marker; under the
    // refresh lock.
    void ReadValuesAtMarker(const QVector<WaveCfg*>& waves);

    SyrinthPersistentSettings* settings = nullptr;
    std::unique_ptr<WaveDataBase> database;
    std::unique_ptr<WavePanelRefresh> refresher;
    std::unique_ptr<WaveViewState> viewState;
    WaveViewPort* viewPort = nullptr;
    WaveView* waveView = nullptr;
    Splitter* splitter = nullptr;
    WaveNameView* nameView = nullptr;
    WaveValueView* valueView = nullptr;
    WaveTimeScale* timeScale = nullptr;
    WaveMarkers* markers = nullptr;
    WaveCaptures* captures = nullptr;
    std::unique_ptr<WaveSelection> selection;
    std::unique_ptr<WavePanelUah> actionHandler;
    std::unique_ptr<KeyMap> keyMap;
    ShortcutSet* activeShortcuts = nullptr;
    UiLocker* locker = nullptr;
    WaitCursor* waitCursor = nullptr;
    RemoteFileIntf* remoteFiles = nullptr;
    const UnitConnectionStatus* unitStatus = nullptr;
    WaveFileImporter* importer = nullptr;
    QPointer<ProgressDialog> progressDialog;
    QPointer<AllSignalsDialog> allSignalsDialog;
    // Whether the window exists, for the worker: closing a file without it
    // needs no turn of the GUI thread.
    std::atomic<bool> allSignalsOpen{false};
    std::function<Qt::KeyboardModifiers()> modifierSource;
    std::unique_ptr<WaveEditor> editor;
    std::unique_ptr<WavePanelSearch> searches;
    std::unique_ptr<WaveToolTip> toolTip;
    DragAndDrop* dragAndDrop = nullptr;
};

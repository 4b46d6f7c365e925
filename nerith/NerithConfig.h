// The docking viewer's tabs: each tab is a dock widget of the docking
// library holding one Syrinth viewer. NerithConfig makes every tab (unique
// name, numeric id as object name, View-menu entry), renames a tab when its
// viewer loads another database, keeps one tab open after the user closed
// the last, gives every dock area an add-tab button, and reads and writes
// the project file (.ner) over the remembered project file name.
//
// The set of tabs is the docking library's registry of dock widgets (object
// name to dock widget); every walk over the tabs takes a copy of it and
// visits it in its order, object names ascending as text (1, 10, 2).
// Everything runs on the GUI thread.
#pragma once

#include "common/ZarRes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QMenu;
class Syrinth;
class SyrinthPersistentSettings;

namespace ads {
class CDockAreaTitleBar;
class CDockAreaWidget;
class CDockManager;
class CDockWidget;
}  // namespace ads

class NerithConfig : public QObject
{
    Q_OBJECT
public:
    // dockManager and viewMenu belong to the main window; viewerSettings
    // (shared by every viewer; null: each viewer keeps its own) must
    // outlive this object.
    NerithConfig(ads::CDockManager* dockManager, QMenu* viewMenu, SyrinthPersistentSettings* viewerSettings = nullptr);
    // Closes every tab, without opening an empty one.
    ~NerithConfig() override;

    // Makes a tab. fileName: the database it is opened for (empty: none).
    // viewer: the content (null: a new empty viewer). name: the tab's text
    // (none: TabName of the file). id: its id; 0, or an id another tab
    // carries, gives NextTabId. area: the dock area to append it to (null:
    // the centre of the dock manager).
    ads::CDockWidget* NewTab(const QString& fileName, Syrinth* viewer, const std::optional<QString>& name, int id,
                             ads::CDockAreaWidget* area);

    // The unique name for a new tab of that file (empty: "Empty").
    QString TabName(const QString& fileName) const;
    // The file relative to the project's folder; empty without a file.
    QString TabToolTip(const QString& fileName) const;
    int NextTabId() const;

    // Opens the database in a new tab at the centre; a lone empty tab gives
    // way to it. Succeeds whatever the file holds: the viewer reports its
    // own load errors, and once they are answered a tab whose file was
    // refused goes again (an empty tab comes back when no other is open).
    ZarRes LoadSdf(const QString& fileName);

    // One tab, opened for no file, whose viewer shows none (open or closed).
    bool IsSingleEmptyTab() const;
    // The registered tabs that are not closed.
    int OpenTabCount() const;
    // Removes every tab (entry, dock widget, viewer); with addEmptyTab then
    // opens one empty tab, which gets id 1 and the name "Empty".
    void CloseAllTabs(bool addEmptyTab);

    // The remembered project file (NerithSettings).
    static QString ProjectFile();
    static void SetProjectFile(const QString& fileName);
    // A stored path resolved against the folder of the remembered project
    // file (absolute paths unchanged); and a path made relative to it (kept
    // absolute where it cannot be, and while no project is remembered).
    QString AbsolutePath(const QString& stored) const;
    QString RelativePath(const QString& path) const;

    // Writes the tabs and the layout to the remembered project file
    // (".ner" appended when its suffix is not exactly "ner"), atomically;
    // with no tab writes nothing. On success remembers the name written.
    ZarRes WriteProject();
    // Replaces the tabs and the layout with those of the remembered project
    // file. A file of another kind or a damaged one changes nothing; one
    // that cannot be opened leaves one empty tab.
    ZarRes ReadProject();
    // True for a second after a project was read, while its layout settles
    // (see SettleProjectBytes).
    bool LayoutSettling() const { return settling; }

    // The database file a tab stands for: the one its viewer shows, else
    // the one it was opened for (a load still queued, or one that failed).
    static QString TabFile(ads::CDockWidget* dock);
    static Syrinth* Viewer(ads::CDockWidget* dock);

public Q_SLOTS:
    // A tab was closed or hidden: opens an empty tab when none is open.
    void DockClosed();
    // The add-tab button of that area was pressed: one empty tab, appended.
    void AddNewTab(ads::CDockAreaWidget* area);
    // Gives the area of that title bar its add-tab button (once).
    void ConnectAddTab(ads::CDockAreaTitleBar* titleBar);

private:
    void DataBaseChanged(Syrinth* viewer, const QString& fileName);
    // Every tab of one database keeps its layout in the database's one wave
    // configuration file, where the tab changed last writes over the
    // others: the user is told once when a second tab shows a database.
    void TellSharedLayout(ads::CDockWidget* tab, const QString& fileName);
    // Takes the tab away with its View-menu entry and its viewer; no empty
    // tab comes of it. The tab leaves the registry before its viewer goes.
    void RemoveTab(ads::CDockWidget* dock);
    // Whether the dock is a registered tab; one being removed, or closed by
    // the user (deleted once over), is none.
    bool IsTab(const ads::CDockWidget* dock) const;
    // Nerith has no log window: a viewer's log lines (the import's, such
    // as how many signals held x/z values) show in the window's status
    // bar, those that come together on one line.
    void ShowLogLine(const QString& text);
    // A viewer opened a file of which no line was logged: the status bar's
    // line, of an earlier file, goes.
    void ClearLogLine();
    // Gives every area of the splitter that holds area the same share.
    void ShareSpaceEvenly(ads::CDockAreaWidget* area);
    QStringList TabTexts(ads::CDockWidget* except = nullptr) const;
    QString ProjectFolder() const;
    // The project file a save would write now: the tabs and the layout.
    QByteArray DocumentBytes() const;

    ads::CDockManager* dockManager;
    QMenu* viewMenu;
    SyrinthPersistentSettings* viewerSettings;
    // While tabs are removed or a layout restored, hidden tabs are no
    // user's close: no empty tab may come of them.
    bool rearranging = false;
    QStringList logLines;  // waiting for the status bar
    // Areas made by the user's docking, not yet in their splitters.
    QList<QPointer<ads::CDockAreaWidget>> newAreas;
    // The databases shown in more than one tab that the user was told of.
    QStringList toldShared;
    // The project file as read (or last written), and what a save would
    // have written just after: while a save would write the same again,
    // nothing changed, and the file's own bytes are written. The docking
    // library does not give back the bytes it restored from (it spells an
    // empty area's splitter anew), so an unchanged project would otherwise
    // differ from its file after every reopen. Empty when the load opened
    // less than the file holds (a tab without a file is not re-created).
    QByteArray projectBytes;
    QByteArray projectBytesAsWritten;
    // A restored layout settles on the next turns of the event loop
    // (floating windows get their frames, splitters their final sizes):
    // what a save would write is taken again meanwhile, for a second after
    // the load and until the user presses a key or a button in a tab or a
    // floating window.
    void SettleProjectBytes();
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool layoutTouched = false;
    bool settling = false;
};

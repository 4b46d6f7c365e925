#include "NerithConfig.h"

#include "About.h"
#include "NerithSettings.h"
#include "NerithTabNames.h"

#include "sdf/SdfIntf.h"
#include "viewer/widgets/Syrinth.h"

#include "common/ZarMsgBox.h"

#include <qtadvanceddocking/DockAreaTitleBar.h>
#include <qtadvanceddocking/DockAreaWidget.h>
#include <qtadvanceddocking/DockManager.h>
#include <qtadvanceddocking/DockWidget.h>
#include <qtadvanceddocking/DockWidgetTab.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

const char* const AddTabButtonName = "addTabButton";
// The file a tab was opened for, kept on its dock widget.
const char* const TabFileProperty = "nerithTabFile";

void ShowAbout()
{
    About dialog;
    dialog.exec();
}

}  // namespace

NerithConfig::NerithConfig(ads::CDockManager* dockManager, QMenu* viewMenu, SyrinthPersistentSettings* viewerSettings)
    : dockManager(dockManager), viewMenu(viewMenu), viewerSettings(viewerSettings)
{
    // Every dock area the library builds (a new tab's, a floating window's,
    // a restored layout's) gets its button as it is made.
    connect(dockManager, &ads::CDockManager::dockAreaCreated, this, [this](ads::CDockAreaWidget* area) {
        ConnectAddTab(area->titleBar());
        // A tab docked beside others would get only what the library leaves
        // it (a file dropped at the window's edge left the first one about
        // 110 pixels): once the drop is done, the areas side by side share
        // the space evenly. A restored layout keeps its own sizes.
        if (!this->dockManager->isRestoringState())
            newAreas.append(area);
    });
    // The areas are in their splitters once the container reports them.
    connect(dockManager, &ads::CDockContainerWidget::dockAreasAdded, this, [this] {
        const QList<QPointer<ads::CDockAreaWidget>> added = newAreas;
        newAreas.clear();
        for (const QPointer<ads::CDockAreaWidget>& area : added)
            if (area && !this->dockManager->isRestoringState())
                ShareSpaceEvenly(area);
    });
}

void NerithConfig::ShareSpaceEvenly(ads::CDockAreaWidget* area)
{
    QList<int> sizes = dockManager->splitterSizes(area);
    if (sizes.size() < 2)
        return;
    int total = 0;
    for (int size : qAsConst(sizes))
        total += size;
    for (int i = 0; i < sizes.size(); ++i)
        sizes[i] = total / sizes.size() + (i < total % sizes.size() ? 1 : 0);
    dockManager->setSplitterSizes(area, sizes);
}

NerithConfig::~NerithConfig()
{
    CloseAllTabs(false);
}

Syrinth* NerithConfig::Viewer(ads::CDockWidget* dock)
{
    return dock ? qobject_cast<Syrinth*>(dock->widget()) : nullptr;
}

QString NerithConfig::TabFile(ads::CDockWidget* dock)
{
    if (!dock)
        return QString();
    Syrinth* viewer = Viewer(dock);
    const QString shown = viewer ? viewer->DataBase() : QString();
    return shown.isEmpty() ? dock->property(TabFileProperty).toString() : shown;
}

ads::CDockWidget* NerithConfig::NewTab(const QString& fileName, Syrinth* viewer, const std::optional<QString>& name,
                                       int id, ads::CDockAreaWidget* area)
{
    const QString tabName = name ? *name : TabName(fileName);
    const QString toolTip = TabToolTip(fileName);
    // The registry and the saved layout know a tab by its id: two tabs of
    // one id would leave one of them out of both.
    if (id <= 0 || dockManager->findDockWidget(QString::number(id)))
        id = NextTabId();

    auto* dock = new ads::CDockWidget(tabName);
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, true);
    dock->setProperty(TabFileProperty, fileName.isEmpty() ? QString() : AbsolutePath(fileName));

    if (!viewer)
        viewer = new Syrinth(nullptr, viewerSettings);
    viewer->SetMenuBarVisible(false);
    viewer->SetAboutHandler(ShowAbout);
    // Queued: the viewer reports from its action worker, after the lines of
    // the import that made the file (given on this thread while it ran).
    QPointer<Syrinth> sender(viewer);
    auto logged = std::make_shared<bool>(false);  // lines since its last file
    connect(viewer, &Syrinth::DataBaseChanged, this, [this, sender, logged](const QString& loaded, bool) {
        if (sender)
            DataBaseChanged(sender, loaded);
        // The status bar speaks of the file just opened: the lines of its
        // import, or none, never those of the file before.
        if (!*logged)
            ClearLogLine();
        *logged = false;
    });
    connect(viewer, &Syrinth::Log, this, [this, logged](const QString& text, ZarLog::MessageType, bool) {
        *logged = true;
        ShowLogLine(text);
    });
    // The open and the read of a long list take seconds: the status bar
    // tells how far they are; a line of the log shown meanwhile stays.
    viewer->ShowStatusIn([this]() -> QStatusBar* {
        auto* window = qobject_cast<QMainWindow*>(dockManager->window());
        return window ? window->statusBar() : nullptr;
    });

    dock->setWidget(viewer, ads::CDockWidget::AutoScrollArea);
    dock->setTabToolTip(toolTip);
    dock->setObjectName(QString::number(id));
    QPointer<ads::CDockWidget> closing(dock);
    connect(dock, &ads::CDockWidget::closed, this, [this, closing] {
        // A tab the user closed is deleted later on, and its viewer with it,
        // as a child among the children of a tab already being torn down;
        // the viewer's close serves events while it waits for its workers.
        // It goes now, while the tab around it is whole.
        if (closing && !IsTab(closing))
            delete Viewer(closing);
        DockClosed();
    });
    viewMenu->addAction(dock->toggleViewAction());

    if (area)
        dockManager->addDockWidgetTabToArea(dock, area);
    else
        dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
    if (dock->dockAreaWidget())
        ConnectAddTab(dock->dockAreaWidget()->titleBar());
    return dock;
}

QStringList NerithConfig::TabTexts(ads::CDockWidget* except) const
{
    QStringList texts;
    const QMap<QString, ads::CDockWidget*> tabs = dockManager->dockWidgetsMap();
    for (ads::CDockWidget* dock : tabs)
        if (dock != except)
            texts << dock->tabWidget()->text();
    return texts;
}

QString NerithConfig::TabName(const QString& fileName) const
{
    return UniqueTabName(TabBaseName(fileName), TabTexts());
}

QString NerithConfig::TabToolTip(const QString& fileName) const
{
    return fileName.isEmpty() ? QString() : RelativePath(fileName);
}

int NerithConfig::NextTabId() const
{
    return ::NextTabId(dockManager->dockWidgetsMap().keys());
}

void NerithConfig::ShowLogLine(const QString& text)
{
    logLines << text;
    if (logLines.size() > 1)
        return;
    QTimer::singleShot(0, this, [this] {
        if (auto* window = qobject_cast<QMainWindow*>(dockManager->window()))
            window->statusBar()->showMessage(logLines.join(QStringLiteral("  ")));
        logLines.clear();
    });
}

void NerithConfig::ClearLogLine()
{
    if (auto* window = qobject_cast<QMainWindow*>(dockManager->window()))
        window->statusBar()->clearMessage();
}

void NerithConfig::DataBaseChanged(Syrinth* viewer, const QString& fileName)
{
    ads::CDockWidget* tab = nullptr;
    const QMap<QString, ads::CDockWidget*> tabs = dockManager->dockWidgetsMap();
    for (ads::CDockWidget* dock : tabs)
        if (Viewer(dock) == viewer)
            tab = dock;
    if (!tab)
        return;
    TellSharedLayout(tab, fileName);
    // The file the tab was opened for keeps its name, whichever tab of the
    // same base finished loading first: a project reopens as it was saved.
    const QString opened = tab->property(TabFileProperty).toString();
    if (!opened.isEmpty() && QFileInfo(opened) == QFileInfo(fileName))
        return;
    tab->setProperty(TabFileProperty, fileName);
    // Its own name does not count.
    const QString name = UniqueTabName(TabBaseName(fileName), TabTexts(tab));
    if (name == tab->tabWidget()->text())
        return;
    // The title too: a floating window shows it.
    tab->setWindowTitle(name);
    tab->tabWidget()->setText(name);
    tab->setTabToolTip(TabToolTip(fileName));
    tab->toggleViewAction()->setText(name);
}

void NerithConfig::TellSharedLayout(ads::CDockWidget* tab, const QString& fileName)
{
    const QString database = QFileInfo(fileName).absoluteFilePath();
    QStringList names;
    const QMap<QString, ads::CDockWidget*> tabs = dockManager->dockWidgetsMap();
    for (ads::CDockWidget* dock : tabs) {
        const QString file = dock == tab ? database : TabFile(dock);
        if (!file.isEmpty() && QFileInfo(file) == QFileInfo(database))
            names << QStringLiteral("'%1'").arg(dock->tabWidget()->text());
    }
    if (names.size() < 2) {
        toldShared.removeAll(database);
        return;
    }
    if (toldShared.contains(database))
        return;
    toldShared << database;
    const QString last = names.takeLast();
    const QString text =
        tr("The tabs %1 and %2 show the same database '%3' and keep their layout in one file, '%4'. That file "
           "holds the layout of the tab changed last, and every tab of this database shows that layout when the "
           "project is opened again.")
            .arg(names.join(QStringLiteral(", ")), last, QDir::toNativeSeparators(database),
                 QDir::toNativeSeparators(SdfIntf::WaveConfigPath(database)));
    // Once the report that brought it has been handled: the box waits for
    // the user.
    QPointer<QWidget> parent(dockManager->window());
    QTimer::singleShot(0, this,
                       [parent, text] { ZarMsgBox::warning(parent, NerithConfig::tr("Shared Layout"), text); });
}

void NerithConfig::DockClosed()
{
    // A database left in one tab is told of again when a second one shows it.
    const QMap<QString, ads::CDockWidget*> tabs = dockManager->dockWidgetsMap();
    for (const QString& database : QStringList(toldShared)) {
        int showing = 0;
        for (ads::CDockWidget* dock : tabs)
            if (!TabFile(dock).isEmpty() && QFileInfo(TabFile(dock)) == QFileInfo(database))
                ++showing;
        if (showing < 2)
            toldShared.removeAll(database);
    }
    if (!rearranging && OpenTabCount() == 0)
        NewTab(QString(), nullptr, std::nullopt, 0, nullptr);
}

void NerithConfig::AddNewTab(ads::CDockAreaWidget* area)
{
    if (area)
        NewTab(QString(), nullptr, std::nullopt, 0, area);
}

void NerithConfig::ConnectAddTab(ads::CDockAreaTitleBar* titleBar)
{
    if (!titleBar || titleBar->findChild<QToolButton*>(QLatin1String(AddTabButtonName), Qt::FindDirectChildrenOnly))
        return;
    QPointer<ads::CDockAreaWidget> area;
    for (QObject* up = titleBar->parent(); up && !area; up = up->parent())
        area = qobject_cast<ads::CDockAreaWidget*>(up);
    if (!area)
        return;

    auto* button = new QToolButton(titleBar);
    button->setObjectName(QLatin1String(AddTabButtonName));
    button->setIcon(QIcon(QStringLiteral(":/resources/images/Add.png")));
    button->setToolTip(tr("Add new tab"));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    // At the right end of the tab strip, behind the stretch that follows
    // the tabs and before the area's own buttons.
    titleBar->insertWidget(titleBar->indexOf(titleBar->button(ads::TitleBarButtonTabsMenu)), button);
    connect(button, &QToolButton::clicked, this, [this, area] { AddNewTab(area); });
}

ZarRes NerithConfig::LoadSdf(const QString& fileName)
{
    if (IsSingleEmptyTab())
        CloseAllTabs(false);
    // A name given relative to the working folder (on the command line)
    // stays that file when the project's folder is another.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    auto* viewer = new Syrinth(nullptr, viewerSettings);
    // A file the viewer refuses changes nothing: once its box is answered
    // the tab goes again. The first load report is this file's; later
    // loads in the tab are the user's business. A file that is not there
    // at all gets no box from the viewer, and keeps its tab. The report
    // comes queued, after the tab below exists.
    auto tab = std::make_shared<QPointer<ads::CDockWidget>>();
    auto report = std::make_shared<QMetaObject::Connection>();
    *report = connect(
        viewer, &Syrinth::DataBaseLoaded, this,
        [this, tab, path, report](bool success) {
            disconnect(*report);
            // A tab being removed, or deleted on its close, is no tab to
            // take away: it is going already.
            if (!success && *tab && IsTab(*tab) && QFileInfo::exists(path)) {
                RemoveTab(*tab);
                DockClosed();
            }
        },
        Qt::QueuedConnection);
    viewer->QueueLoadSdfFile(path);
    *tab = NewTab(path, viewer, std::nullopt, 0, nullptr);
    return ZarRes();
}

void NerithConfig::RemoveTab(ads::CDockWidget* dock)
{
    const bool wasRearranging = rearranging;
    rearranging = true;
    viewMenu->removeAction(dock->toggleViewAction());
    dockManager->removeDockWidget(dock);
    delete Viewer(dock);
    delete dock;
    rearranging = wasRearranging;
}

bool NerithConfig::IsTab(const ads::CDockWidget* dock) const
{
    // Compared, not used: the dock may be on its way out.
    const QMap<QString, ads::CDockWidget*> tabs = dockManager->dockWidgetsMap();
    return std::find(tabs.cbegin(), tabs.cend(), dock) != tabs.cend();
}

bool NerithConfig::IsSingleEmptyTab() const
{
    const QMap<QString, ads::CDockWidget*> tabs = dockManager->dockWidgetsMap();
    return tabs.size() == 1 && TabFile(tabs.first()).isEmpty();
}

int NerithConfig::OpenTabCount() const
{
    int open = 0;
    const QMap<QString, ads::CDockWidget*> tabs = dockManager->dockWidgetsMap();
    for (ads::CDockWidget* dock : tabs)
        if (!dock->isClosed())
            ++open;
    return open;
}

void NerithConfig::CloseAllTabs(bool addEmptyTab)
{
    const QMap<QString, ads::CDockWidget*> tabs = dockManager->dockWidgetsMap();
    for (ads::CDockWidget* dock : tabs)
        RemoveTab(dock);
    toldShared.clear();
    if (addEmptyTab)
        NewTab(QString(), nullptr, std::nullopt, 0, nullptr);
}

QString NerithConfig::ProjectFile()
{
    return NerithSettings::ProjectFile();
}

void NerithConfig::SetProjectFile(const QString& fileName)
{
    NerithSettings::SetProjectFile(fileName);
}

QString NerithConfig::ProjectFolder() const
{
    const QString project = ProjectFile();
    return project.isEmpty() ? QString() : QFileInfo(project).absolutePath();
}

QString NerithConfig::AbsolutePath(const QString& stored) const
{
    if (stored.isEmpty() || !QFileInfo(stored).isRelative())
        return stored;
    const QString folder = ProjectFolder();
    return folder.isEmpty() ? QFileInfo(stored).absoluteFilePath() : QDir(folder).absoluteFilePath(stored);
}

QString NerithConfig::RelativePath(const QString& path) const
{
    if (path.isEmpty())
        return path;
    const QString folder = ProjectFolder();
    return folder.isEmpty() ? QFileInfo(path).absoluteFilePath() : QDir(folder).relativeFilePath(path);
}

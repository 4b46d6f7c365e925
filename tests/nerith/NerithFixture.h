// The docking viewer's window as a user meets it, for the cases of the
// docking viewer program: shown offscreen, started as the program starts
// it, its tabs read from the docking library, its file dialogs and message
// boxes answered.
#pragma once

#include "ZarTest.h"
#include "ZarTestFileDialog.h"
#include "tests/app/ModalWatcher.h"
#include "tests/viewer/ScratchFiles.h"
#include "tests/sdf/SdfProducerTestUtil.h"
#include "tests/viewer/LongLayout.h"

#include "nerith/Nerith.h"
#include "nerith/NerithConfig.h"
#include "nerith/NerithDockManager.h"
#include "nerith/NerithSettings.h"
#include "viewer/widgets/Syrinth.h"

#include <qtadvanceddocking/DockAreaTabBar.h>
#include <qtadvanceddocking/DockAreaTitleBar.h>
#include <qtadvanceddocking/DockAreaWidget.h>
#include <qtadvanceddocking/DockManager.h>
#include <qtadvanceddocking/DockWidget.h>
#include <qtadvanceddocking/DockWidgetTab.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <memory>

namespace NerithTest {

// A folder of its own per call below the scratch folder, made empty.
inline QString FreshFolder(const QString& name)
{
    static int counter = 0;
    QDir dir(ZarTest::ScratchDir() + QStringLiteral("/%1-%2").arg(name).arg(++counter));
    dir.removeRecursively();
    QDir().mkpath(dir.path());
    return dir.path();
}

// A signal database at that path (its folder made when missing).
inline QString MakeSdf(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    using namespace SdfProducerTestUtil;
    if (EncodeSamples(path, BusFixtureSignals, BusFixtureSampleBytes, BusFixtureSamples(64)) != 0)
        return QString();
    return path;
}

inline QList<ads::CDockWidget*> Tabs(Nerith& window)
{
    return window.DockManager()->dockWidgetsMap().values();
}

// The tab texts in the registry's order (ids ascending as text).
inline QStringList TabNames(Nerith& window)
{
    QStringList names;
    for (ads::CDockWidget* dock : Tabs(window))
        names << dock->tabWidget()->text();
    return names;
}

inline QStringList TabIds(Nerith& window)
{
    return window.DockManager()->dockWidgetsMap().keys();
}

inline ads::CDockWidget* TabNamed(Nerith& window, const QString& name)
{
    for (ads::CDockWidget* dock : Tabs(window))
        if (dock->tabWidget()->text() == name)
            return dock;
    return nullptr;
}

inline QToolButton* AddButton(ads::CDockAreaWidget* area)
{
    return area->titleBar()->findChild<QToolButton*>(QStringLiteral("addTabButton"));
}

inline QAction* Action(Nerith& window, const char* name)
{
    return window.findChild<QAction*>(QString::fromLatin1(name));
}

inline QStringList ViewMenuEntries(Nerith& window)
{
    QStringList entries;
    for (QAction* action : window.findChild<QMenu*>(QStringLiteral("menuView"))->actions())
        entries << action->text();
    return entries;
}

// The box that tells of tabs sharing a database's layout file.
inline QString SharedLayoutText(const QStringList& tabs, const QString& database)
{
    QStringList quoted;
    for (const QString& tab : tabs)
        quoted << QStringLiteral("'%1'").arg(tab);
    const QString last = quoted.takeLast();
    return QStringLiteral("The tabs %1 and %2 show the same database '%3' and keep their layout in one file, '%4'. "
                          "That file holds the layout of the tab changed last, and every tab of this database shows "
                          "that layout when the project is opened again.")
        .arg(quoted.join(QStringLiteral(", ")), last, database,
             database.left(database.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".cfg"));
}

// Every tab opened for a file shows it, and every viewer's report has
// renamed its tab.
inline bool WaitLoaded(Nerith& window, int tabCount)
{
    const bool loaded = ZarTest::WaitFor([&window, tabCount] {
        const QList<ads::CDockWidget*> tabs = Tabs(window);
        if (tabs.size() != tabCount)
            return false;
        for (ads::CDockWidget* dock : tabs) {
            const Syrinth* viewer = NerithConfig::Viewer(dock);
            if (!NerithConfig::TabFile(dock).isEmpty() && (!viewer || viewer->DataBase().isEmpty()))
                return false;
        }
        return true;
    });
    // The viewers' reports travel queued to the GUI thread.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return loaded;
}

// The window as the program makes it: no remembered project unless the
// case sets one, shown, and started (CheckArguments has run).
struct Window
{
    explicit Window(const NerithOptions& options = NerithOptions()) : window(std::make_unique<Nerith>(options))
    {
        window->resize(800, 600);
        window->show();
        started = ZarTest::WaitFor([this] { return !Tabs(*window).isEmpty(); }, 10000);
    }

    // Answers the next file dialog with that file (empty: cancels it).
    void AnswerFileDialog(const QString& path)
    {
        watcher.On(QStringLiteral("QFileDialog"), [path](QDialog* dialog) {
            auto* files = static_cast<QFileDialog*>(dialog);
            if (path.isEmpty()) {
                files->reject();
                return;
            }
            QVERIFY(ZarTest::TypeFileName(files, path));
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        });
    }

    // The captions of the file dialogs and the texts of the boxes seen.
    QStringList Seen() const
    {
        QStringList seen;
        for (const ModalWatcher::Seen& s : watcher.seen)
            seen << (s.className == QLatin1String("QMessageBox") ? s.text : s.className + ": " + s.title);
        return seen;
    }

    QStringList Boxes() const
    {
        QStringList boxes;
        for (const ModalWatcher::Seen& s : watcher.seen)
            if (s.className == QLatin1String("QMessageBox"))
                boxes << s.text;
        return boxes;
    }

    NerithConfig& Config() { return window->Manager()->Config(); }

    ModalWatcher watcher;
    std::unique_ptr<Nerith> window;
    bool started = false;
};

}  // namespace NerithTest

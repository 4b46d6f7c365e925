// The project operations of the docking viewer program behind the main
// window's File menu: load a project or a signal database file, save, save
// as, close. It owns the tabs (NerithConfig, over the docking library's
// manager) and the viewer settings that every tab's viewer shares.
#pragma once

#include "NerithCmd.h"
#include "NerithConfig.h"

#include "common/ZarRes.h"

#include <QObject>
#include <QString>

#include <memory>

class QMenu;
class SyrinthPersistentSettings;

namespace ads {
class CDockManager;
}

class NerithDockManager : public QObject
{
    Q_OBJECT
public:
    // dockManager and viewMenu belong to the main window.
    NerithDockManager(ads::CDockManager* dockManager, QMenu* viewMenu);
    ~NerithDockManager() override;

    // Runs the operation the command names; success when it names none.
    ZarRes Handle(NerithCmd& cmd);

    // fileName empty: asks for one (cancel: success, nothing changes). A
    // ".ner" file is remembered and read; a ".sdf" file opens in a new tab;
    // any other suffix (compared case-sensitively) is ignored.
    ZarRes LoadProjectOrWaves(QString fileName);
    // Whether LoadProjectOrWaves opens the file: a ".ner" or ".sdf" suffix.
    static bool OpensFile(const QString& fileName);
    // Writes the remembered project file; without one, as SaveProjectAs.
    ZarRes SaveProject();
    // Asks for a name, remembers it and writes it.
    ZarRes SaveProjectAs();
    // Leaves one empty tab; the remembered project file is kept.
    ZarRes CloseProject();

    NerithConfig& Config() { return config; }

Q_SIGNALS:
    // A project was loaded or saved under a new name; empty when closed.
    void ProjectFileLoaded(QString fileName);

private:
    ads::CDockManager* dockManager;
    std::unique_ptr<SyrinthPersistentSettings> viewerSettings;
    NerithConfig config;
};

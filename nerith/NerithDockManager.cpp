#include "NerithDockManager.h"

#include "viewer/model/SyrinthPersistentSettings.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {
const char* const DialogCaption = "Select Project File";
}

NerithDockManager::NerithDockManager(ads::CDockManager* dockManager, QMenu* viewMenu)
    : dockManager(dockManager),
      viewerSettings(std::make_unique<SyrinthPersistentSettings>()),
      config(dockManager, viewMenu, viewerSettings.get())
{
}

NerithDockManager::~NerithDockManager() = default;

ZarRes NerithDockManager::Handle(NerithCmd& cmd)
{
    switch (cmd.type) {
    case NerithCmdType::CloseProject:
        return CloseProject();
    case NerithCmdType::ProjectFile:
        if (cmd.load)
            return LoadProjectOrWaves(cmd.fileName);
        if (cmd.save)
            return SaveProject();
        if (cmd.saveAs)
            return SaveProjectAs();
        if (cmd.close)
            return CloseProject();
        return ZarRes();
    default:
        return ZarRes();
    }
}

ZarRes NerithDockManager::LoadProjectOrWaves(QString fileName)
{
    if (fileName.isEmpty()) {
        fileName = QFileDialog::getOpenFileName(
            nullptr, tr(DialogCaption), config.ProjectFile(),
            tr("Nerith Projet File (*.ner);;Signal Database File (*.sdf);;All files (*.*)"));
        if (fileName.isEmpty())
            return ZarRes();
    }
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix == QLatin1String("ner")) {
        // Remembered also when reading fails: Save Project then writes there.
        config.SetProjectFile(fileName);
        ZarRes res = config.ReadProject();
        if (!res.HasError())
            Q_EMIT ProjectFileLoaded(fileName);
        return res;
    }
    if (suffix == QLatin1String("sdf"))
        return config.LoadSdf(fileName);
    return ZarRes();
}

bool NerithDockManager::OpensFile(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix == QLatin1String("ner") || suffix == QLatin1String("sdf");
}

ZarRes NerithDockManager::SaveProject()
{
    const QString fileName = config.ProjectFile();
    if (fileName.isEmpty())
        return SaveProjectAs();
    config.SetProjectFile(fileName);
    return config.WriteProject();
}

ZarRes NerithDockManager::SaveProjectAs()
{
    const QString fileName = QFileDialog::getSaveFileName(nullptr, tr(DialogCaption), config.ProjectFile());
    if (fileName.isEmpty())
        return ZarRes();
    const QString previous = config.ProjectFile();
    config.SetProjectFile(fileName);
    ZarRes res = config.WriteProject();
    if (res.HasError()) {
        // Nothing was written: Save Project goes on writing the project
        // remembered before, the one the title names.
        config.SetProjectFile(previous);
        return res;
    }
    // The name as chosen, also when ".ner" was appended to the file written.
    Q_EMIT ProjectFileLoaded(fileName);
    return res;
}

ZarRes NerithDockManager::CloseProject()
{
    config.CloseAllTabs(true);
    Q_EMIT ProjectFileLoaded(QString());
    return ZarRes();
}

#include "HSyrinthWrapper.h"

#include "viewer/Syrinth.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

HSyrinthWrapper::HSyrinthWrapper(QWidget* parent) : QWidget(parent), viewer(new Syrinth(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(viewer);
    viewer->SetMenuBarVisible(false);
    connect(viewer, &Syrinth::Log, this, &HSyrinthWrapper::Log);
    connect(viewer, &Syrinth::RequestDefaultExportFolder, this, [this](QString* folder) {
        if (folder && !exportFolder.isEmpty())
            *folder = exportFolder;
    });
}

HSyrinthWrapper::~HSyrinthWrapper()
{
    ShutDownViewer();
}

void HSyrinthWrapper::ShutDownViewer()
{
    delete viewer;
    viewer = nullptr;
}

ZarRes HSyrinthWrapper::CloseWaves()
{
    if (viewer)
        viewer->Refresh(true, true);
    return ZarRes();
}

ZarRes HSyrinthWrapper::LoadLocal(const QString& sdfPath)
{
    ZarRes res;
    bool done = false;
    bool success = false;
    if (viewer)
        viewer->LoadSdfFile(sdfPath, &done, &success);
    else
        done = true;
    // The viewer writes both flags on this thread; a load that never ends
    // must not hold the window for ever.
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!done || !success)
        res.AddEntry(ErrLoadWaves, QStringLiteral("Failed to load the merged waves '%1'.").arg(sdfPath),
                     ZarRes::SevError);
    return res;
}

ZarRes HSyrinthWrapper::LoadRemote(const QHostAddress& address, const QString& sdfPath, const QString&,
                                   const QString&)
{
    // Reading a database that stays on a unit needs a unit connection of
    // the viewer's own, which this window does not hold yet: said plainly
    // rather than showing nothing.
    ZarRes res;
    res.AddEntry(ErrRemoteWaves,
                 QStringLiteral("The merged waves '%1' on %2 cannot be shown here yet; open them with the viewer.")
                     .arg(sdfPath, address.toString()),
                 ZarRes::SevError);
    return res;
}

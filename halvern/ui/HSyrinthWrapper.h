// The embedded wave viewer of Halvern's run-capture page: one Syrinth
// window without its menu bar, in which the capture engine closes the waves
// before a fusion and loads the merged file after it (HWaveViewerIntf).
#pragma once

#include "halvern/HWaveViewerIntf.h"

#include "common/ZarLog.h"

#include <QWidget>

class Syrinth;

class HSyrinthWrapper : public QWidget, public HWaveViewerIntf
{
    Q_OBJECT
public:
    static constexpr quint32 ErrLoadWaves = 0x83005001;
    static constexpr quint32 ErrRemoteWaves = 0x83005002;

    explicit HSyrinthWrapper(QWidget* parent = nullptr);
    // Takes the viewer down first (see ShutDownViewer).
    ~HSyrinthWrapper() override;

    // Deletes the viewer now, while this widget and its parents are whole:
    // the viewer serves pending events while it goes down, and an event that
    // reaches a widget already tearing down its children crashes. Owners
    // call it before their own teardown; waves cannot be shown afterwards.
    void ShutDownViewer();

    // The folder the viewer offers for exports (the project's).
    void SetExportFolder(const QString& folder) { exportFolder = folder; }
    Syrinth* Viewer() const { return viewer; }

    // On the GUI thread. Loading waits, serving events, until the viewer
    // has opened the file or refused it.
    ZarRes CloseWaves() override;
    ZarRes LoadLocal(const QString& sdfPath) override;
    ZarRes LoadRemote(const QHostAddress& address, const QString& sdfPath, const QString& user,
                      const QString& password) override;

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    Syrinth* viewer;
    QString exportFolder;
};

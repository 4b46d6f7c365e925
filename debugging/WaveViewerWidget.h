// The panel at the bottom of a capture-unit page that embeds the waveform
// viewer for that capture unit and its selected data group. It answers the
// viewer's questions for a default file name and export folder, keeps the
// data group's wave viewer record in step with the database the viewer
// opens, and closes that database when the page asks.
#pragma once

#include "common/FloatingWidget.h"
#include "common/ZarLog.h"

#include <QString>

class CfgDBCaptureUnit;
class CfgDBCaptureUnitSettings;
class CfgDBWaveViewer;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RemoteFileIntf;
class Syrinth;
class UnitConnectionStatus;

class WaveViewerWidget : public FloatingWidget
{
    Q_OBJECT
public:
    explicit WaveViewerWidget(QWidget* parent = nullptr);
    ~WaveViewerWidget() override;

    // Stores the records (not owned) and the indexes; nulls leave the panel
    // answering with the indexes only.
    void Bind(CfgDBCaptureUnit* captureUnit, CfgDBWaveViewer* waveViewer, CfgDBCaptureUnitSettings* settings,
              qint32 captureUnitIndex, qint32 dataGroupIndex);
    CfgDBCaptureUnit* CaptureUnit() const { return captureUnit; }
    qint32 CaptureUnitIndex() const { return captureUnitIndex; }
    qint32 DataGroupIndex() const { return dataGroupIndex; }
    CfgDBWaveViewer* WaveViewerRecord() const { return waveViewer; }

    // The unit's file interface for pointer files and databases on the
    // unit; null when no unit is connected. Handed to the viewer on the
    // next UpdateViewer.
    void SetRemoteFileIntf(RemoteFileIntf* files, const UnitConnectionStatus* unit);

    QString Title() override;
    QSize sizeHint() const override;

    // The viewer closes its database; with clear, the record no longer asks
    // for the file to be opened.
    void ReleaseDataBase(bool clear);
    // At window close: a load under way ends at once, and the viewer opens
    // nothing more.
    void CloseDataBase();
    // Before the unit connection closes: lets go of a database on the unit.
    void PreCloseConnection(bool closingProject);
    // Hands the viewer the unit's files and, in the client edition, opens
    // the record's file when the viewer shows none and the record asks.
    void UpdateViewer();

    Syrinth* Viewer() const { return viewer; }
    QPushButton* DockButton() const { return dockButton; }

Q_SIGNALS:
    void ZarLog(QString text, ::ZarLog::MessageType type, bool msgBox);
    void DefaultSettingsChanged(void* source);

public Q_SLOTS:
    void RefreshDefaultSettingsChanged(void* source);
    void DefaultExportFolder(QString* folder);
    void DefaultSdfFile(QString* sdfFile);
    void Dock();
    void DataBaseChanged(QString filename, bool remote);

private:
    Syrinth* viewer = nullptr;
    QPushButton* dockButton = nullptr;
    QLabel* titleLabel = nullptr;
    QVBoxLayout* viewerLayout = nullptr;
    CfgDBCaptureUnit* captureUnit = nullptr;
    CfgDBWaveViewer* waveViewer = nullptr;
    CfgDBCaptureUnitSettings* settings = nullptr;
    qint32 captureUnitIndex = -1;
    qint32 dataGroupIndex = 0;
    RemoteFileIntf* remoteFiles = nullptr;
    const UnitConnectionStatus* unit = nullptr;
};

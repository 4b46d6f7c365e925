// The embedded wave viewer of Halvern's run-capture page: one Syrinth
// window without its menu bar, in which the capture engine closes the waves
// before a fusion and loads the merged file after it (HWaveViewerIntf).
//
// A merged file on a unit stays there: the wrapper writes a pointer file
// (.rsdf) naming the unit, the account and the file, connects its own unit
// client to that unit and has the viewer open the pointer file, reading the
// database through that client. The password is only ever sent, as its
// digest; it is neither logged nor written into the pointer file.
#pragma once

#include "halvern/HWaveViewerIntf.h"

#include "common/ZarLog.h"

#include <QHostAddress>
#include <QPointer>
#include <QWidget>

#include <memory>

class DcCfgLink;
class DruneIntf;
class HCapture;
class Syrinth;

class HSyrinthWrapper : public QWidget, public HWaveViewerIntf
{
    Q_OBJECT
public:
    static constexpr quint32 ErrDeleteFile = 0x8300100a;
    static constexpr quint32 ErrMoveFile = 0x8300100b;
    static constexpr quint32 ErrOpenRsdf = 0x83005001;
    static constexpr quint32 ErrLoadWaves = 0x83005002;
    static constexpr quint32 ErrDruneNotFound = 0x83005003;

    // Rows of waves the wrapper keeps room for below the viewer's own bars.
    static constexpr int MinimumWaveRows = 3;

    explicit HSyrinthWrapper(QWidget* parent = nullptr);
    // Takes the viewer down first (see ShutDownViewer), then the own unit
    // client with its links.
    ~HSyrinthWrapper() override;

    // Deletes the viewer now, while this widget and its parents are whole:
    // the viewer serves pending events while it goes down, and an event that
    // reaches a widget already tearing down its children crashes. Owners
    // call it before their own teardown; waves cannot be shown afterwards.
    void ShutDownViewer();
    // The program closes: a load under way ends at once, and the viewer
    // opens nothing more.
    void BeginClose();

    // The capture engine whose project gives the folder of the merged
    // files and pointer files, and the unit account (HCapture sets it).
    void SetCapture(HCapture* value) override;
    Syrinth* Viewer() const { return viewer; }
    // The viewer's bars (tool bar, marker and capture rulers, time scale,
    // scroll bar) take its first hundred pixels or so: the wrapper asks for
    // MinimumWaveRows rows of waves at the viewer's row height below them,
    // so that no window size leaves the merged waves without a row.
    QSize minimumSizeHint() const override;
    // The unit client through which the viewer reads databases on a unit.
    DruneIntf* UnitIntf() const { return unitIntf.get(); }

    // On the GUI thread. Loading waits, serving events, until the viewer
    // has opened the file or refused it.
    //
    // Empties the viewer, logs the user out of the unit and deletes a
    // temporary pointer file; one next to the project stays.
    ZarRes CloseWaves() override;
    // Moves the file next to the project (project name, ".sdf") when there
    // is a project file, and opens it; a failed move is logged and the file
    // is opened where it lies.
    ZarRes LoadLocalWaves(const QString& sdfPath) override;
    // remoteSdfPath is the file on the unit at address ("HOME/..."); user
    // and password the unit account to log in with.
    ZarRes LoadRemoteWaves(const QHostAddress& address, const QString& remoteSdfPath, const QString& user,
                           const QString& password) override;

public Q_SLOTS:
    // The viewer asks to connect the unit a pointer file names (another
    // file than the one this wrapper loads): the user confirms first, as
    // the address comes from a file; then the project's account logs in.
    // result: 0 connected, -1 declined or failed.
    void ConnectDruneReq(QHostAddress ipAddress, QString userName, qint32* result);

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    void SetUpViewer();
    QString ProjectFile() const;
    ZarRes AddDrune(const QHostAddress& address);
    // Runs the unit discovery; the link of the unit at address, or null
    // when no unit answers there.
    DcCfgLink* FindLink(const QHostAddress& address);
    // Success without connecting when no unit answers at address;
    // connected tells whether the user is logged in afterwards.
    ZarRes ConnectUser(const QHostAddress& address, const QString& user, const QString& password,
                       bool* connected = nullptr);
    ZarRes Disconnect();
    ZarRes LoadWaves(const QString& fileName);
    ZarRes MoveToProjectFolder(const QString& fileName, QString& newName);
    // Empty when neither the name nor its "_1" variant can be written;
    // tried: the first name.
    QString RsdfFileName(QString* tried = nullptr);
    ZarRes WriteRsdf(const QHostAddress& address, const QString& remoteSdfPath, const QString& user,
                     QString& rsdfName);

    std::unique_ptr<DruneIntf> unitIntf;
    DcCfgLink* currentLink = nullptr;
    QPointer<HCapture> capture;
    Syrinth* viewer = nullptr;
    QString tempRsdfName;
};

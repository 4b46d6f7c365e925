// What the capture engine asks of the embedded wave viewer: close the waves
// shown, load the merged signal database file from this PC or from a unit.
// The viewer wrapper of the run-capture page implements it, so the engine
// builds and tests without widgets.
#pragma once

#include "common/ZarRes.h"

#include <QHostAddress>
#include <QString>

class HCapture;

class HWaveViewerIntf
{
public:
    virtual ~HWaveViewerIntf() = default;
    // The engine that uses the viewer; its project names the folder of the
    // files the viewer writes and the unit account.
    virtual void SetCapture(HCapture* capture) { Q_UNUSED(capture); }
    virtual ZarRes CloseWaves() = 0;
    virtual ZarRes LoadLocalWaves(const QString& sdfPath) = 0;
    // The file lies on the unit at address; user and password are the unit
    // login of the project mode.
    virtual ZarRes LoadRemoteWaves(const QHostAddress& address, const QString& remoteSdfPath, const QString& user,
                                   const QString& password) = 0;
};

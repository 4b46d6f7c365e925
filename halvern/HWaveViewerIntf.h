// What the capture engine asks of the embedded wave viewer: close the waves
// shown, load the merged signal database file from this PC or from a unit.
// The viewer wrapper of the run-capture page implements it, so the engine
// builds and tests without widgets.
#pragma once

#include "common/ZarRes.h"

#include <QHostAddress>
#include <QString>

class HWaveViewerIntf
{
public:
    virtual ~HWaveViewerIntf() = default;
    virtual ZarRes CloseWaves() = 0;
    virtual ZarRes LoadLocal(const QString& sdfPath) = 0;
    // The file lies on the unit at address; user and password are the unit
    // login of the project mode.
    virtual ZarRes LoadRemote(const QHostAddress& address, const QString& sdfPath, const QString& user,
                              const QString& password) = 0;
};

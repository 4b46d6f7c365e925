// The unit-side settings of one capture unit's capture configuration, sent
// to the unit beside the configuration document and read back from it when
// a session finds a configuration stored on the unit.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

struct ProbeInfo
{
    QString name;
    qint32 width = 0;
    bool isTrigger = false;
};

struct CaptureConfigDrune
{
    QList<ProbeInfo> probes;
    QString samplesFile;
    bool manualDataDownload = false;
    bool disableWaveEncoding = false;
    qint32 dataPadding = 0;
    quint64 samplingFrequency = 0;  // 0: not set
    quint64 crossTriggerFrequency = 0;
    quint32 triggerLatency = 0;
    // Carried for the pages; the unit client does not send these two.
    quint64 nrOfCaptures = 0;
    quint64 triggerPosition = 0;

    static void RegisterMetaType();
};

Q_DECLARE_METATYPE(CaptureConfigDrune)

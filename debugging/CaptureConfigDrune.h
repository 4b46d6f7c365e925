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

    // Read back from the unit's stored configuration; left at the defaults
    // when sending. transferMode as the configuration document gives it:
    // 1 burst, 2 stream.
    qint32 transferMode = 0;
    quint64 requestedNrOfCaptures = 0;
    quint64 actualNrOfCaptures = 0;
    quint64 samplesPerCapture = 0;
    quint64 triggerCounter = 0;
    quint64 qualificationCounter = 0;

    static void RegisterMetaType();
};

Q_DECLARE_METATYPE(CaptureConfigDrune)

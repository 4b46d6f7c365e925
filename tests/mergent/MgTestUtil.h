// Helpers of the fusion engine's tests: raw captures written the way a
// unit writes them, and a stand-in for the main window that answers a
// generation's commands on the GUI thread.
#pragma once

#include "ZarTest.h"
#include "mergent/MgCmd.h"
#include "mergent/MgTypes.h"
#include "mergent/SampleRanges.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalValue.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace MgTestUtil {

// A new folder of the test's scratch folder: <prefix>1, <prefix>2, ...
inline QString FreshFolder(const QString& prefix)
{
    static int count = 0;
    const QString folder = ZarTest::ScratchDir() + QLatin1Char('/') + prefix + QString::number(++count);
    QDir().mkpath(folder);
    return folder;
}

// Every change of a signal of a signal database file: its time stamp and
// its value (the signal's bytes, lowest first).
using Change = QPair<quint64, int>;
inline QList<Change> SdfChanges(SdfIntf& sdf, quint32 id)
{
    QList<Change> changes;
    sdf.SelectSignal(id);
    sdf.SetFoldingLevel(0);
    const SdfSignal* signal = sdf.SignalById(id);
    for (SignalValue* v = sdf.ValueAt(0); v; v = sdf.NextTransition()) {
        const uchar* data = v->Data(SignalValue::Value);
        int value = 0;
        for (int i = 0; signal && i < signal->valueBytes && i < 4; ++i)
            value |= int(data[i]) << (8 * i);
        changes.append({v->Timestamp(), value});
    }
    return changes;
}

struct RawSignal
{
    QString name;
    quint32 width;
    quint32 gap;
};

struct RawCapturePlan
{
    QList<RawSignal> signalList;
    quint64 nrOfCaptures = 1;
    quint64 samplesPerCapture = 0;
    quint64 triggerPosition = 0;
    quint32 triggerLatency = 0;
    quint64 samplingFrequency = 100000000;
    quint64 crossTriggerFrequency = 100000000;
};

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A raw data info file as the unit writes it (with its capture values).
inline bool WriteRawi(const QString& path, const RawCapturePlan& plan, const QString& uuid =
                                                                           QStringLiteral("{da9cf284-1b1f-4852-9de5-1849e0804fd0}"))
{
    QString xml = QStringLiteral("<RawDataInfo Uuid=\"%1\">\n  <Signals>\n").arg(uuid);
    for (const RawSignal& s : plan.signalList) {
        xml += QStringLiteral("    <Signal Name=\"%1\" Width=\"%2\"").arg(s.name).arg(s.width);
        if (s.gap)
            xml += QStringLiteral(" Gap=\"%1\"").arg(s.gap);
        xml += QStringLiteral("/>\n");
    }
    xml += QStringLiteral("  </Signals>\n  <Capture NrOfCaptures=\"%1\" SamplesPerCapture=\"%2\" TriggerPosition=\"%3\" "
                          "TriggerLatency=\"%4\" SamplingFrequency=\"%5\" CrossTriggerFrequency=\"%6\" SignalPadding=\"0\"/>\n"
                          "</RawDataInfo>\n")
               .arg(plan.nrOfCaptures)
               .arg(plan.samplesPerCapture)
               .arg(plan.triggerPosition)
               .arg(plan.triggerLatency)
               .arg(plan.samplingFrequency)
               .arg(plan.crossTriggerFrequency);
    return WriteFile(path, xml.toUtf8());
}

inline QByteArray TimingBytes(quint32 counter)
{
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((counter >> (8 * i)) & 0xFF);
    return bytes;
}

// The trio base.rawi, base.rawd and base.rawt; the rawi path.
inline QString WriteCapture(const QString& base, const RawCapturePlan& plan, const QByteArray& records,
                            quint32 counter)
{
    if (!WriteRawi(base + QStringLiteral(".rawi"), plan) || !WriteFile(base + QStringLiteral(".rawd"), records) ||
        !WriteFile(base + QStringLiteral(".rawt"), TimingBytes(counter)))
        return QString();
    return base + QStringLiteral(".rawi");
}

// Answers what a generation asks, as the pages of the window would: lives
// on the GUI thread, deletes every command after handling it.
class Responder : public QObject
{
    Q_OBJECT
public:
    FusionSignalList selected;
    QMap<QString, AlignmentEntry> offsets;
    QString rangeText;
    quint64 lastSample = 0;
    QList<FusionCaptureSettings> captureSettings;
    ZarRes configErrors;
    // Per source id, the total samples its file holds (for range checks).
    QMap<qint32, quint64> totalSamples;
    QMap<qint32, QString> paths;
    QList<qint32> seen;
    std::function<void(MgCmd*)> extra;

public Q_SLOTS:
    void CmdHandler(MgCmd* cmd)
    {
        seen.append(cmd->Code());
        switch (cmd->Code()) {
        case MgCmdCheckOutputConfig::Type:
            *static_cast<MgCmdCheckOutputConfig*>(cmd)->result = configErrors;
            cmd->handled = true;
            break;
        case MgCmdGetSelectedSignals::Type:
            static_cast<MgCmdGetSelectedSignals*>(cmd)->signalList->CopyFrom(selected);
            cmd->handled = true;
            break;
        case MgCmdGetOffsets::Type:
            *static_cast<MgCmdGetOffsets*>(cmd)->offsets = offsets;
            cmd->handled = true;
            break;
        case MgCmdGetOutputRange::Type: {
            auto* c = static_cast<MgCmdGetOutputRange*>(cmd);
            *c->range = rangeText;
            *c->lastSample = lastSample;
            cmd->handled = true;
            break;
        }
        case MgCmdCheckRange::Type: {
            auto* c = static_cast<MgCmdCheckRange*>(cmd);
            for (qint32 id : c->sourceIds) {
                if (totalSamples.contains(id) && totalSamples.value(id) - 1 < c->last) {
                    c->result->AddEntry(0x81004004u,
                                        QStringLiteral("Sample %1 is out of range for file '%2'.")
                                            .arg(c->last)
                                            .arg(paths.value(id)),
                                        ZarRes::SevError);
                    break;
                }
            }
            cmd->handled = true;
            break;
        }
        case MgCmdGetCaptureSettings::Type:
            *static_cast<MgCmdGetCaptureSettings*>(cmd)->settings = captureSettings;
            cmd->handled = true;
            break;
        default:
            if (extra)
                extra(cmd);
            break;
        }
        delete cmd;
    }
};

}  // namespace MgTestUtil

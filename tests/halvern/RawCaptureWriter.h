// Raw captures as a unit client leaves them for the fusion: one 8-bit
// signal counting from a start value, with its info file, its records (two
// bytes each) and its cross-trigger counter.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace RawCaptureWriter {

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// base.rawi, base.rawd and base.rawt; the folders are made.
inline bool Write(const QString& base, const QString& signal, int samples, int start, quint32 counter)
{
    const QByteArray info = QStringLiteral("<RawDataInfo Uuid=\"{da9cf284-1b1f-4852-9de5-1849e0804fd0}\">\n"
                                           "  <Signals>\n    <Signal Name=\"%1\" Width=\"8\"/>\n  </Signals>\n"
                                           "  <Capture NrOfCaptures=\"1\" SamplesPerCapture=\"%2\" TriggerPosition=\"0\" "
                                           "TriggerLatency=\"0\" SamplingFrequency=\"100000000\" "
                                           "CrossTriggerFrequency=\"100000000\" SignalPadding=\"0\"/>\n"
                                           "</RawDataInfo>\n")
                                .arg(signal)
                                .arg(samples)
                                .toUtf8();
    QByteArray records;
    for (int n = 0; n < samples; ++n)
        records += char((start + n) & 0xFF), records += char(0);
    QByteArray timing(8, '\0');
    for (int i = 0; i < 4; ++i)
        timing[4 + i] = char((counter >> (8 * i)) & 0xFF);
    return QDir().mkpath(QFileInfo(base).path()) && WriteBytes(base + QStringLiteral(".rawi"), info) &&
           WriteBytes(base + QStringLiteral(".rawd"), records) && WriteBytes(base + QStringLiteral(".rawt"), timing);
}

}  // namespace RawCaptureWriter

// Signal database files of the export cases, made with the sample encoder,
// and the folders their exports go to.
#pragma once

#include "ZarTest.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "tests/sdf/SdfProducerTestUtil.h"

#include <QDir>

namespace ExportFixture {

// The file information of the fixtures, as a capture unit records it: one
// capture, by default at 100 MHz, so one sample lasts 10 ns.
inline SdfFileInfo CaptureInfo(quint64 unitsPerSecond = 100000000)
{
    SdfFileInfo info;
    info.nrOfCaptures = 1;
    info.timeUnitsPerSecond = unitsPerSecond;
    return info;
}

// Ten samples of one byte: "a" (id 1) is bit 0 and rises at sample 4;
// "nib" (id 2) is bits 1-4, 3 up to sample 6 and 9 from sample 7.
inline QString TenSamples(const QString& name, quint64 unitsPerSecond = 100000000)
{
    const QString folder = ZarTest::ScratchDir() + QStringLiteral("/export-sdf");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".sdf");
    QFile::remove(path);
    QByteArray samples;
    for (int t = 0; t < 10; ++t)
        samples.append(char((t >= 4 ? 1 : 0) | ((t < 7 ? 3 : 9) << 1)));
    if (SdfProducerTestUtil::EncodeSamples(path, {{1, 1, "a", 1, 0}, {2, 2, "nib", 4, 1}}, 1, samples,
                                           CaptureInfo(unitsPerSecond)) != 0)
        return QString();
    return path;
}

// count samples of one byte: "t" (id 1) is bit 0 and toggles every third
// sample, "slow" (id 2) bits 1-7 counting every 50 samples.
inline QString Toggling(const QString& name, int count, QByteArray* samplesOut = nullptr)
{
    const QString folder = ZarTest::ScratchDir() + QStringLiteral("/export-sdf");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".sdf");
    QFile::remove(path);
    QByteArray samples;
    for (int t = 0; t < count; ++t)
        samples.append(char(((t / 3) & 1) | (((t / 50) & 0x7F) << 1)));
    if (samplesOut)
        *samplesOut = samples;
    if (SdfProducerTestUtil::EncodeSamples(path, {{1, 1, "t", 1, 0}, {2, 2, "slow", 7, 1}}, 1, samples, CaptureInfo()) !=
        0)
        return QString();
    return path;
}

// An empty folder of that name for the files an export writes.
inline QString OutputFolder(const QString& name)
{
    const QString folder = ZarTest::ScratchDir() + QStringLiteral("/export-out/") + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// A VCD export's bytes after its $date line, which holds the moment of
// writing.
inline QByteArray AfterDate(const QByteArray& bytes)
{
    return bytes.mid(bytes.indexOf('\n') + 1);
}

// The capture session folder of the run-time state's project "proj" under
// root in the scratch folder, emptied.
inline QString SessionFolder(const QString& root)
{
    const QString path = ZarTest::ScratchDir() + QLatin1Char('/') + root;
    AppState::Instance()->setValue(AppKey::ProjectPath, path);
    AppState::Instance()->setValue(AppKey::ProjectName, QStringLiteral("proj"));
    const QString folder = path + QStringLiteral("/proj");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// No project in the run-time state.
inline void ForgetSession()
{
    AppState::Instance()->setValue(AppKey::ProjectPath, QString());
    AppState::Instance()->setValue(AppKey::ProjectName, QString());
}

}  // namespace ExportFixture

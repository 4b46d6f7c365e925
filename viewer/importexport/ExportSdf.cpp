#include "ExportSdf.h"

#include "viewer/model/CfgObject.h"
#include "ExImSdfWriter.h"
#include "viewer/model/WavesCfg.h"
#include "common/UnitExportIntf.h"
#include "common/ZarMsgBox.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <QtConcurrent>

Export::Export() = default;
Export::~Export() = default;

void Export::Reset()
{
    outputFolder.clear();
    fileName = QStringLiteral("export");
    fileFormat = 0;
    radix = 1;
}

// ---------------------------------------------------------------------------

ExportSdf::ExportSdf(bool localProgressTimer) : localProgressTimer(localProgressTimer) {}

ExportSdf::~ExportSdf() = default;

void ExportSdf::Reset()
{
    Export::Reset();
    sdf = nullptr;
    ranges.clear();
    rangeType = 0;
    signalSelection = 0;
}

int ExportSdf::SetRanges(const QList<SampleRange>& list)
{
    const quint64 samples = sdf ? sdf->NrOfSamples() : 0;
    ranges.clear();
    ranges.append(list);
    const int result = CheckSampleRanges(list, samples, &totalSamples);
    if (result != 0) {
        const QString text =
            result == -3 ? QStringLiteral("The selected samples start before the first sample number, which is 0.")
                         : QStringLiteral("The selected samples are exceeding the last sample number, which is %1.")
                               .arg(qint64(samples) - 1);
        ZarMsgBox::critical(nullptr, QStringLiteral("Range Error"), text);
    }
    return result;
}

QVector<const SdfSignal*> ExportSdf::SelectedSignals() const
{
    QVector<const SdfSignal*> chosen;
    if (!sdf)
        return chosen;
    if (signalSelection != 1 && signalSelection != 2) {
        for (const SdfSignal* signal : sdf->Signals())
            chosen.append(signal);
        return chosen;
    }
    if (!wavesCfg)
        return chosen;
    const QVector<WaveCfg*> waves = signalSelection == 1 ? wavesCfg->VisibleWaves() : wavesCfg->SelectedWaves();
    for (const WaveCfg* wave : waves) {
        if (const SdfSignal* signal = sdf->SignalById(wave->SignalId()))
            chosen.append(signal);
    }
    return chosen;
}

int ExportSdf::Run(bool* aborted)
{
    bool wasAborted = false;
    abortFlag.store(false);
    QTimer* timer = nullptr;
    if (localProgressTimer) {
        timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("LocalProgressTimer"));
        timer->setInterval(100);
        connect(timer, &QTimer::timeout, this, &ExportSdf::ProgressTimeout);
        timer->start();
    }
    QEventLoop loop;
    int result = 0;
    QFuture<void> work = QtConcurrent::run([this, &result, &wasAborted, &loop] {
        result = Process(&wasAborted);
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    // The quit may come before the loop runs: it is queued, so the loop
    // still sees it.
    loop.exec();
    work.waitForFinished();
    if (timer) {
        timer->stop();
        delete timer;
        ProgressTimeout();
    }
    if (aborted)
        *aborted = wasAborted;
    return result;
}

void ExportSdf::Abort()
{
    abortFlag.store(true);
}

void ExportSdf::ProgressTimeout()
{
    Q_EMIT Progress(Done());
}

// ---------------------------------------------------------------------------

// The writer exists from the start: the progress timer reads it while the
// background task works.
ExportSdfLocal::ExportSdfLocal() : ExportSdf(true), writer(std::make_unique<ExImSdfWriter>()) {}

ExportSdfLocal::~ExportSdfLocal() = default;

QString ExportSdfLocal::ErrorText() const
{
    return writer->ErrorText();
}

double ExportSdfLocal::Done() const
{
    return writer->Progress();
}

int ExportSdfLocal::Process(bool* aborted)
{
    writer->SetSdf(sdf);
    writer->SetOutput(fileFormat, outputFolder, fileName, radix);
    writer->SetSignals(SelectedSignals());
    filePath = writer->FilePath();
    return writer->Run(ranges, abortFlag, aborted);
}

// ---------------------------------------------------------------------------

ExportSdfRemote::ExportSdfRemote(UnitExportIntf* unit) : ExportSdf(false), unit(unit) {}

void ExportSdfRemote::AbortOnUnit()
{
    if (unit && running.load())
        unit->AbortSdfExportOnUnit();
}

int ExportSdfRemote::Process(bool* aborted)
{
    if (!unit || !sdf || !sdf->File()) {
        Q_EMIT Log(QStringLiteral("No link to the Drune found."), ZarLog::Error, false);
        return -1;
    }
    UnitExportIntf::SdfExportChoice choice;
    choice.rangeType = rangeType;
    choice.ranges = ranges.ToText();
    choice.signalSelection = signalSelection;
    if (signalSelection == 1 || signalSelection == 2) {
        for (const SdfSignal* signal : SelectedSignals())
            choice.signalIds.append(signal->id);
    }
    choice.format = fileFormat;
    choice.radix = radix;
    filePath = outputFolder + QLatin1Char('/') + fileName;
    running.store(true);
    ZarRes res = unit->ExportSdfOnUnit(
        sdf->File()->FileName(), filePath, choice,
        [this](short percent) { Q_EMIT Progress(qreal(percent)); }, aborted);
    running.store(false);
    bool warned = false;
    qint32 code = 0;
    for (int i = 0; i < res.Count(); ++i) {
        warned = warned || res.Entry(i).severity >= ZarRes::SevWarning;
        if (res.Entry(i).code != 0)
            code = qint32(res.Entry(i).code);
    }
    if (!warned)
        return 0;
    errorText = res.MessagesText(false);
    Q_EMIT Log(errorText, ZarLog::Error, false);
    // A failure always has a code, even one that the unit did not name.
    return code != 0 ? code : -1;
}

// Helpers of the import tests: scratch files, a simulator's run, and what a
// signal database holds written out as text, one line per signal with every value change
// ("/top/cnt 8: 0=00000000 12=00000011"), after a first line with the
// number of samples.
#pragma once

#include "ZarTest.h"

#include "tests/app/ModalWatcher.h"

#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "sdf/SignalValue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace ImportTestUtil {

// Answers the boxes and dialogs of an import, and leaves its progress
// dialog alone (a rejected one cancels the import).
class ImportWatcher : public ModalWatcher
{
public:
    ImportWatcher()
    {
        On(QStringLiteral("ZarProgressDialog"), [this](QDialog*) { progressShown = true; });
    }
    // Dialogs seen but the progress dialog.
    QList<Seen> Boxes() const
    {
        QList<Seen> boxes;
        for (const Seen& s : seen) {
            if (s.className != QLatin1String("ZarProgressDialog"))
                boxes << s;
        }
        return boxes;
    }
    bool progressShown = false;
};

// An empty folder of that name below the scratch folder.
inline QString Folder(const QString& name)
{
    const QString folder = ZarTest::ScratchDir() + QLatin1Char('/') + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Runs a program (a simulator) in folder; empty when it ran and exited with
// 0, else what went wrong.
inline QString RunTool(const QString& folder, const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 %2: %3").arg(program, arguments.join(QLatin1Char(' ')),
                                                QString::fromLocal8Bit(process.readAll()));
    return QString();
}

inline QString Binary(const uchar* value, int width)
{
    QString digits;
    for (int bit = width - 1; bit >= 0; --bit)
        digits += (value[bit / 8] >> (bit % 8)) & 1 ? QLatin1Char('1') : QLatin1Char('0');
    return digits;
}

inline QString Dump(const QString& sdfPath)
{
    SdfIntf sdf;
    const int opened = sdf.Open(new SdfFileLocal(sdfPath));
    if (opened != 0)
        return QStringLiteral("not readable (%1)").arg(opened);
    QStringList lines;
    lines << QStringLiteral("samples %1").arg(sdf.NrOfSamples());
    for (SdfSignal* signal : sdf.Signals()) {
        QStringList values;
        sdf.SelectSignal(signal->id);
        sdf.SetFoldingLevel(0);
        for (SignalValue* v = sdf.ValueAt(0); v; v = sdf.NextTransition())
            values << QStringLiteral("%1=%2").arg(v->Timestamp()).arg(Binary(v->Data(SignalValue::Value), signal->width));
        lines << QStringLiteral("%1 %2: %3").arg(signal->name).arg(signal->width).arg(values.join(QLatin1Char(' ')));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace ImportTestUtil

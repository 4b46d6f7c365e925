#include "OutputChecks.h"

#include "FusionWriters.h"
#include "MgResultCodes.h"
#include "sdf/RawCaptureFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

QString CleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

bool FusionOutput::SameFile(const QString& a, const QString& b)
{
    if (CleanAbsolute(a) == CleanAbsolute(b))
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

QStringList FusionOutput::OldOutputNames(const QString& fieldText, qint32 format)
{
    if (format == 1)
        return {FusionOutputPath(fieldText, QStringLiteral("rawd")), FusionOutputPath(fieldText, QStringLiteral("rawi"))};
    return {fieldText};
}

QStringList FusionOutput::TouchedFiles(const QString& fieldText, qint32 format)
{
    QStringList touched = OldOutputNames(fieldText, format);
    if (format != 1)
        touched.append(FusionOutputPath(fieldText, QStringLiteral("sdf")));
    return touched;
}

QStringList FusionOutput::CaptureFiles(const QString& rawInfoPath)
{
    const QFileInfo info(rawInfoPath);
    return {rawInfoPath, RawCaptureFiles::DataFileOfInfoFile(rawInfoPath),
            info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".rawt")};
}

ZarRes FusionOutput::CheckKept(const QStringList& touched, const QStringList& kept)
{
    ZarRes res;
    for (const QString& out : touched) {
        if (out.isEmpty())
            continue;
        for (const QString& keep : kept) {
            if (keep.isEmpty() || !SameFile(out, keep))
                continue;
            res.AddEntry(MgCode::OutputCreate,
                         QStringLiteral("The output would overwrite or delete '%1', a file of this configuration. "
                                        "Choose another output file.")
                             .arg(QDir::toNativeSeparators(CleanAbsolute(keep))),
                         ZarRes::SevError);
            return res;
        }
    }
    return res;
}

ZarRes FusionOutput::CheckUniqueNames(const QStringList& names)
{
    ZarRes res;
    QSet<QString> seen;
    for (const QString& name : names) {
        if (seen.contains(name)) {
            res.AddEntry(MgCode::OutputCreate,
                         QStringLiteral("Two output signals are named '%1'. Give their input files different labels "
                                        "and prefix the signals with them, or select only one of them.")
                             .arg(name),
                         ZarRes::SevError);
            return res;
        }
        seen.insert(name);
    }
    return res;
}

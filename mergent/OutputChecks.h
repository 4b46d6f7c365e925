// What a run may write or delete, checked against what it must leave alone
// (the inputs' capture files and the configuration file), and the names of
// the output signals. The output page runs these checks before a run
// starts, so a refused output touches nothing.
#pragma once

#include "common/ZarRes.h"

#include <QStringList>

namespace FusionOutput {

// The old output files a run replaces: the output field's text for a
// signal database file (format 0), the .rawd and .rawi of its base name (up
// to its first dot) for a raw file pair (format 1).
QStringList OldOutputNames(const QString& fieldText, qint32 format);
// Every file a run may delete or write for that output: the old output
// names and the file the writer makes of the name.
QStringList TouchedFiles(const QString& fieldText, qint32 format);
// The .rawi, .rawd and .rawt of one raw capture.
QStringList CaptureFiles(const QString& rawInfoPath);
// 0x81003005 naming the first touched file that is one of the kept ones;
// paths are compared cleaned and absolute, and through links where both
// exist.
ZarRes CheckKept(const QStringList& touched, const QStringList& kept);
// 0x81003005 naming the first name that two output signals share.
ZarRes CheckUniqueNames(const QStringList& names);
// Two names of one file: equal once cleaned and absolute, or the same file
// behind links.
bool SameFile(const QString& a, const QString& b);

}  // namespace FusionOutput

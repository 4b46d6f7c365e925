#include "DruneHomePath.h"

namespace DruneHomePath {

const char* const HomeFolder = "/usr/share/drune/home";

QString ToRemote(const QString& path)
{
    const QString home = QString::fromLatin1(HomeFolder);
    if (path == home)
        return QStringLiteral("HOME");
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("HOME") + path.mid(home.size());
    return path;
}

}  // namespace DruneHomePath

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

QString ToLocal(const QString& path)
{
    // Only the placeholder as a whole leading component: "HOME" inside a
    // name ("/x/HOMEWORK.sdf") names another file.
    const QString placeholder = QStringLiteral("HOME");
    if (path == placeholder || path.startsWith(placeholder + QLatin1Char('/')))
        return QString::fromLatin1(HomeFolder) + path.mid(placeholder.size());
    return path;
}

}  // namespace DruneHomePath

#include "DruneHomePath.h"

#include <QDir>

namespace DruneHomePath {

const char* const HomeFolder = "/usr/share/drune/home";

QString LocalHomeFolder()
{
    const QString testHome = qEnvironmentVariable("ZAR_TEST_UNIT_HOME");
    if (!testHome.isEmpty())
        return QDir::cleanPath(testHome);
    return QString::fromLatin1(HomeFolder);
}

QString ToRemote(const QString& path)
{
    const QString home = LocalHomeFolder();
    if (path == home)
        return QStringLiteral("HOME");
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("HOME") + path.mid(home.size());
    return path;
}

bool IsUnitPath(const QString& path)
{
    // Only the placeholder as a whole leading component: "HOME" inside a
    // name ("/x/HOMEWORK.sdf") names another file.
    const QString placeholder = QStringLiteral("HOME");
    return path == placeholder || path.startsWith(placeholder + QLatin1Char('/'));
}

QString ToLocal(const QString& path)
{
    if (IsUnitPath(path))
        return LocalHomeFolder() + path.mid(4);
    return path;
}

}  // namespace DruneHomePath

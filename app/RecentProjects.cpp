#include "RecentProjects.h"

#include "common/AppPersistentSettings.h"

#include <QFileInfo>

namespace {

const QString Group = QStringLiteral("RecentCfgFiles");

}  // namespace

std::unique_ptr<QSettings> RecentProjects::OpenSettings()
{
    return std::make_unique<AppPersistentSettings>();
}

QString RecentProjects::Key(int position)
{
    return QStringLiteral("File_%1").arg(QChar(QLatin1Char('a').unicode() + position));
}

QStringList RecentProjects::Read(QSettings& settings)
{
    settings.beginGroup(Group);
    QStringList keys = settings.childKeys();
    keys.sort();
    QStringList paths;
    for (const QString& key : keys)
        paths << settings.value(key).toString();
    settings.endGroup();

    QStringList existing;
    for (const QString& path : paths)
        if (!path.isEmpty() && QFileInfo::exists(path))
            existing << path;
    return existing;
}

void RecentProjects::Add(QSettings& settings, const QString& path)
{
    QStringList paths = Read(settings);
    paths.removeOne(path);
    paths.prepend(path);
    while (paths.size() > MaxCount)
        paths.removeLast();
    Write(settings, paths);
}

void RecentProjects::Write(QSettings& settings, const QStringList& paths)
{
    settings.remove(Group);
    settings.beginGroup(Group);
    for (int i = 0; i < paths.size(); ++i)
        settings.setValue(Key(i), paths.at(i));
    settings.endGroup();
}

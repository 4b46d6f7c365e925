#include "HRecentProjects.h"

#include "HalvernSettings.h"

#include <QFileInfo>

namespace {

const QString RecentGroup = QStringLiteral("RecentProjects");

}  // namespace

QString ModeName(qint32 mode)
{
    switch (mode) {
    case 0:
        return QStringLiteral("Undefined");
    case 1:
        return QStringLiteral("Drune");
    case 2:
        return QStringLiteral("Probe");
    default:
        return QString();
    }
}

qint32 ModeFromName(const QString& name)
{
    if (name == QLatin1String("Drune"))
        return 1;
    if (name == QLatin1String("Probe"))
        return 2;
    return 0;
}

QList<RecentProject> ReadRecentProjects()
{
    QList<RecentProject> projects;
    auto settings = MakeHalvernSettings();
    const int size = settings->beginReadArray(RecentGroup);
    for (int i = 0; i < size; ++i) {
        settings->setArrayIndex(i);
        RecentProject entry;
        entry.path = settings->value(QStringLiteral("path")).toString();
        entry.mode = ModeFromName(settings->value(QStringLiteral("mode")).toString());
        if (!entry.path.isEmpty())
            projects.append(entry);
    }
    settings->endArray();
    return projects;
}

void RemoveLegacyRecentProjects()
{
    MakeHalvernSettings()->remove(RecentGroup);
}

QList<RecentProject> ReadLegacyRecentProjects()
{
    QList<RecentProject> projects;
    {
        auto settings = MakeHalvernSettings();
        for (int i = 0; i < MaxRecentProjects; ++i) {
            const QString path = settings->value(QStringLiteral("%1/file_%2").arg(RecentGroup).arg(i)).toString();
            if (!path.isEmpty() && QFileInfo(path).isFile())
                projects.append(RecentProject{path, 1});
        }
    }
    RemoveLegacyRecentProjects();
    WriteRecentProjects(projects);
    return projects;
}

void WriteRecentProjects(const QList<RecentProject>& projects)
{
    auto settings = MakeHalvernSettings();
    settings->beginWriteArray(RecentGroup, projects.size());
    for (int i = 0; i < projects.size(); ++i) {
        settings->setArrayIndex(i);
        settings->setValue(QStringLiteral("path"), projects[i].path);
        settings->setValue(QStringLiteral("mode"), ModeName(projects[i].mode));
    }
    settings->endArray();
}

QList<RecentProject> LoadRecentProjects()
{
    QList<RecentProject> projects = ReadRecentProjects();
    if (projects.isEmpty())
        projects = ReadLegacyRecentProjects();
    return projects;
}

void AddRecentProject(const QString& path, qint32 mode)
{
    QList<RecentProject> projects = LoadRecentProjects();
    const RecentProject entry{path, mode};
    projects.removeOne(entry);
    projects.prepend(entry);
    while (projects.size() > MaxRecentProjects)
        projects.removeLast();
    WriteRecentProjects(projects);
}

// Halvern's recent projects: at most ten (path, operating mode) entries in
// the program's settings, the most recent first. The welcome dialog and the
// File menu's Recent Projects read them; every project load and save-as
// puts its project at the head.
#pragma once

#include <QList>
#include <QString>

struct RecentProject
{
    QString path;
    // HalvernCfg::Mode.
    qint32 mode = 0;

    bool operator==(const RecentProject& other) const { return path == other.path && mode == other.mode; }
};

constexpr int MaxRecentProjects = 10;

// "Undefined", "Drune", "Probe"; empty for any other value.
QString ModeName(qint32 mode);
// The mode of one of those names; any other text reads as Undefined, which
// a load turns into Drune.
qint32 ModeFromName(const QString& name);

// The stored list; when it is empty, the older form of up to ten plain
// paths, converted (and stored in the current form).
QList<RecentProject> LoadRecentProjects();
// The array "RecentProjects" (keys "path" and "mode"); entries without a
// path are skipped.
QList<RecentProject> ReadRecentProjects();
// The keys "RecentProjects/file_0" to "file_9" that name existing files,
// as Drune projects; the older keys are removed and the list is written in
// the current form, also when it is empty.
QList<RecentProject> ReadLegacyRecentProjects();
void RemoveLegacyRecentProjects();
void WriteRecentProjects(const QList<RecentProject>& projects);
// Puts (path, mode) at the head: an entry with the same path and mode
// moves there, one with the same path and another mode stays; the list
// keeps its ten newest entries.
void AddRecentProject(const QString& path, qint32 mode);

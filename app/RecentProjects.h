// The project files opened or saved most recently, newest first, at most 16,
// no two equal. They live in the persisted settings, group RecentCfgFiles,
// keys File_a (newest) to File_p.
#pragma once

#include <QStringList>

#include <memory>

class QSettings;

class RecentProjects
{
public:
    static constexpr int MaxCount = 16;

    // The running edition's persisted settings.
    static std::unique_ptr<QSettings> OpenSettings();

    // The stored paths in key order; paths whose file no longer exists are
    // left out (and stay stored until the next Add).
    static QStringList Read(QSettings& settings);
    // Moves or puts the path at the front (exact, case-sensitive match) and
    // keeps the newest 16.
    static void Add(QSettings& settings, const QString& path);
    // Replaces the whole group with the list, in list order.
    static void Write(QSettings& settings, const QStringList& paths);

    // "File_a" for position 0, "File_b" for 1, ...
    static QString Key(int position);
};

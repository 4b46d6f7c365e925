#include "StandinLeftovers.h"

#include "StandinState.h"

#include <QFile>
#include <QJsonObject>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Deeper than any storage a unit keeps; a walk holds a folder open a level.
constexpr int MaxDepth = 64;

struct LeftoverWalk
{
    const StandinStorage& storage;
    // Folders walked already (a mount may lead back into the storage).
    QSet<QPair<quint64, quint64>> seen;
    int removed = 0;

    void Below(int folder, const QString& local, int depth)
    {
        struct stat info;
        if (::fstat(folder, &info) != 0 || seen.contains({quint64(info.st_dev), quint64(info.st_ino)}))
            return;
        seen.insert({quint64(info.st_dev), quint64(info.st_ino)});
        removed += StandinRemoveLeftWork(folder);
        if (depth >= MaxDepth)
            return;
        for (const QByteArray& name : StandinFolderEntries(folder)) {
            struct stat entry;
            if (::fstatat(folder, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(entry.st_mode))
                continue;
            const QString path = local + QLatin1Char('/') + QFile::decodeName(name);
            const StandinFd inner = storage.EnterFolder(folder, name, path);
            if (inner.IsValid())
                Below(inner.Get(), path, depth + 1);
        }
    }
};

void LogLeftovers(StandinState& state, int removed, const QString& where)
{
    if (removed > 0)
        state.Log(QStringLiteral("Removed %1 parts and work folders that a unit which ended without finishing its "
                                 "work left %2.")
                      .arg(removed)
                      .arg(where));
}

}  // namespace

void StandinRemoveLeftWorkIn(StandinState& state, int folder, const QString& where)
{
    LogLeftovers(state, StandinRemoveLeftWork(folder), where);
}

void StandinRemoveLeftovers(StandinState& state)
{
    const StandinStorage& storage = state.storage;
    LeftoverWalk walk{storage, {}, 0};
    const StandinFd root = storage.FindLocal(storage.Root()).OpenFolder();
    if (root.IsValid())
        walk.Below(root.Get(), storage.Root(), 0);
    // A mounted folder whose place the storage does not list.
    const QJsonObject mounts = state.config.value(QStringLiteral("mounts")).toObject();
    for (auto it = mounts.begin(); it != mounts.end(); ++it) {
        StandinStorage::Refusal refusal = StandinStorage::Refusal::None;
        const StandinPlace place = storage.Find(it.key(), 1, StandinStorage::Access::Read, &refusal);
        const StandinFd folder = place.OpenFolder();
        if (folder.IsValid())
            walk.Below(folder.Get(), place.Local(), 1);
    }
    LogLeftovers(state, walk.removed, QStringLiteral("in the storage"));
}

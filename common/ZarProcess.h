// Which processes run on this PC, and two folder helpers.
#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>

struct ZarProcessEntry
{
    quint32 processId = 0;
    QString exeFile;  // executable file name without its folder
};

// Process id of the first process whose executable file name is exactly the
// given name (case-sensitive; the name carries no ".exe" on Linux), or 0.
quint32 IsApplicationRunning(const QString& name);

// The running processes, ordered by process id; the caller deletes the
// entries. A process whose executable cannot be read (another user's) is
// listed by the first word of its command line, or with an empty name.
QList<ZarProcessEntry*> GetProcessList();

namespace ZarDir {

// Appends every file and folder called name in folder and, depth first, in all
// its sub-folders; a matching folder comes before the matches inside it.
void List(const QString& name, const QString& folder, QList<QFileInfo>& list);

// Creates the folder with its missing parents; false when it already exists
// or cannot be made.
bool MakePath(const QString& path);

}  // namespace ZarDir

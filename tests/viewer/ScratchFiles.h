// Files of the viewer's cases in the test's scratch folder.
#pragma once

#include "ZarTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// A path of its own per call ("%1" becomes a running number), with no file
// there yet.
inline QString FreshPath(const QString& pattern)
{
    static int counter = 0;
    const QString path = ZarTest::ScratchDir() + "/" + pattern.arg(++counter);
    QFile::remove(path);
    return path;
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Writes the bytes in place of the file, making its folder when missing.
inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

// The dumps of the VCD benchmarks: a file written a megabyte at a time as
// its text is made, and the "N:M" arguments that size them.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

class VcdDumpFile
{
public:
    explicit VcdDumpFile(const QString& path) : file(path) { ok = file.open(QIODevice::WriteOnly); }

    // False once the file could not be made or a write failed.
    bool Add(const QByteArray& bytes)
    {
        text += bytes;
        return text.size() < (1 << 20) ? ok : Write();
    }
    // The rest of the text; false when any write failed.
    bool Finish() { return Write(); }

private:
    bool Write()
    {
        ok = ok && file.write(text) == text.size();
        text.clear();
        return ok;
    }

    QFile file;
    QByteArray text;
    bool ok = false;
};

// "N:M" with two numbers above 0; false when the text is not that.
inline bool ParseCountPair(const QString& text, int& first, int& second)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    bool firstOk = false;
    bool secondOk = false;
    if (parts.size() != 2)
        return false;
    first = parts[0].toInt(&firstOk);
    second = parts[1].toInt(&secondOk);
    return firstOk && secondOk && first > 0 && second > 0;
}

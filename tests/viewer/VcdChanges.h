// A value change dump read plainly, word by word, as the tests' own second
// reader: its time scale and every value change, so that a file we write
// can be set against the one it came from, or against what GTKWave's tools
// make of it.
#pragma once

#include "ZarTest.h"

#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace VcdChanges {

struct Dump
{
    QString timeScale;  // without blanks: "10ns"
    QStringList changes;  // "time name value", in file order
    quint64 endTime = 0;  // the last time the file names
};

// Femtoseconds in one unit of a standard time scale (1, 10 or 100 of s, ms,
// us, ns, ps or fs); 0 for any other text.
inline quint64 Femtoseconds(const QString& timeScale)
{
    static const struct {
        const char* unit;
        quint64 femtoseconds;
    } units[] = {{"ms", 1000000000000ull}, {"us", 1000000000ull}, {"ns", 1000000ull},
                 {"ps", 1000ull},          {"fs", 1ull},          {"s", 1000000000000000ull}};
    for (const auto& u : units) {
        const QString unit = QLatin1String(u.unit);
        if (!timeScale.endsWith(unit))
            continue;
        const QString number = timeScale.left(timeScale.size() - unit.size());
        if (number == QLatin1String("1"))
            return u.femtoseconds;
        if (number == QLatin1String("10"))
            return 10 * u.femtoseconds;
        if (number == QLatin1String("100"))
            return 100 * u.femtoseconds;
        return 0;
    }
    return 0;
}

// Names are the variables' last names ("/top/clk" and "clk" in scope top
// both give clk); vector values lose their leading zeros, which not every
// writer keeps.
inline Dump Read(const QByteArray& vcd)
{
    Dump dump;
    const QList<QByteArray> words = vcd.simplified().split(' ');
    QHash<QByteArray, QString> names;  // identifier code -> name
    // The words of a command up to its $end, from the word after i.
    auto command = [&](int& i) {
        QList<QByteArray> body;
        while (++i < words.size() && words[i] != "$end")
            body << words[i];
        return body;
    };
    auto lastName = [](const QByteArray& name) { return QString::fromLatin1(name.mid(name.lastIndexOf('/') + 1)); };
    bool definitions = true;
    QString time = QStringLiteral("0");
    for (int i = 0; i < words.size(); ++i) {
        const QByteArray& word = words[i];
        if (word.isEmpty())
            continue;
        if (word == "$timescale") {
            dump.timeScale = QString::fromLatin1(command(i).join());
        } else if (word == "$var") {
            const QList<QByteArray> f = command(i);
            names.insert(f.value(2), lastName(f.value(3)));
        } else if (word == "$enddefinitions") {
            command(i);
            definitions = false;
        } else if (word == "$comment" || definitions) {
            if (word.startsWith('$'))
                command(i);
        } else if (word.startsWith('$')) {
            continue;  // $dumpvars, $end and the like around values
        } else if (word.startsWith('#')) {
            time = QString::fromLatin1(word.mid(1));
            dump.endTime = word.mid(1).toULongLong();
        } else if (word.startsWith('b') || word.startsWith('B')) {
            QString bits = QString::fromLatin1(word.mid(1));
            while (bits.size() > 1 && bits.startsWith(QLatin1Char('0')))
                bits.remove(0, 1);
            const QByteArray code = i + 1 < words.size() ? words[++i] : QByteArray();
            dump.changes << QStringLiteral("%1 %2 %3").arg(time, names.value(code, QStringLiteral("?")), bits);
        } else {
            dump.changes << QStringLiteral("%1 %2 %3").arg(time, names.value(word.mid(1), QStringLiteral("?")),
                                                             QString::fromLatin1(word.left(1)));
        }
    }
    return dump;
}

// The changes with their times in femtoseconds ("50000000 clk 1" for a
// change at #5 of a 10ns dump): two files with equal lists hold the same
// values at the same moments, whatever their time scales.
inline QStringList InFemtoseconds(const Dump& dump)
{
    const quint64 unit = Femtoseconds(dump.timeScale);
    QStringList changes;
    for (const QString& change : dump.changes) {
        const int blank = change.indexOf(QLatin1Char(' '));
        changes << QString::number(change.left(blank).toULongLong() * unit) + change.mid(blank);
    }
    return changes;
}

// The dump converted by GTKWave's vcd2fst and written out again by its
// fst2vcd: what a standard reader took from the file. Empty, with the
// reason in skip, when the tools are not installed; "failed" when they
// refused the file.
inline QByteArray ThroughGtkwave(const QString& vcdPath, QString* skip)
{
    const QString vcd2fst = QStandardPaths::findExecutable(QStringLiteral("vcd2fst"));
    const QString fst2vcd = QStandardPaths::findExecutable(QStringLiteral("fst2vcd"));
    if (vcd2fst.isEmpty() || fst2vcd.isEmpty()) {
        *skip = QStringLiteral("vcd2fst and fst2vcd (Debian's gtkwave) are not installed");
        return QByteArray();
    }
    const QString fst = vcdPath + QStringLiteral(".fst");
    QFile::remove(fst);
    QProcess convert;
    convert.start(vcd2fst, {vcdPath, fst});
    if (!convert.waitForFinished(30000) || convert.exitCode() != 0 || QFileInfo(fst).size() == 0)
        return QByteArray("failed");
    QProcess back;
    back.start(fst2vcd, {fst});
    if (!back.waitForFinished(30000) || back.exitCode() != 0)
        return QByteArray("failed");
    return back.readAllStandardOutput();
}

}  // namespace VcdChanges

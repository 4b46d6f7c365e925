// Small helpers shared by several subsystems: bit and bus names, natural
// sorting of names, durations, the operating system, dotted version numbers.
#pragma once

#include <QString>
#include <QStringList>

// The running operating system, as shown in logs and sent with feedback.
struct OsInfo
{
    OsInfo();

    QString productName;     // pretty product name, lower case
    QString kernelType;      // lower case
    QString productType;
    QString productVersion;  // major version only for "centos" and "macos"
};

// True for "base[digits]" (the last "[" before the last "]", which ends the
// text); gives the base and the index (empty brackets read as 0). The outputs
// are untouched on false.
bool ParseBitName(const QString& text, QString* baseName = nullptr, int* index = nullptr);

// Takes from the front of the list the bit names of one bus, as in d[0],
// d[1], d[2] -> d[2..0]. False (list unchanged, bus name empty) when the
// first name is no bit name or is alone.
bool TakeBusFromList(QStringList& list, QString& busName, QStringList& takenNames);

// Less-than for sorting names: digits first, each upper-case letter just
// before its lower-case partner, and numbers inside names by value (net2
// before net10).
bool NaturalLess(const QString& a, const QString& b);

// Less-than ignoring letter case, numbers by value; a longer digit run is the
// larger number, so leading zeros count (7 before 007).
bool NaturalLessNoCase(const QString& a, const QString& b);

// "h:mm:ss", hours not padded: 3725 gives "1:02:05".
QString SecondsToText(qint64 seconds);

// A name shown where Qt reads "&" as the mark of a keyboard mnemonic (tab
// texts, buttons, menu entries): every "&" doubled, so that "A&B" shows as
// typed. TextOfMnemonicFree gives the name back.
QString MnemonicFree(const QString& name);
QString TextOfMnemonicFree(const QString& shown);

// "a.b.c" packed as (a << 16) | (b << 8) | c; 0 unless there are exactly
// three parts. A part that is not a number counts as 0.
quint32 VersionToNumber(const QString& text);

// Whether this program runs on the capture unit itself; shared code takes the
// unit's own paths only there.
constexpr bool RunningOnDrune()
{
    return false;
}

// The debug switches file "DbgCfg.ini" in the program folder: service and
// diagnosis switches that a normal installation never has. Each line reads
// "Key = Value" (single blanks). The file is read again on every query, so a
// change takes effect at the next use; a missing or unreadable file leaves
// every switch off.
//
// Two matching rules, as each key requires:
// - contains: a line counts when it contains the key anywhere and splits into
//   at least three parts at single blanks; the value is the third part.
// - exact: a line counts when it splits into exactly three parts and the
//   first part is the key; the value is the third part.
// Parts are trimmed where used.
#pragma once

#include <QString>
#include <QStringList>

class ZarDbgCfg
{
public:
    // The program folder's file; tests and tools may name another one.
    ZarDbgCfg();
    explicit ZarDbgCfg(const QString& filePath);

    static QString DefaultFilePath();
    QString FilePath() const { return path; }

    // Values of the matching lines in file order, by rule.
    QStringList ContainsValues(const QString& key) const;
    QStringList ExactValues(const QString& key) const;

    // No line-rate limit of the target platform: a line with "true".
    bool IgnorePlatformLimits() const;
    // ECO compatibility errors dropped: "true" in any letter case.
    bool IgnoreEcoCompatible() const;
    // The insertion run keeps its temporary folder: "true" in any letter case.
    bool KeepTempDir() const;
    // A VIO error generator in the debug IP: the last line decides, "true".
    bool InsertVioErrGen() const;
    // A local HDL zip file instead of the built-in one; empty when none. The
    // last line with a path wins.
    QString ZipFileName() const;
    // Seconds to wait after starting the Vivado GUI during IP generation, or
    // -1 when the GUI is not started. The line's first part must be exactly
    // "StartGui"; "true" in any letter case; an optional fourth part gives the
    // seconds (30 without it, 0 when not a number). The last line decides.
    int StartGuiSeconds() const;
    // Template switches of the IP generator: the last line decides, "true".
    bool DiagnosticMode() const;
    bool KeepMarkDebug() const;
    // Vivado runs with its journal and log: "true" in any letter case.
    bool KeepVivadoLog() const;
    // Folder of the kept Vivado journal and log; "." when not given.
    QString VivadoLogPath() const;
    // 64-bit link width of the GTX/GTH transceivers: a line with the value 64.
    bool LinkWidth64() const;

private:
    // Every line split at single blanks, empty parts kept, line end included.
    QList<QStringList> Lines() const;
    bool AnyContainsTrue(const QString& key) const;
    bool LastContainsTrue(const QString& key) const;
    bool AnyExactTrueAnyCase(const QString& key) const;

    QString path;
};

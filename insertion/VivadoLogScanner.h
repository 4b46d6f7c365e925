// Scans a Vivado run log for error lines, setting apart those of the
// message identifiers that are known to be harmless.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class VivadoLogScanner
{
public:
    VivadoLogScanner();

    // Reads the whole file: 0, or 0x80030416 when it cannot be opened.
    int Load(const QString& path);
    // Sets the text directly (what Load reads).
    void SetText(const QByteArray& text) { log = text; }

    // Every line whose upper-case form holds "ERROR:" is an error line; one
    // that names an ignored identifier goes, without its "ERROR:" and
    // leading blanks, to ignored, any other to errors; each whitespace
    // simplified, lines separated by a line end. True when errors got a line.
    bool Scan(QString* errors, QString* ignored) const;

    QStringList IgnoredIds() const { return ignoredIds; }

private:
    QByteArray log;
    QStringList ignoredIds;
};

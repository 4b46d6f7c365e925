// Port lists of the form "name=port name=port" (blanks or commas between the
// pairs), as the test environment variables hand each process loopback ports
// of its own.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The ports named in text, each by one of the known names; false, and ports
// untouched, when text is empty, names something unknown or a name twice, or
// gives a port outside 1-65535.
bool ZarTakeNamedPorts(const QString& text, const QStringList& known, QHash<QString, quint16>* ports);

// What a host of the viewer does when the panel asks it to connect the unit
// that a pointer file names (Syrinth::ConnectDrune): the address and user
// come from a file, so the user confirms them before anything is sent to
// that address. Declined, or with message boxes off (shell, headless,
// scripts), nothing is connected and the answer is -1.
#pragma once

#include <QHostAddress>
#include <QString>

#include <functional>

class QWidget;

// The host's own connection to the unit at address as user; 0 once connected.
using DruneConnector = std::function<qint32(const QHostAddress& address, const QString& user)>;

// Asks the user; on Yes returns connect's result, else -1. GUI thread.
qint32 ConfirmDruneConnection(QWidget* parent, const QHostAddress& address, const QString& user,
                              const DruneConnector& connect);

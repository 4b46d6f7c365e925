// Process-wide run-time values (unit and probe connected, IP state, project
// name and paths) that the main window writes and pages, script contexts and
// capture code read from any thread. Each call is atomic; a caller reading
// several keys does not get them as one snapshot.
#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QVariant>

class AppState
{
public:
    static AppState* Instance();

    bool contains(QString key);
    QVariant value(QString key, QVariant defaultValue = QVariant());
    void setValue(QString key, QVariant value);

private:
    AppState() = default;
    Q_DISABLE_COPY(AppState)

    QMap<QString, QVariant> values;
    QMutex mutex;
};

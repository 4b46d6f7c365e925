// The main program's persisted user settings: organisation "ZARNITH Labs" and
// the edition title as application, so the two editions keep separate
// settings. Create a short-lived instance for each access and never share one
// between threads; a value written by one user is then seen by the next.
// INI files under the user's configuration folder on Linux, the user's
// registry on Windows.
#pragma once

#include <QSettings>

class AppPersistentSettings : public QSettings
{
    Q_OBJECT
public:
    // The running edition's settings.
    explicit AppPersistentSettings(QObject* parent = nullptr);
    AppPersistentSettings(const QString& organisation, const QString& application, QObject* parent = nullptr);
    ~AppPersistentSettings() override;
};

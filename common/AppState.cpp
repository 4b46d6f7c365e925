#include "AppState.h"

#include <QMutexLocker>

AppState* AppState::Instance()
{
    static AppState state;  // created on first use, destroyed at exit
    return &state;
}

bool AppState::contains(QString key)
{
    QMutexLocker lock(&mutex);
    return values.contains(key);
}

QVariant AppState::value(QString key, QVariant defaultValue)
{
    QMutexLocker lock(&mutex);
    return values.value(key, defaultValue);
}

void AppState::setValue(QString key, QVariant value)
{
    QMutexLocker lock(&mutex);
    values.insert(key, value);
}

// Nerith's persisted settings (organisation "ZARNITH Labs", application
// "Nerith"): the remembered project file, the .ner file last chosen for
// loading or saving, also in an earlier run. Each read or write builds a
// fresh store; nothing is cached.
#pragma once

#include <QSettings>
#include <QString>

class NerithSettings : public QSettings
{
    Q_OBJECT
public:
    explicit NerithSettings(QObject* parent = nullptr);

    static QString ProjectFile();
    static void SetProjectFile(const QString& fileName);
};

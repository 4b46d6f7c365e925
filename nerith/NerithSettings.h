// Nerith's persisted settings (organisation "ZARNITH Labs", application
// "Nerith"): the remembered project file, the .ner file last chosen for
// loading or saving, also in an earlier run, and the main window's
// geometry as it was left. Each read or write builds a fresh store;
// nothing is cached.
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
    // QWidget::saveGeometry's bytes; empty before the first close.
    static QByteArray WindowGeometry();
    static void SetWindowGeometry(const QByteArray& geometry);
};

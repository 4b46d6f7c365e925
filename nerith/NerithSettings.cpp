#include "NerithSettings.h"

namespace {
const char* const ProjectFileKey = "Project/File";
const char* const WindowGeometryKey = "MainWindow/Geometry";
}

NerithSettings::NerithSettings(QObject* parent)
    : QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ZARNITH Labs"),
                QStringLiteral("Nerith"), parent)
{
}

QString NerithSettings::ProjectFile()
{
    return NerithSettings().value(QLatin1String(ProjectFileKey), QString()).toString();
}

void NerithSettings::SetProjectFile(const QString& fileName)
{
    NerithSettings settings;
    settings.setValue(QLatin1String(ProjectFileKey), fileName);
    settings.sync();
}

QByteArray NerithSettings::WindowGeometry()
{
    return NerithSettings().value(QLatin1String(WindowGeometryKey), QByteArray()).toByteArray();
}

void NerithSettings::SetWindowGeometry(const QByteArray& geometry)
{
    NerithSettings settings;
    settings.setValue(QLatin1String(WindowGeometryKey), geometry);
    settings.sync();
}

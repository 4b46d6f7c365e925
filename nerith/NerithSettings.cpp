#include "NerithSettings.h"

namespace {
const char* const ProjectFileKey = "Project/File";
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

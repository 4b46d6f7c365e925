#include "HDebugSwitches.h"

#include <QCoreApplication>
#include <QFile>

HDebugSwitches::HDebugSwitches()
{
    Read(FilePath());
}

HDebugSwitches::HDebugSwitches(const QString& path)
{
    Read(path);
}

QString HDebugSwitches::FilePath()
{
    // Test programs share one folder: each names a switches file of its own.
    const QString given = qEnvironmentVariable("ZAR_TEST_DEBUG_SWITCHES");
    if (!given.isEmpty())
        return given;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/DbgCfg.ini");
}

void HDebugSwitches::Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QPair<QString, bool*>> keys{{QStringLiteral("KeepMergentCfg"), &keepMergentCfg},
                                            {QStringLiteral("ShowLocalClient"), &showLocalClient},
                                            {QStringLiteral("KeepMergentRunning"), &keepMergentRunning}};
    while (!file.atEnd()) {
        // "Key = value": blanks are folded, so several around "=" are fine,
        // but "Key=value" is one part and ignored.
        const QStringList parts = QString::fromUtf8(file.readLine().simplified()).split(QLatin1Char(' '));
        if (parts.size() <= 2 || parts.at(1) != QLatin1String("="))
            continue;
        for (const auto& key : keys) {
            if (key.first == parts.at(0))
                *key.second = parts.at(2) == QLatin1String("true");
        }
    }
}

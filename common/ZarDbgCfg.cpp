#include "ZarDbgCfg.h"

#include <QCoreApplication>
#include <QFile>

ZarDbgCfg::ZarDbgCfg() : path(DefaultFilePath())
{
}

ZarDbgCfg::ZarDbgCfg(const QString& filePath) : path(filePath)
{
}

QString ZarDbgCfg::DefaultFilePath()
{
    return QStringLiteral("%1/DbgCfg.ini").arg(QCoreApplication::applicationDirPath());
}

QList<QStringList> ZarDbgCfg::Lines() const
{
    QList<QStringList> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        lines << line.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    }
    return lines;
}

QStringList ZarDbgCfg::ContainsValues(const QString& key) const
{
    QStringList values;
    for (const QStringList& parts : Lines()) {
        if (parts.size() >= 3 && parts.join(QLatin1Char(' ')).contains(key))
            values << parts.at(2).trimmed();
    }
    return values;
}

QStringList ZarDbgCfg::ExactValues(const QString& key) const
{
    QStringList values;
    for (const QStringList& parts : Lines()) {
        if (parts.size() == 3 && parts.at(0).trimmed() == key)
            values << parts.at(2).trimmed();
    }
    return values;
}

bool ZarDbgCfg::AnyContainsTrue(const QString& key) const
{
    return ContainsValues(key).contains(QStringLiteral("true"));
}

bool ZarDbgCfg::LastContainsTrue(const QString& key) const
{
    const QStringList values = ContainsValues(key);
    return !values.isEmpty() && values.last() == QLatin1String("true");
}

bool ZarDbgCfg::AnyExactTrueAnyCase(const QString& key) const
{
    for (const QString& value : ExactValues(key))
        if (value.toLower() == QLatin1String("true"))
            return true;
    return false;
}

bool ZarDbgCfg::IgnorePlatformLimits() const
{
    return AnyContainsTrue(QStringLiteral("IgnorePlatformLimits"));
}

bool ZarDbgCfg::IgnoreEcoCompatible() const
{
    return AnyExactTrueAnyCase(QStringLiteral("IgnoreEcoCompatible"));
}

bool ZarDbgCfg::KeepTempDir() const
{
    return AnyExactTrueAnyCase(QStringLiteral("KeepTempDir"));
}

bool ZarDbgCfg::InsertVioErrGen() const
{
    return LastContainsTrue(QStringLiteral("InsertVioErrGen"));
}

QString ZarDbgCfg::ZipFileName() const
{
    QString file;
    for (const QString& value : ExactValues(QStringLiteral("ZipFileName")))
        if (!value.isEmpty())
            file = value;
    return file;
}

int ZarDbgCfg::StartGuiSeconds() const
{
    const QString key = QStringLiteral("StartGui");
    int seconds = -1;
    for (const QStringList& parts : Lines()) {
        if (parts.size() < 3 || parts.at(0) != key)
            continue;
        if (parts.at(2).trimmed().toLower() != QLatin1String("true"))
            seconds = -1;
        else if (parts.size() >= 4)
            seconds = parts.at(3).trimmed().toInt();
        else
            seconds = 30;
    }
    return seconds;
}

bool ZarDbgCfg::DiagnosticMode() const
{
    return LastContainsTrue(QStringLiteral("DiagnosticMode"));
}

bool ZarDbgCfg::KeepMarkDebug() const
{
    return LastContainsTrue(QStringLiteral("KeepMarkDebug"));
}

bool ZarDbgCfg::KeepVivadoLog() const
{
    return AnyExactTrueAnyCase(QStringLiteral("KeepVivadoLog"));
}

QString ZarDbgCfg::VivadoLogPath() const
{
    // An empty value would put the logs at the file system's root.
    QString folder = QStringLiteral(".");
    for (const QString& value : ExactValues(QStringLiteral("VivadoLogPath")))
        if (!value.isEmpty())
            folder = value;
    return folder;
}

bool ZarDbgCfg::LinkWidth64() const
{
    for (const QString& value : ContainsValues(QStringLiteral("LinkWidth")))
        if (value.toInt() == 64)
            return true;
    return false;
}

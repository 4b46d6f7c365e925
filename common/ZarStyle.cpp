#include "ZarStyle.h"

#include <QFile>
#include <QString>
#include <QWidget>

namespace {

QString ChunkRule()
{
    return QStringLiteral("QProgressBar::chunk {background-color: %1;}").arg(QStringLiteral("rgb(0, 179, 0)"));
}

QString SplitterRule()
{
    return QStringLiteral(
        "QSplitter::handle:horizontal { image: url(:/images/Handles/dots_ver_16.png) } "
        "QSplitter::handle:vertical { image: url(:/images/Handles/dots_hor_16.png) }");
}

}  // namespace

QString StyleSheetText(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    const int end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return QString::fromLatin1(bytes);
}

void SetMainWindowStyle(QWidget* widget)
{
    if (widget)
        widget->setStyleSheet(ChunkRule() + QLatin1Char(' ') + SplitterRule());
}

void SetProgressChunkStyle(QWidget* widget)
{
    if (widget)
        widget->setStyleSheet(ChunkRule());
}

void SetSplitterHandleStyle(QWidget* widget)
{
    if (widget)
        widget->setStyleSheet(SplitterRule());
}

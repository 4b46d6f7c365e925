#include "PythonApiText.h"

namespace PythonApiText {

qint32 Number32(const QString& text)
{
    bool ok = false;
    const qint32 value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

qint64 Number64(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

QString FirstWord(const QString& text)
{
    const int blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}

qint64 NumberAfterLastBlank(const QString& text)
{
    const int start = text.lastIndexOf(QLatin1Char(' ')) + 1;
    int end = text.lastIndexOf(QLatin1Char('.'));
    if (end < start)
        end = text.size();
    return Number64(text.mid(start, end - start));
}

QStringList QuotedParts(const QString& text)
{
    QString plain = text;
    plain.remove(QLatin1Char('"'));
    return plain.split(QStringLiteral(", "), Qt::SkipEmptyParts);
}

QString Quoted(const QString& text)
{
    QString quoted = text;
    if (!quoted.startsWith(QLatin1Char('"')))
        quoted.prepend(QLatin1Char('"'));
    // A lone quote is a start and an end at once: "" rather than """.
    if (!quoted.endsWith(QLatin1Char('"')) || quoted.size() == 1)
        quoted.append(QLatin1Char('"'));
    return quoted;
}

QString EachWithBlank(const QStringList& entries)
{
    QString text;
    for (const QString& entry : entries)
        text += entry + QLatin1Char(' ');
    return text;
}

QString ExportWavesArgument(const QStringList& waveNames)
{
    QString text = QStringLiteral("SESSION_FOLDER");
    for (const QString& name : waveNames)
        text += QStringLiteral("<<<***>>>") + name;
    return text;
}

QStringList RawExportFiles(const QString& text)
{
    return text.split(QStringLiteral(" - "), Qt::SkipEmptyParts);
}

QStringList StreamPieces(const QString& text, int pieceSize)
{
    QStringList pieces;
    for (int at = 0; at < text.size(); at += pieceSize)
        pieces << text.mid(at, pieceSize);
    pieces << QString();
    return pieces;
}

QString WordOf(EnumWords words, int value)
{
    for (const EnumWord& entry : words) {
        if (entry.value == value)
            return QString::fromLatin1(entry.word);
    }
    return QString();
}

int ValueOf(EnumWords words, const QString& text, int fallback)
{
    for (const EnumWord& entry : words) {
        if (text == QLatin1String(entry.word))
            return entry.value;
    }
    return fallback;
}

}  // namespace PythonApiText

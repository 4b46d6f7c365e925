#include "ZarLog.h"

#include "ZarMsgBox.h"
#include "ZarSaveFile.h"

#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

#include <cstdio>

ZarLog::ZarLog(QWidget* ownerWidget) : owner(ownerWidget)
{
    RegisterMetaType();
    colors = {{Info, QStringLiteral("darkGreen")},   {Warning, QStringLiteral("blue")},
              {Error, QStringLiteral("darkRed")},    {CriticalError, QStringLiteral("red")},
              {Debug, QStringLiteral("darkMagenta")}, {Broadcast, QStringLiteral("gold")}};
    typeNames = {{Info, QStringLiteral("Info")},   {Warning, QStringLiteral("Warning")},
                 {Error, QStringLiteral("Error")}, {CriticalError, QStringLiteral("Critical error")},
                 {Debug, QStringLiteral("Debug")}, {Broadcast, QStringLiteral("Broadcast")}};
}

ZarLog::~ZarLog() = default;

void ZarLog::RegisterMetaType()
{
    static const int id = qRegisterMetaType<ZarLog::MessageType>("ZarLog::MessageType");
    Q_UNUSED(id);
}

QString ZarLog::HtmlToPlain(const QString& htmlLine)
{
    QTextDocument doc;
    doc.setHtml(htmlLine);
    return doc.toPlainText();
}

void ZarLog::Log(const QString& text, ZarLog::MessageType type, bool msgBox)
{
    Q_UNUSED(msgBox);
    const QString color = colors.value(type);
    const QString name = typeNames.value(type);
    QString escaped = text;
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;")).replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    const QStringList parts = escaped.split(QLatin1Char('\n'));
    for (const QString& part : parts) {
        QString line = QStringLiteral("%1 : %2").arg(name, part);
        line.replace(QLatin1Char('\t'), QStringLiteral("&nbsp;&nbsp;&nbsp;"));
        if (timestamp)
            line.prepend(QDateTime::currentDateTime().toString(QStringLiteral("MMMM d hh:mm:ss - ")));
        if (consolePrint)
            PrintConsole(line);
        line = QStringLiteral("<font color=\"%1\">%2</font>").arg(color, line);
        WriteLine(line);
    }
}

void ZarLog::PrintConsole(const QString& htmlLine)
{
    const QByteArray out = HtmlToPlain(htmlLine).toUtf8() + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
}

void ZarLog::WriteLine(const QString& htmlLine)
{
    // A line that reports the log file's own failure is shown, not tried on
    // the file again.
    if (fileEnabled && !reportingFileFailure) {
        const QByteArray bytes = fileFormat == PlainText ? (ZarLog::HtmlToPlain(htmlLine) + QLatin1Char('\n')).toUtf8()
                                                         : (htmlLine + QStringLiteral("<br>")).toUtf8();
        QString why;
        if (AppendToFile(bytes, &why))
            failedFiles.remove(filePath);
        else
            ReportFileFailure(why);
    }
    if (consoleEcho) {
        const QByteArray out = ZarLog::HtmlToPlain(htmlLine).toUtf8() + '\n';
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        std::fflush(stdout);
    }
}

bool ZarLog::AppendToFile(const QByteArray& bytes, QString* why)
{
    QFile file(filePath);
    if (!file.open(QIODevice::Append | QIODevice::Text)) {
        *why = file.errorString();
        return false;
    }
    // The disk's refusal (a full disk, a file size limit) shows only when
    // the buffer is flushed; a flush the disk took in part has no reason
    // yet, which the next try for the rest gets.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.flush();
        *why = file.errorString();
        return false;
    }
    file.close();
    if (file.size() > RotateSize)
        Rotate();
    return true;
}

void ZarLog::ReportFileFailure(const QString& why)
{
    // Said once until a line reaches the file again: every line that
    // follows would fail the same way.
    if (failedFiles.contains(filePath))
        return;
    failedFiles.insert(filePath);
    const QString text = ZarWithReason(
        QStringLiteral("Failed to write to log file '%1'; the log goes on without it.").arg(filePath),
        why.isEmpty() ? QStringLiteral("the file could not be written") : why);
    const QByteArray err = text.toLocal8Bit() + '\n';
    std::fwrite(err.constData(), 1, size_t(err.size()), stderr);
    std::fflush(stderr);
    reportingFileFailure = true;
    Log(text, Error, false);
    reportingFileFailure = false;
}

void ZarLog::SetColor(MessageType type, const QColor& color)
{
    colors[type] = QStringLiteral("#%1%2%3")
                       .arg(color.red(), 2, 16, QLatin1Char('0'))
                       .arg(color.green(), 2, 16, QLatin1Char('0'))
                       .arg(color.blue(), 2, 16, QLatin1Char('0'));
}

void ZarLog::SetLogFile(bool enable, const QString& path, bool rotate, int format)
{
    fileEnabled = enable;
    rotateOnStart = rotate;
    fileFormat = format;

    QString completed = path;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot >= 0 ? path.mid(dot + 1) : QString();
    if (format == Html) {
        if (suffix != QLatin1String("htm") && suffix != QLatin1String("html"))
            completed += QStringLiteral(".html");
    } else if (format == PlainText) {
        if (suffix != QLatin1String("log") && suffix != QLatin1String("txt"))
            completed += QStringLiteral(".log");
    }

    const bool samePath = completed == filePath;
    filePath = completed;
    if (!enable)
        return;
    const QFileInfo info(filePath);
    QDir().mkpath(info.absolutePath());
    // A log that starts afresh is a new file: its failure is said anew.
    if (rotateOnStart || !samePath)
        failedFiles.remove(filePath);
    if (rotateOnStart)
        Rotate();
    else if (!samePath)
        QFile::remove(filePath);
}

QString ZarLog::RotatedName(int number) const
{
    const QFileInfo info(filePath);
    return QStringLiteral("%1/%2_%3.%4").arg(info.path(), info.baseName()).arg(number).arg(info.completeSuffix());
}

void ZarLog::Rotate()
{
    QFile::remove(RotatedName(RotateCount));
    for (int n = RotateCount - 1; n >= 1; --n)
        QFile::rename(RotatedName(n), RotatedName(n + 1));
    QFile::rename(filePath, RotatedName(1));
}

// ---------------------------------------------------------------------------

LoggingQObject::LoggingQObject(QObject* parent) : QObject(parent)
{
    ZarLog::RegisterMetaType();
    if (parent)
        connect(this, SIGNAL(Log(QString, ZarLog::MessageType, bool)), parent,
                SIGNAL(Log(QString, ZarLog::MessageType, bool)));
}

LoggingQObject::~LoggingQObject() = default;

// ---------------------------------------------------------------------------

ZarMsgHub* ZarMsgHub::Instance(QWidget* widget)
{
    static ZarMsgHub* hub = new ZarMsgHub(widget);
    return hub;
}

ZarMsgHub::ZarMsgHub(QWidget* widget) : parentWidget(widget)
{
    // Lines may arrive from any thread; they are handled where the hub lives.
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
    connect(this, &ZarMsgHub::LogToMainThread, this, &ZarMsgHub::LogMainThread, Qt::QueuedConnection);
}

void ZarMsgHub::SetLogFile(bool enable, const QString& path)
{
    fileEnabled = enable;
    filePath = path;
}

void ZarMsgHub::LogMainThread(QString text, quint32 type, bool msgBox)
{
    QString color = QStringLiteral("green");
    QString name = QStringLiteral("Info");
    if (type == ZarLog::Warning) {
        color = QStringLiteral("blue");
        name = QStringLiteral("Warning");
    } else if (type == ZarLog::Error) {
        color = QStringLiteral("red");
        name = QStringLiteral("Error");
    }
    if (fileEnabled && !filePath.isEmpty()) {
        QFile file(filePath);
        if (file.open(QIODevice::Append | QIODevice::Text)) {
            const QStringList parts = text.split(QLatin1Char('\n'));
            for (const QString& part : parts)
                file.write(QStringLiteral("<font color=\"%1\">%2 : %3</font><br>").arg(color, name, part).toUtf8());
        }
    }
    if (!msgBox)
        return;
    const QString title = QStringLiteral("Undefined App");
    if (type == ZarLog::Warning)
        ZarMsgBox::warning(parentWidget, title, text, QMessageBox::Ok, QMessageBox::NoButton);
    else if (type == ZarLog::Error)
        ZarMsgBox::critical(parentWidget, title, text, QMessageBox::Ok, QMessageBox::NoButton);
    else
        ZarMsgBox::information(parentWidget, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

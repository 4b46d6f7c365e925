// Log line builder and log file writer shared by every log window, the base
// of engine objects that report to the user, and the process-wide hub that
// brings log lines from any thread to the GUI thread.
#pragma once

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>

class QColor;
class QWidget;

class ZarLog
{
public:
    enum MessageType : qint32 {
        Info = 0,
        Warning = 1,
        Error = 2,
        CriticalError = 3,
        Debug = 4,
        Broadcast = 5,
    };

    enum FileFormat { Html = 0, PlainText = 1 };

    explicit ZarLog(QWidget* owner = nullptr);
    virtual ~ZarLog();

    virtual void Log(const QString& text, ZarLog::MessageType type = Info, bool msgBox = false);
    virtual void PrintConsole(const QString& htmlLine);
    virtual void WriteLine(const QString& htmlLine);

    void SetColor(MessageType type, const QColor& color);
    QString Color(MessageType type) const { return colors.value(type); }
    QString TypeName(MessageType type) const { return typeNames.value(type); }

    void SetLogFile(bool enable, const QString& path, bool rotate, int format);
    void Rotate();
    QString RotatedName(int number) const;

    // Registers the message type with Qt's meta-type system so that it can
    // travel through queued signals; safe to call any number of times.
    static void RegisterMetaType();

    // The plain text of an HTML line, as a rich-text document renders it.
    static QString HtmlToPlain(const QString& htmlLine);

    static constexpr qint64 RotateSize = 10 * 1024 * 1024;
    static constexpr int RotateCount = 5;

protected:
    QWidget* owner;

private:
    // Appends the bytes to the log file; false with the system's reason
    // when the file cannot be opened or takes them only in part.
    bool AppendToFile(const QByteArray& bytes, QString* why);
    // Says once, on the error output and as an Error line of this log,
    // that the log file does not take its lines; the lines go on where
    // they can (the window, the console echo). Once per file until a line
    // reaches it again: pointing the log at a file again (each project
    // save does) does not say it anew.
    void ReportFileFailure(const QString& why);

    // The files whose failure was said and that took no line since.
    QSet<QString> failedFiles;
    bool reportingFileFailure = false;

public:
    bool fileEnabled = false;
    QString filePath;
    bool rotateOnStart = false;
    bool consoleEcho = false;
    bool consolePrint = false;
    bool timestamp = true;
    qint32 fileFormat = Html;
    QMap<MessageType, QString> colors;
    QMap<MessageType, QString> typeNames;
};

Q_DECLARE_METATYPE(ZarLog::MessageType)

// Base of engine objects that report to the user: a Log emitted here is
// forwarded to the parent's Log, so lines rise to the window that shows them.
class LoggingQObject : public QObject
{
    Q_OBJECT
public:
    explicit LoggingQObject(QObject* parent = nullptr);
    ~LoggingQObject() override;

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
};

// One per process: takes log lines from any thread and handles them on the
// GUI thread (its own log file, and a message box when asked).
class ZarMsgHub : public QObject
{
    Q_OBJECT
public:
    static ZarMsgHub* Instance(QWidget* widget = nullptr);

    void SetLogFile(bool enable, const QString& path);

    QWidget* parentWidget;
    bool fileEnabled = false;
    QString filePath;

Q_SIGNALS:
    void LogToMainThread(QString text, quint32 type, bool msgBox);

public Q_SLOTS:
    void LogMainThread(QString text, quint32 type, bool msgBox);

private:
    explicit ZarMsgHub(QWidget* widget);
};

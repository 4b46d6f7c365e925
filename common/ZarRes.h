// Result values: every operation returns a ZarRes instead of throwing. A
// result carries zero or more message entries and one message-box flag.
#pragma once

#include "ZarLog.h"

#include <QHash>
#include <QList>
#include <QString>

struct ZarResEntry
{
    ZarResEntry(quint32 code, const QString& text, qint32 severity, bool shown, bool msgBox)
        : code(code), text(text), severity(severity), shown(shown), msgBox(msgBox)
    {
    }
    ZarResEntry(const ZarResEntry& other) = default;

    quint32 code;
    QString text;
    qint32 severity;  // 1 debug, 2 info, 3 warning, 4 error, 5 critical error
    bool shown;
    bool msgBox;
};

class ZarRes
{
public:
    enum Severity { SevDebug = 1, SevInfo = 2, SevWarning = 3, SevError = 4, SevCritical = 5 };

    ZarRes() = default;
    ZarRes(const ZarRes& other);
    virtual ~ZarRes();

    // Appends the other result's entries (it does not clear this one first)
    // and takes its message-box flag.
    ZarRes& operator=(const ZarRes& other);

    bool HasError() const;
    bool IsEmpty() const { return !entries || entries->isEmpty(); }
    int Count() const { return entries ? entries->size() : 0; }
    const ZarResEntry& Entry(int i) const { return *entries->at(i); }
    QList<quint32> Codes() const;
    bool HasCode(quint32 code) const;

    void AddError(quint32 code, const QString& text, qint32 severity = SevError, bool msgBox = false);
    void AddMessage(quint32 code, qint32 severity = SevError, bool msgBox = false);
    void AddErrorCode(quint32 code);
    // An entry with a text of the caller's own, without the error-code suffix.
    void AddEntry(quint32 code, const QString& text, qint32 severity, bool msgBox = false);

    void Append(const ZarRes& other);
    ZarRes& AddMessages(const ZarRes& other);
    void DeleteMessages();

    QString MessagesText(const bool& markShown, int* type = nullptr, bool* msgBox = nullptr);
    // Applies the reporting convention: the text, type and box flag to log,
    // with the taken entries marked shown; an empty text when nothing is due.
    QString TakeReport(ZarLog::MessageType* type, bool* msgBox);

    static ZarLog::MessageType SeverityToMessageType(qint32 severity);
    static QHash<quint32, QString>& ErrorTexts();
    static QString ErrorText(quint32 code);
    static QString CodeText(const QString& text, quint32 code);

    bool showMsgBox = true;

private:
    void AppendCopies(const ZarRes& other);

    QList<ZarResEntry*>* entries = nullptr;
};

template <typename T>
class ZarResV : public ZarRes
{
public:
    ZarResV() : value() {}
    explicit ZarResV(const T& v) : value(v) {}
    ZarResV(const ZarResV& other) = default;
    ZarResV& operator=(const ZarResV& other)
    {
        ZarRes::operator=(other);
        value = other.value;
        return *this;
    }
    ZarResV& operator=(const ZarRes& other)
    {
        ZarRes::operator=(other);
        return *this;
    }

    T value;
};

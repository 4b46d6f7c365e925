#include "ZarRes.h"

#include "ReturnMessages.h"

#include <QMutex>

ZarRes::ZarRes(const ZarRes& other) : showMsgBox(other.showMsgBox)
{
    AppendCopies(other);
}

ZarRes::~ZarRes()
{
    DeleteMessages();
}

ZarRes& ZarRes::operator=(const ZarRes& other)
{
    // Assigning a result to itself would double its entries; keep it as is.
    if (&other == this)
        return *this;
    AppendCopies(other);
    showMsgBox = other.showMsgBox;
    return *this;
}

void ZarRes::AppendCopies(const ZarRes& other)
{
    if (&other == this || !other.entries || other.entries->isEmpty())
        return;
    if (!entries)
        entries = new QList<ZarResEntry*>;
    for (const ZarResEntry* e : *other.entries)
        entries->append(new ZarResEntry(*e));
}

bool ZarRes::HasError() const
{
    if (!entries)
        return false;
    for (const ZarResEntry* e : *entries)
        if (e->severity > SevWarning)
            return true;
    return false;
}

QList<quint32> ZarRes::Codes() const
{
    QList<quint32> codes;
    if (entries)
        for (const ZarResEntry* e : *entries)
            codes.append(e->code);
    return codes;
}

bool ZarRes::HasCode(quint32 code) const
{
    return Codes().contains(code);
}

QString ZarRes::CodeText(const QString& text, quint32 code)
{
    return QStringLiteral("%1 (ERROR : 0x%2)").arg(text).arg(code, 8, 16, QLatin1Char('0'));
}

void ZarRes::AddEntry(quint32 code, const QString& text, qint32 severity, bool msgBox)
{
    if (code == 0)
        return;
    if (!entries)
        entries = new QList<ZarResEntry*>;
    entries->append(new ZarResEntry(code, text, severity, false, msgBox));
}

void ZarRes::AddError(quint32 code, const QString& text, qint32 severity, bool msgBox)
{
    AddEntry(code, CodeText(text, code), severity, msgBox);
}

void ZarRes::AddMessage(quint32 code, qint32 severity, bool msgBox)
{
    if (code == 0)
        return;
    AddEntry(code, ReturnMessages::Instance()->DetailText(code), severity, msgBox);
}

void ZarRes::AddErrorCode(quint32 code)
{
    if (code == 0)
        return;
    AddEntry(code, CodeText(ErrorText(code), code), SevError, false);
}

void ZarRes::Append(const ZarRes& other)
{
    if (other.HasError())
        AppendCopies(other);
}

ZarRes& ZarRes::AddMessages(const ZarRes& other)
{
    AppendCopies(other);
    return *this;
}

void ZarRes::DeleteMessages()
{
    if (!entries)
        return;
    qDeleteAll(*entries);
    delete entries;
    entries = nullptr;
}

QString ZarRes::MessagesText(const bool& markShown, int* type, bool* msgBox)
{
    QString text;
    QList<quint32> seen;
    int highest = 0;
    bool box = false;
    if (entries) {
        for (ZarResEntry* e : *entries) {
            if (e->shown || seen.contains(e->code))
                continue;
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += e->text;
            highest = qMax(highest, int(SeverityToMessageType(e->severity)));
            box = box || e->msgBox;
            if (markShown)
                e->shown = true;
            seen.append(e->code);
        }
    }
    if (type)
        *type = highest;
    if (msgBox)
        *msgBox = *msgBox && box;
    return text;
}

QString ZarRes::TakeReport(ZarLog::MessageType* type, bool* msgBox)
{
    int t = ZarLog::Info;
    bool box = showMsgBox;
    QString text;
    if (HasError())
        text = MessagesText(true, &t, &box);
    else
        box = false;
    if (type)
        *type = ZarLog::MessageType(t);
    if (msgBox)
        *msgBox = box;
    return text;
}

ZarLog::MessageType ZarRes::SeverityToMessageType(qint32 severity)
{
    switch (severity) {
    case SevDebug:
        return ZarLog::Debug;
    case SevWarning:
        return ZarLog::Warning;
    case SevError:
        return ZarLog::Error;
    case SevCritical:
        return ZarLog::CriticalError;
    default:
        return ZarLog::Info;
    }
}

QHash<quint32, QString>& ZarRes::ErrorTexts()
{
    static QHash<quint32, QString>* table = new QHash<quint32, QString>;
    return *table;
}

QString ZarRes::ErrorText(quint32 code)
{
    const QHash<quint32, QString>& table = ErrorTexts();
    const auto it = table.constFind(code);
    return it == table.constEnd() ? QStringLiteral("Unkown error.") : it.value();
}

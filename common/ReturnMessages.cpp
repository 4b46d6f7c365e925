#include "ReturnMessages.h"

namespace {

struct CatalogueLine
{
    quint32 code;
    const char* text;
    const char* argument;  // put in place of %1, or null
};

const CatalogueLine catalogueLines[] = {
#include "ReturnMessagesTable.inc"
};

}  // namespace

ReturnMessages* ReturnMessages::Instance()
{
    static ReturnMessages instance;
    return &instance;
}

ReturnMessages::ReturnMessages()
{
    for (const CatalogueLine& line : catalogueLines) {
        QString text = QString::fromUtf8(line.text);
        if (line.argument)
            text = text.arg(QString::fromUtf8(line.argument));
        Add(line.code, text);
    }
}

void ReturnMessages::Add(quint32 code, const QString& text)
{
    currentText = text;
    currentDetail = text;
    catalogue.insert(qint32(code), Texts{currentText, currentDetail});
}

QList<quint32> ReturnMessages::Codes() const
{
    QList<quint32> codes;
    for (const CatalogueLine& line : catalogueLines)
        codes.append(line.code);
    return codes;
}

QString ReturnMessages::CodeHex(quint32 code, int width)
{
    return QStringLiteral("%1").arg(code, width, 16, QLatin1Char('0'));
}

QString ReturnMessages::UnexpectedMessage(quint32 code)
{
    return QStringLiteral("Unexpected message.\nMessage id : 0x%1").arg(CodeHex(code, 8));
}

QString ReturnMessages::Text(quint32 code) const
{
    const auto it = catalogue.constFind(qint32(code));
    return it == catalogue.constEnd() ? UnexpectedMessage(code) : it->text;
}

QString ReturnMessages::DetailText(quint32 code) const
{
    const auto it = catalogue.constFind(qint32(code));
    if (it == catalogue.constEnd())
        return UnexpectedMessage(code);
    return it->detail + QStringLiteral("\nMessage id : 0x%1").arg(CodeHex(code, 8));
}

QString ReturnMessages::MessageId(quint32 code) const
{
    if (!catalogue.contains(qint32(code)))
        return UnexpectedMessage(code);
    return QStringLiteral("\nMessage id : 0x%1").arg(CodeHex(code, 8));
}

// Catalogue of the application's own result codes: code -> message text.
// Distinct from the unit and client error table that ZarRes::AddErrorCode
// reads; the two overlap in numbers with different meanings.
#pragma once

#include <QMap>
#include <QString>

class ReturnMessages
{
public:
    static ReturnMessages* Instance();

    virtual QString Text(quint32 code) const;
    virtual QString DetailText(quint32 code) const;
    virtual QString MessageId(quint32 code) const;

    bool Contains(quint32 code) const { return catalogue.contains(qint32(code)); }
    int Count() const { return catalogue.size(); }
    QList<quint32> Codes() const;

    static QString UnexpectedMessage(quint32 code);
    static QString CodeHex(quint32 code, int width);

private:
    ReturnMessages();
    ReturnMessages(const ReturnMessages&) = delete;
    void Add(quint32 code, const QString& text);

    struct Texts
    {
        QString text;
        QString detail;
    };
    QMap<qint32, Texts> catalogue;
    QString currentText;
    QString currentDetail;
};

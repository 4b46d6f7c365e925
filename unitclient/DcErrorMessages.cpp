#include "DcErrorMessages.h"

#include "common/ZarRes.h"

#include <QMutex>

namespace {

struct DcErrorText
{
    quint32 code;
    const char* text;
};

const DcErrorText errorTexts[] = {
#include "DcErrorMessagesTable.inc"
};

}  // namespace

QHash<quint32, QString>& RegisterDcErrorMessages()
{
    static QHash<quint32, QString>* table = new QHash<quint32, QString>;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    QHash<quint32, QString>& shared = ZarRes::ErrorTexts();
    for (const DcErrorText& entry : errorTexts) {
        const QString text = QString::fromUtf8(entry.text);
        shared[entry.code] = text;
        (*table)[entry.code] = text;
    }
    return *table;
}

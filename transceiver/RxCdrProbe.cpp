#include "RxCdrProbe.h"

#include "common/GigaText.h"

bool RxCdrProbeItem::Matches(qint32 divider, const QString& equalizerName, quint64 lineRate, qint32 tolerance) const
{
    return rxOutDiv == divider && equalizer.contains(equalizerName) && lowerRate < lineRate &&
           lineRate <= upperRate && ppm == tolerance;
}

RxCdrProbe::~RxCdrProbe() = default;

void RxCdrProbe::Add(const RxCdrProbeItem& row)
{
    rows.append(row);
}

const RxCdrProbeItem* RxCdrProbe::Find(qint32 rxOutDiv, quint64 lineRate, const QString& equalizer,
                                       qint32 ppm) const
{
    for (const RxCdrProbeItem& row : rows)
        if (row.Matches(rxOutDiv, equalizer, lineRate, ppm))
            return &row;
    return nullptr;
}

void RxCdrProbe::AddRow(qint32 rxOutDiv, const char* equalizer, const char* lowerGiga, const char* upperGiga,
                        qint32 ppm, const char* cdrText)
{
    RxCdrProbeItem row;
    row.rxOutDiv = rxOutDiv;
    row.equalizer = QString::fromLatin1(equalizer);
    row.lowerRate = ParseGigaText(QString::fromLatin1(lowerGiga));
    row.upperRate = ParseGigaText(QString::fromLatin1(upperGiga));
    row.ppm = ppm;
    row.cdrText = QString::fromLatin1(cdrText);
    Add(row);
}

RxCdrProbe_Gth::RxCdrProbe_Gth()
{
    AddRow(1, "LPM", "8", "13.1", 200, "83'h0_0020_07FE_2000_C208_001A");
    AddRow(1, "LPM", "1", "8", 200, "83'h0_0020_07FE_2000_C208_0018");
    AddRow(1, "LPM", "8", "13.1", 700, "83'h0_0020_07FE_2000_C208_801A");
    AddRow(1, "LPM", "1", "8", 700, "83'h0_0020_07FE_2000_C208_8018");
    AddRow(1, "LPM", "8", "13.1", 1250, "83'h0_0020_07FE_1000_C208_801A");
    AddRow(1, "LPM", "1", "8", 1250, "83'h0_0020_07FE_1000_C208_8018");
    AddRow(1, "DFE", "8", "13.1", 200, "83'h0_0020_07FE_2000_C208_001A");
    AddRow(1, "DFE", "1", "8", 200, "83'h0_0020_07FE_2000_C208_0018");
    AddRow(1, "DFE", "8", "13.1", 700, "83'h0_0020_07FE_2000_C208_801A");
    AddRow(1, "DFE", "1", "8", 700, "83'h0_0020_07FE_2000_C208_8018");
    AddRow(1, "DFE", "8", "13.1", 1250, "83'h0_0020_07FE_1000_C208_801A");
    AddRow(1, "DFE", "1", "8", 1250, "83'h0_0020_07FE_1000_C208_8018");
    AddRow(2, "LPM/DFE", "1.6", "6.55", 200, "83'h0_0020_07FE_1000_C220_0018");
    AddRow(2, "LPM/DFE", "1.6", "6.55", 700, "83'h0_0020_07FE_1000_C220_8018");
    AddRow(2, "LPM/DFE", "1.6", "6.55", 1250, "83'h0_0020_07FE_1000_C220_8018");
    AddRow(4, "LPM/DFE", "0.8", "3.275", 200, "83'h0_0020_07FE_0800_C220_0018");
    AddRow(4, "LPM/DFE", "0.8", "3.275", 700, "83'h0_0020_07FE_0800_C220_8018");
    AddRow(4, "LPM/DFE", "0.8", "3.275", 1250, "83'h0_0020_07FE_0800_C220_8018");
    AddRow(8, "LPM/DFE", "0.5", "1.6375", 200, "83'h0_0020_07FE_0400_C220_0018");
    AddRow(8, "LPM/DFE", "0.5", "1.6375", 700, "83'h0_0020_07FE_0400_C220_8018");
    AddRow(8, "LPM/DFE", "0.5", "1.6375", 1250, "83'h0_0020_07FE_0400_C220_8018");
}

RxCdrProbe_Gtx::RxCdrProbe_Gtx()
{
    AddRow(1, "LPM", "6.6", "12.5", 200, "72'h0B_0000_23FF_1040_0020");
    AddRow(1, "LPM", "1", "6.6", 200, "72'h03_0000_23FF_1020_0020");
    AddRow(1, "LPM", "6.6", "12", 700, "72'h0B_8000_23FF_1040_0020");
    AddRow(1, "LPM", "1", "6.6", 700, "72'h03_8000_23FF_1020_0020");
    AddRow(1, "LPM", "6.6", "12", 1250, "72'h0B_8000_23FF_1020_0020");
    AddRow(1, "LPM", "1", "6.6", 1250, "72'h03_8000_23FF_1020_0020");
    AddRow(1, "DFE", "6.6", "12.5", 200, "72'h0B_0000_23FF_1040_0020");
    AddRow(1, "DFE", "1", "6.6", 200, "72'h03_0000_23FF_2040_0020");
    AddRow(1, "DFE", "6.6", "12", 700, "72'h0B_8000_23FF_1040_0020");
    AddRow(1, "DFE", "1", "6.6", 700, "72'h03_8000_23FF_2040_0020");
    AddRow(1, "DFE", "6.6", "12", 1250, "72'h0B_8000_23FF_1020_0020");
    AddRow(1, "DFE", "1", "6.6", 1250, "72'h03_8000_23FF_1020_0020");
    AddRow(2, "LPM/DFE", "1.6", "6.25", 200, "72'h03_0000_23FF_4020_0020");
    AddRow(2, "LPM/DFE", "1.6", "6.25", 700, "72'h03_8000_23FF_4020_0020");
    AddRow(2, "LPM/DFE", "1.6", "6.25", 1250, "72'h03_8000_23FF_4020_0020");
    AddRow(4, "LPM/DFE", "0.8", "3.125", 200, "72'h03_0000_23FF_4010_0020");
    AddRow(4, "LPM/DFE", "0.8", "3.125", 700, "72'h03_8000_23FF_4010_0020");
    AddRow(4, "LPM/DFE", "0.8", "3.125", 1250, "72'h03_8000_23FF_4010_0020");
    AddRow(8, "LPM/DFE", "0.5", "1.5625", 200, "72'h03_0000_23FF_4008_0020");
    AddRow(8, "LPM/DFE", "0.5", "1.5625", 700, "72'h03_8000_23FF_4008_0020");
    AddRow(8, "LPM/DFE", "0.5", "1.5625", 1250, "72'h03_8000_23FF_4008_0020");
}

QVector<quint16> RxCdrWords(const QString& cdrText)
{
    QString digits = cdrText;
    const int prefix = digits.indexOf(QLatin1String("'h"));
    if (prefix >= 0)
        digits.remove(0, prefix + 2);
    digits.remove(QLatin1Char('_'));
    while (digits.size() % 4 != 0)
        digits.prepend(QLatin1Char('0'));
    QVector<quint16> words;
    for (int end = digits.size(); end > 0; end -= 4) {
        bool ok = false;
        const ushort word = digits.midRef(end - 4, 4).toUShort(&ok, 16);
        words.append(ok ? word : 0);
    }
    return words;
}

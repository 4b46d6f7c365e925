#include "CfgDBTxDiffCtrl.h"

#include <QStringList>

namespace {

struct SwingList
{
    const char* types;  // comma-separated transceiver types
    QList<qint32> values;
    qint32 defaultValue;
};

const QList<SwingList>& SeriesLists(int series)
{
    // Millivolts in code order, per series: 7-series, UltraScale,
    // UltraScale+, Versal.
    static const QList<SwingList> sevenSeries = {
        {"GTP",
         {253, 316, 377, 439, 499, 561, 621, 682, 743, 799, 857, 909, 959, 1002, 1043, 1074},
         959},
        {"GTH,GTX",
         {269, 336, 407, 474, 543, 609, 677, 741, 807, 866, 924, 973, 1018, 1056, 1092, 1119},
         924},
    };
    static const QList<SwingList> ultraScale = {
        {"GTH", {170, 250, 320, 390, 460, 530, 600, 660, 730, 780, 840, 900, 950, 1000, 1040, 1080}, 950},
        {"GTY",
         {191, 223, 254, 286, 315, 347, 378, 408, 439, 470, 499, 529, 556, 585, 613, 640,
          669, 695, 720, 744, 766, 788, 809, 828, 846, 863, 878, 892, 903, 914, 924, 933},
         933},
    };
    static const QList<SwingList> ultraScalePlus = {
        {"GTH", {134, 199, 265, 330, 396, 460, 523, 587, 647, 707, 765, 822, 873, 921, 963, 1000}, 963},
        {"GTY",
         {390, 430, 450, 470, 490, 530, 550, 570, 590, 630, 650, 670, 690, 730, 740, 760,
          780, 820, 840, 850, 870, 900, 920, 930, 950, 970, 980, 990, 1000, 1020, 1030, 1040},
         950},
    };
    static const QList<SwingList> versal = {
        {"GTY,GTYP,GTM",
         {223, 246, 269, 291, 314, 338, 361, 384, 408, 431, 455, 478, 502, 528, 552, 574,
          597, 622, 644, 667, 691, 716, 732, 756, 780, 804, 827, 851, 873, 895, 918, 938},
         780},
    };
    switch (series) {
    case 1:
        return ultraScale;
    case 2:
        return ultraScalePlus;
    case 3:
        return versal;
    default:
        return sevenSeries;
    }
}

}  // namespace

CfgDBTxDiffCtrl::CfgDBTxDiffCtrl(qint32 lanes) : lanes(lanes)
{
    // The 7-series lists do not know "GTY": a new record has an empty list
    // until the link settings give it the real family and type.
    SetFamily(false, false, false, QStringLiteral("GTY"));
}

void CfgDBTxDiffCtrl::SetFamily(bool isUltraScale, bool hasUltraScalePlus, bool hasVersal, const QString& type)
{
    const int series = hasVersal ? 3 : hasUltraScalePlus ? 2 : isUltraScale ? 1 : 0;
    allowed.clear();
    for (const SwingList& list : SeriesLists(series)) {
        if (QString::fromLatin1(list.types).split(QLatin1Char(',')).contains(type)) {
            allowed = list.values;
            defaultValue = list.defaultValue;
            break;
        }
    }

    if (isUltraScale == this->isUltraScale && hasUltraScalePlus == this->hasUltraScalePlus &&
        hasVersal == this->hasVersal && type == this->type)
        return;
    this->isUltraScale = isUltraScale;
    this->hasUltraScalePlus = hasUltraScalePlus;
    this->hasVersal = hasVersal;
    this->type = type;
    values = QList<qint32>();
    for (qint32 i = 0; i < lanes; ++i)
        values.append(defaultValue);
}

void CfgDBTxDiffCtrl::SetAdvanced(bool flag)
{
    advanced = flag;
    if (!flag)
        for (qint32& value : values)
            value = defaultValue;
}

int CfgDBTxDiffCtrl::SetValue(qint32 lane, qint32 value)
{
    if (allowed.isEmpty() || !allowed.contains(value))
        return -1;
    if (lane < 0 || lane >= values.size())
        return -2;
    values[lane] = value;
    return 0;
}

qint32 CfgDBTxDiffCtrl::Value(qint32 lane) const
{
    if (lane < 0 || lane >= values.size())
        return -1;
    return values.at(lane);
}

QString CfgDBTxDiffCtrl::Code(qint32 position, int width)
{
    if (position < 0)
        return QString();
    return QString::number(position, 2).rightJustified(width, QLatin1Char('0'));
}

QString CfgDBTxDiffCtrl::ValueCode(qint32 lane, int width) const
{
    if (lane < 0 || lane >= values.size())
        return QString();
    return Code(allowed.indexOf(values.at(lane)), width);
}

QString CfgDBTxDiffCtrl::DefaultCode(int width) const
{
    return Code(allowed.indexOf(defaultValue), width);
}

bool CfgDBTxDiffCtrl::operator==(const CfgDBTxDiffCtrl& other) const
{
    if (advanced != other.advanced)
        return false;
    if (!advanced)
        return true;
    return defaultValue == other.defaultValue && values == other.values && allowed == other.allowed;
}

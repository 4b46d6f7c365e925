// The receiver clock-and-data-recovery settings (RXCDR_CFG) of the 7-series
// GTH and GTX channels. The right value depends on the RX output divider,
// the line rate, the equalizer (LPM or DFE) and the reference clocks'
// frequency tolerance in ppm; each transceiver type has a table of rows, and
// the first row that matches wins.
#pragma once

#include <QString>
#include <QVector>

struct RxCdrProbeItem
{
    qint32 rxOutDiv = 0;      // 1, 2, 4 or 8
    QString equalizer;        // "LPM", "DFE" or "LPM/DFE"
    quint64 lowerRate = 0;    // bit/s, excluded
    quint64 upperRate = 0;    // bit/s, included
    qint32 ppm = 0;           // 200, 700 or 1250
    QString cdrText;          // such as "83'h0_0020_07FE_2000_C208_001A"

    // The same divider and ppm, a rate in (lower, upper], and an equalizer
    // text that contains the given one, so that "LPM/DFE" serves both.
    bool Matches(qint32 divider, const QString& equalizerName, quint64 lineRate, qint32 tolerance) const;
};

class RxCdrProbe
{
public:
    virtual ~RxCdrProbe();

    void Add(const RxCdrProbeItem& row);
    // The first matching row in the order added; null when none. The row
    // lives as long as the table.
    const RxCdrProbeItem* Find(qint32 rxOutDiv, quint64 lineRate, const QString& equalizer, qint32 ppm) const;
    int Count() const { return rows.size(); }

protected:
    // A row with its rate bounds written in Gb/s.
    void AddRow(qint32 rxOutDiv, const char* equalizer, const char* lowerGiga, const char* upperGiga, qint32 ppm,
                const char* cdrText);

private:
    QVector<RxCdrProbeItem> rows;
};

class RxCdrProbe_Gth : public RxCdrProbe
{
public:
    RxCdrProbe_Gth();
};

class RxCdrProbe_Gtx : public RxCdrProbe
{
public:
    RxCdrProbe_Gtx();
};

// The register words of a CDR text, least significant first: "72'h0B_0000_
// 23FF_1040_0020" gives 0x0020, 0x1040, 0x23FF, 0x0000, 0x000B. Everything
// up to the first "'h" is the width and is dropped; digits that are not
// hexadecimal give a word of 0.
QVector<quint16> RxCdrWords(const QString& cdrText);

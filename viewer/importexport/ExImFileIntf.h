// The export file writers: the settings record of one export, its signal
// records, and the CSV and VCD writers that turn the current values of the
// signals into the bytes of an export file, one call per written sample.
//
// A writer formats whatever it is handed; which samples are written (every
// sample, or only those where a value changes) is the caller's choice.
#pragma once

#include <QDateTime>
#include "common/ZarSaveFile.h"
#include "sdf/SdfMergedChanges.h"

#include <QHash>
#include <QString>
#include <QTextStream>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

class DecimalConverter;

// Radix codes of the export: 0 "bin", 1 "hex", 2 "uint", 3 "2sc", 4 "sbit".
// Any other code has an empty name and empty value texts.
QString ExImRadixName(int radix);

// One exported signal. The value is not owned: it points into the sample
// source's ring and stays valid until the source drops that change.
struct ExImSignal
{
    QString name;
    quint32 width = 0;
    quint32 byteCount = 0;  // (width + 7) / 8
    quint32 bitOffset = 0;  // sum of the widths before it in the list
    int radix = 1;
    const uchar* value = nullptr;  // least significant byte first; null: no value yet
    bool changed = false;          // a value was handed in and not written yet
    QString lastText;              // the text last written for this signal

    void SetWidth(quint32 bits)
    {
        width = bits;
        byteCount = (bits + 7) / 8;
    }
    void SetValue(const uchar* bytes)
    {
        value = bytes;
        changed = true;
    }
};

class ExImSignalList
{
public:
    ExImSignalList() = default;
    ExImSignalList(const ExImSignalList&) = delete;
    ExImSignalList& operator=(const ExImSignalList&) = delete;

    // Takes the signal over and adds its width to the totals.
    void Append(std::unique_ptr<ExImSignal> signal);
    // A new signal at the end, kept with the others of its kind in blocks
    // (a list of a million signals is not a million allocations); the
    // caller sets it up (SetWidth) and then counts its width (Counted).
    ExImSignal& Add();
    void Counted(const ExImSignal& signal) { totalWidth += signal.width; }
    void Clear();
    // Every signal without a value and without a text written.
    void ForgetValues();
    int Count() const { return int(order.size()); }
    ExImSignal* At(int index) const { return order[std::size_t(index)]; }
    quint32 TotalWidth() const { return totalWidth; }
    quint32 TotalBytes() const { return (totalWidth + 7) / 8; }

private:
    std::vector<ExImSignal*> order;
    std::vector<std::unique_ptr<ExImSignal>> owned;  // those appended
    std::deque<ExImSignal> added;                    // those added
    quint32 totalWidth = 0;
};

// What one export writes: format 0 CSV with every sample, 1 CSV of the
// transitions only, 2 VCD.
struct ExImSettings
{
    int format = 0;
    QString outputFolder;
    QString fileName;  // only its base name is used
    quint64 timeUnitsPerSecond = 0;
    ExImSignalList signalList;

    void Reset();
};

// The samples handed to a writer: the signals of a settings record.
class ExImData
{
public:
    virtual ~ExImData();
    void SetData(ExImSettings* settings) { data = settings; }

protected:
    ExImSettings* data = nullptr;
};

class ExImDataSignals : public ExImData
{
public:
    ExImSignalList* Signals() const { return data ? &data->signalList : nullptr; }
};

class ExImFileIntf
{
public:
    static constexpr qint32 OpenFailed = qint32(0x80000001u);

    virtual ~ExImFileIntf();

    virtual void SetData(ExImSettings* settings) { this->settings = settings; }
    // Whether the file can be written: a file beside it can be created
    // (and is removed again); an existing file is left as it is.
    virtual bool CanWrite();
    // Without timestamp the path is plain; with it the current local date
    // and time ("yyMMdd_hhmmss") goes in before the path's last ".".
    virtual void SetFileName(bool withTimestamp);
    // The timestamp of that moment ("yyMMdd_hhmmss").
    void SetTimestamp(const QDateTime& moment);
    // Opens the file for writing and writes the header (false opens
    // nothing). 0, or OpenFailed and nothing written. The bytes go to a
    // file beside the target: the target is replaced only by Flush, so a
    // writer that goes without Flush leaves the target as it was and
    // nothing half-written behind.
    virtual qint32 Open(bool forWriting);
    // Writes the last bytes and puts the file in place of the target; last
    // is the last sample number of the export. False when any write failed
    // or the file could not be put in place (the target is then left as it
    // was, and ErrorText says why).
    virtual bool Flush(quint64 last);
    // Output folder + "/" + the base name of the file name, with the
    // writer's extension and the timestamp.
    virtual QString FilePath() const = 0;
    // folder + "/" + the base name of fileName, with the extension ext
    // ("csv", "vcd", "sdf"): an export's path before a timestamp goes in.
    static QString PlainPath(const QString& folder, const QString& fileName, const QString& ext);
    virtual void SetSampleNr(quint64 sampleNr) { sampleCounter = sampleNr; }
    // Writes one sample of the signals; always 0.
    virtual qint32 WriteSample(ExImData* data);

    quint64 SampleNr() const { return sampleCounter; }
    // Why the last CanWrite, Open or Flush failed: the system's reason
    // ("No space left on device"); empty after a success.
    QString ErrorText() const { return errorText; }

protected:
    // The path of FilePath with the extension ext ("csv" or "vcd").
    QString PathWithExtension(const QString& ext) const;
    // Puts the written file in place; false when that failed.
    bool CloseFile();

    ExImSettings* settings = nullptr;
    ZarSaveFile file;
    QTextStream stream;
    quint64 sampleCounter = 0;
    QString timestamp;
    QString errorText;
};

class ExImFileIntfCsv : public ExImFileIntf
{
public:
    ExImFileIntfCsv();
    ~ExImFileIntfCsv() override;

    qint32 Open(bool forWriting) override;
    QString FilePath() const override;
    qint32 WriteSample(ExImData* data) override;

    // The text of a value in the radix; x digits without a value.
    QString ValueText(const ExImSignal& signal);
    // A field of a row: quoted when it holds a comma, a quote or a line end.
    static QString CsvField(const QString& text);
    // The signal's next cells are the text of this value (not kept), as if
    // it was handed in and written: for a walk whose values go before the
    // row is written.
    void TakeValue(ExImSignal& signal, const uchar* value);

private:
    std::unique_ptr<DecimalConverter> decimal;
};

class ExImFileIntfVcd : public ExImFileIntf
{
public:
    ~ExImFileIntfVcd() override;

    qint32 Open(bool forWriting) override;
    bool Flush(quint64 last) override;
    QString FilePath() const override;
    qint32 WriteSample(ExImData* data) override;
    // WriteSample for a sample where only the signals listed (by index, in
    // list order) may have changed: the same bytes, without a look at the
    // others.
    qint32 WriteChanges(ExImData* data, const std::vector<int>& changed);

    // The same bytes from values handed in one by one, for a walk by
    // changes (ExImSdfWriter), without the signal records' values and
    // texts: whether the next sample is the file's first (the $dumpvars
    // block, which BeginDumpVars opens and EndDumpVars closes, holds every
    // signal in list order); then a time line before the values of each
    // later sample (TimeLine), and the value line of each signal that
    // changed (ValueLine; null: no value, x digits).
    bool AtFirstSample() const { return firstSample; }
    void BeginDumpVars();
    void EndDumpVars();
    void TimeLine(quint64 sampleNr);
    void ValueLine(int index, const uchar* value);
    // The lines of a run of changes in time order (SdfMergedChanges), the
    // change at time t written at sample t + shift: a time line before the
    // first of each sample.
    void ChangeLines(const SdfMergedChanges& merged, const SdfMergedChanges::Change* begin,
                     const SdfMergedChanges::Change* end, quint64 shift);

    // "1ps" for 0; a unit of exactly 1, 10 or 100 of a time unit (the only
    // forms every VCD reader takes) in that form, from 1fs up to 1s; any
    // other unit as its time in fs, ps, ns or us ("8ns", "2000us").
    static QString TimeScaleText(quint64 timeUnitsPerSecond);
    // a .. z, ba .. zz, baa ...
    static QString IdCode(quint32 index);
    // "$date 2024/3/5 14:03:07 $end\n" for that moment.
    static QString DateLine(const QDateTime& moment);
    // The line that names this program as the writer, after the date.
    static QString VersionLine() { return QStringLiteral("$version ZARNITH Analyzer $end\n"); }

private:
    void WriteValueLine(int index, ExImSignal& signal);
    // The value line of a signal that changed, after the sample's time line
    // when it is the first.
    void WriteChange(int index, ExImSignal& signal, bool& timeLine);
    // The bytes go out in pieces of about a megabyte: Room gives the place
    // of size more bytes, which then count as written.
    char* Room(size_t size)
    {
        if (used + size > out.size()) {
            WriteOut();
            if (size > out.size())
                out.resize(size);
        }
        char* at = out.data() + used;
        used += size;
        return at;
    }
    void Put(const char* bytes, size_t size) { std::memcpy(Room(size), bytes, size); }
    void Put(const QByteArray& bytes) { Put(bytes.constData(), size_t(bytes.size())); }
    void WriteOut();
    void PutText(const QString& text);
    // "b", the value digits of a signal of a width of 2 or more (its bits
    // from the top one down, x digits without a value) and a blank.
    void PutValue(quint32 width, const uchar* value);

    // By signal index: the identifier code (up to 8 letters, the first in
    // the lowest byte) with its length, and the width.
    std::vector<quint64> codes;
    std::vector<quint8> codeLengths;
    std::vector<quint32> widths;
    std::vector<char> out;
    size_t used = 0;
    bool firstSample = false;
    // The last "#" line written, so that the closing line is not repeated.
    bool timeWritten = false;
    quint64 lastTime = 0;
};

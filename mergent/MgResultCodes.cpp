#include "MgResultCodes.h"

#include "common/ZarRes.h"

void FillMgErrorTexts(QHash<quint32, QString>& map)
{
    static const struct
    {
        quint32 code;
        const char* text;
    } rows[] = {
        {MgCode::ConfigOpen, "Failed to open configuration file."},
        {MgCode::ConfigRead, "Failed to read configuration file."},
        {MgCode::ConfigInvalid, "The selected configuration file is not valid."},
        {MgCode::RawInfoRead, "Failed to read raw data info file."},
        {MgCode::RawInfoInvalid, "Raw data info file is not valid."},
        {MgCode::RawDataOpen, "Failed to open raw data file."},
        {MgCode::RawDataPastEnd, "Reading past end of raw data file."},
        {MgCode::RawDataShort, "Failed to read all bytes from raw data file."},
        {MgCode::RawTimingRead, "Failed to read raw timing info file."},
        {MgCode::RawTimingNoCounter, "Raw timing file has no cross-triggering information."},
        {MgCode::SdfOpen, "Failed to open sdf data file."},
        {MgCode::SdfRead, "Failed to read sdf data file."},
        {MgCode::SdfManyCaptures, "Merging sdf files is only supported for 1 capture unit."},
        {MgCode::FileNotFound, "File not found."},
        // The misspelling is the stored text that users and scripts see.
        {MgCode::InputFileMissing, "Configuration file cprrupted.\nInput file not found."},
        {MgCode::InputSignalMissing, "Input signal not found for output signal."},
        {MgCode::NoOutputSignals, "No output signals selected."},
        {MgCode::OutputFolder, "Failed to create output folder."},
        {MgCode::OutputCreate, "Failed to create output file."},
        {MgCode::OutputDelete, "Failed to delete output file."},
        {MgCode::OutputOpen, "Failed to open output file."},
        {MgCode::OutputWrite, "Failed to write to output file."},
        {MgCode::SdfEncoderInit, "Failed to initialize sdf encoder."},
        {MgCode::RangeStart, "Range start value is invalid."},
        {MgCode::RangeStop, "Range stop value is invalid."},
        {MgCode::RangeMalformed, "Range is malformed."},
        {MgCode::OutOfRange, "Out of range."},
        {MgCode::NoMaster, "No cross-triggering master defined."},
        {MgCode::TooManyMasters, "Too many cross-triggering masters defined."},
        {MgCode::NegativeTimes, "The cross-triggering offset gives negative times."},
        {MgCode::CrossTriggerRange, "The cross-triggering offsets are out of the expected range."},
    };
    for (const auto& row : rows)
        map.insert(row.code, QString::fromLatin1(row.text));
}

const QHash<quint32, QString>& RegisterMgErrorMessages()
{
    static const QHash<quint32, QString> own = [] {
        QHash<quint32, QString> map;
        FillMgErrorTexts(map);
        // Filled once, under the static's guard: workers that look codes up
        // later never meet a catalogue being written.
        FillMgErrorTexts(ZarRes::ErrorTexts());
        return map;
    }();
    return own;
}

QString MgErrorMessage(quint32 code)
{
    RegisterMgErrorMessages();
    return ZarRes::CodeText(ZarRes::ErrorText(code), code);
}

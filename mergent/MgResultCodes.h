// Result codes of the fusion tool: 0x8100ANNN, A the area (1 configuration
// file, 2 input files, 3 output files, 4 sample ranges, 5 cross-triggering).
// Their texts join the common error-text catalogue, so ZarRes::AddErrorCode
// formats a fusion code exactly as it formats a unit code.
#pragma once

#include <QHash>
#include <QString>

namespace MgCode {
constexpr quint32 ConfigOpen = 0x81001001u;
constexpr quint32 ConfigRead = 0x81001002u;
constexpr quint32 ConfigInvalid = 0x81001003u;
constexpr quint32 RawInfoRead = 0x81002001u;
constexpr quint32 RawInfoInvalid = 0x81002002u;
constexpr quint32 RawDataOpen = 0x81002003u;
constexpr quint32 RawDataPastEnd = 0x81002005u;
constexpr quint32 RawDataShort = 0x81002006u;
constexpr quint32 RawTimingRead = 0x81002007u;
constexpr quint32 RawTimingNoCounter = 0x81002008u;
constexpr quint32 SdfOpen = 0x81002009u;
constexpr quint32 SdfRead = 0x8100200au;
constexpr quint32 SdfManyCaptures = 0x8100200bu;
constexpr quint32 FileNotFound = 0x8100200cu;
constexpr quint32 InputFileMissing = 0x81003001u;
constexpr quint32 InputSignalMissing = 0x81003002u;
constexpr quint32 NoOutputSignals = 0x81003003u;
constexpr quint32 OutputFolder = 0x81003004u;
constexpr quint32 OutputCreate = 0x81003005u;
constexpr quint32 OutputDelete = 0x81003006u;
constexpr quint32 OutputOpen = 0x81003007u;
constexpr quint32 OutputWrite = 0x81003008u;
constexpr quint32 SdfEncoderInit = 0x81003009u;
constexpr quint32 RangeStart = 0x81004001u;
constexpr quint32 RangeStop = 0x81004002u;
constexpr quint32 RangeMalformed = 0x81004003u;
constexpr quint32 OutOfRange = 0x81004004u;
constexpr quint32 NoMaster = 0x81005001u;
constexpr quint32 TooManyMasters = 0x81005002u;
constexpr quint32 NegativeTimes = 0x81005003u;
constexpr quint32 CrossTriggerRange = 0x81005004u;
}  // namespace MgCode

// Puts the fusion tool's 31 code texts into map, replacing texts stored
// under the same codes.
void FillMgErrorTexts(QHash<quint32, QString>& map);
// Fills the common catalogue (once; repeating it changes nothing) and
// returns the tool's own table. Run it on the GUI thread before any worker
// looks a code up.
const QHash<quint32, QString>& RegisterMgErrorMessages();
// "<text> (ERROR : 0x<8 lower-case hex digits>)"; "Unkown error." as the
// text of a code without an entry.
QString MgErrorMessage(quint32 code);

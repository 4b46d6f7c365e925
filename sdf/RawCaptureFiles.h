// The raw capture files of a capture unit, as the unit and the fusion tool
// write them and as the raw import and the fusion tool read them; the one
// place that knows their layout. Each caller wraps these in a record of its
// own and words its failures with its own result codes.
//
// Raw data info file (rawi), XML:
//
//     <RawDataInfo Uuid="{da9cf284-1b1f-4852-9de5-1849e0804fd0}">
//       <Signals>
//         <Signal Name="T" Width="1"/>
//         <Signal Name="A" Width="3" Gap="4"/>
//       </Signals>
//       <Capture NrOfCaptures="1" SamplesPerCapture="1024" TriggerPosition="512"
//                SignalPadding="4" SamplingFrequency="100000000" .../>
//     </RawDataInfo>
//
// The first element is the root whatever its name; its Uuid is read as a
// uuid (braces and capitals do not matter). Signals lie in the record one
// after another from bit 0; a Gap skips bits before its signal (modulo 2^32,
// so a large one moves back). Absent or unreadable numbers read as 0. A
// second Signals element continues the first; a later Capture element
// overrides an earlier one.
//
// Raw data file (rawd): no header, one record per sample. Inside a record,
// bit k is bit k mod 8 of byte k / 8.
//
// Raw timing file (rawt): bytes 4 to 7 hold the capture's cross-trigger
// counter, unsigned 32-bit little-endian; shorter files hold none.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

class QDomDocument;

namespace RawCaptureFiles {

// The file-type identifier of a raw data info file.
extern const QUuid InfoFileType;

struct SignalField
{
    QString name;
    quint32 width = 0;
    quint32 gap = 0;        // bits skipped before the signal
    quint32 bitOffset = 0;  // where the signal's bit 0 lies in the record
};

struct CaptureFields
{
    quint64 nrOfCaptures = 0;
    quint64 samplesPerCapture = 0;
    quint64 triggerPosition = 0;
    quint32 triggerLatency = 0;
    quint64 samplingFrequency = 0;
    quint64 crossTriggerFrequency = 0;
    quint64 signalPadding = 0;  // written by the unit only; the raw import reads it
};

struct InfoContent
{
    QList<SignalField> signalFields;
    CaptureFields capture;
    quint32 endPosition = 0;  // the record bit after the last signal

    void Clear() { *this = InfoContent(); }
};

// What reading an info file came to.
struct InfoReadStatus
{
    enum Outcome { Ok, CannotOpen, NotXml, WrongType };

    Outcome outcome = Ok;
    // CannotOpen: why: the system's reason for a file that does not open,
    // what the file is instead of a regular file (a device would be read
    // without end, a pipe would hold the open until a writer came), or that
    // it is larger than any info file.
    QString reason;
    // NotXml: what the XML parser said, and where.
    QString parserMessage;
    int line = 0;
    int column = 0;

    bool IsOk() const { return outcome == Ok; }
};

// Reads an info file into content (cleared first). A file that is not a
// regular file, or larger than MaxInfoFileBytes, is not read: CannotOpen,
// with the reason.
InfoReadStatus ReadInfoFile(const QString& path, InfoContent& content);
// An info file names each signal on a line: no capture comes near this.
constexpr qint64 MaxInfoFileBytes = qint64(256) * 1024 * 1024;
// The text of a NotXml status: "<what>\n<parser message> (line L, column C)".
QString NotXmlText(const QString& what, const InfoReadStatus& status);
// Reads a parsed info document into content (cleared first): checks the
// type, then takes the signals and the capture values. With a wrong type
// nothing is taken.
InfoReadStatus ReadInfoDocument(const QDomDocument& document, InfoContent& content);

// The fusion tool's form of an info file: Uuid, the signals with Name,
// Width and a Gap where the signal does not follow the one before (the
// difference to its bit offset, as unsigned 32-bit), and NrOfCaptures,
// SamplesPerCapture and TriggerPosition; two spaces of indentation, no XML
// declaration. The file is replaced only when written whole. False when it
// could not be written; why then receives the system's reason.
bool WriteInfoFile(const QString& path, const QList<SignalField>& signalFields, const CaptureFields& capture,
                   QString* why = nullptr);

// Record size of the fusion tool's files: whole 16-bit words up to the end
// position, 0 without signals (17 bits give 4 bytes).
quint64 RecordBytes(quint64 endPosition);
// Row size of the unit's files as the raw import reads them: the signals'
// widths and the padding, rounded up to whole 16-bit words.
quint64 PaddedRowBytes(quint64 widthSum, quint64 padding);

// The raw data file of an info file: its ".rawi" suffix replaced by
// ".rawd" (a ".rawi" elsewhere in the path, as in a folder "a.rawi", stays;
// a path without the suffix gets ".rawd" appended).
QString DataFileOfInfoFile(const QString& infoPath);

// The cross-trigger counter of a timing file's bytes; false when they are
// fewer than 8.
bool ParseTiming(const QByteArray& bytes, quint64& counter);

}  // namespace RawCaptureFiles

// Converts a value change dump (VCD, the text format of IEEE 1364) into a
// new signal database file. The header becomes a tree of scopes and
// variables, each variable one signal named by its scope path
// ("/top/sub/clk"; a variable outside every scope is "/clk"); the 1-bit
// bit selects of one name in one scope ("data [3]" ... "data [0]") are
// merged into one bus. VCD times become sample numbers unchanged, and the
// time scale becomes the database's time units per second (1 ns: 10^9).
//
// The text is read word by word, whatever white space parts the words
// (several changes on a line, "#10 1! 0\"", or one word a line, and runs of
// blanks of any length, which are passed over, never held), and comments
// may stand among the changes.
//
// Accepted values: scalars and binary vectors of the four states and of
// VHDL's nine: 1 and H read 1, 0 and L read 0, and x, z, U, W and - read 0;
// the import log then says how many signals held such values. Real and
// string values end the run with an error text. Of several values of one
// signal at one time only the last is kept; a bus made of bit selects keeps
// its other bits from one time step to the next. Each trigger of an event
// variable is a pulse of one sample.
//
// A file without $enddefinitions or without any variable is refused as not
// a dump; a variable declared wider than a signal may hold (65,536 bits),
// or a bit select beyond that, is refused with its name rather than cut.
// The memory the conversion may hold is bounded (MemoryLimit): the names
// and declarations, the value changes waiting to be encoded, and the
// encoding state of the signals. An identifier code takes the same few
// bytes however long it is (a long one is kept as a hash of its text).
// Few signals keep that state from batch to batch; the changes of many
// (more than an eighth of the bound could hold state for) go, a batch at a
// time, to the encoder's temporary file beside the new database and are
// encoded a group of signals at a time (VcdSdfEncoder), so that a dump of a
// million signals holds a few dozen bytes for each besides its name. A dump
// that would need more is refused with a message saying so.
//
// Run takes place on the caller's (worker) thread; Abort may come from any
// thread and ends the run at its next check, the new file then discarded.
// Progress and log signals are emitted on the running thread.
#pragma once

#include "common/ZarLog.h"

#include <QObject>
#include <QString>

#include <atomic>

class VcdReader : public QObject
{
    Q_OBJECT
public:
    // Bytes a conversion may hold by default.
    static constexpr qint64 DefaultMemoryLimit = qint64(1) << 30;

    explicit VcdReader(QObject* parent = nullptr);
    ~VcdReader() override;

    void SetFileNames(const QString& vcdFile, const QString& sdfFile);
    // Bytes the conversion may hold; 0 or less: DefaultMemoryLimit.
    void SetMemoryLimit(qint64 bytes);
    qint64 MemoryLimit() const { return memoryLimit; }

    // 0: converted, or aborted (IsAborted), and no file left on abort.
    // -1: the VCD file cannot be opened or read, the database cannot be
    // made, or the text is refused (ErrorText tells why, and for a syntax
    // error which line); no new file is then left behind.
    int Run();
    // From any thread; also before Run starts.
    void Abort();
    bool IsAborted() const { return aborted.load(); }
    QString ErrorText() const { return errorText; }
    // When the database could not be made: the system's reason of the
    // first failed write of it or of its temporary file ("File too
    // large"); empty when the system gave none.
    QString FailureReason() const { return failureReason; }

Q_SIGNALS:
    void ProgressValue(quint8 percent);
    void ProgressText(QString text);
    void ProgressBusy(bool busy);
    // The import log: what the user should know of a conversion that
    // succeeded (a time scale the database cannot hold exactly, values shown
    // as 0).
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    friend class VcdConversion;

    QString vcdFileName;
    QString sdfFileName;
    QString errorText;
    QString failureReason;
    qint64 memoryLimit = DefaultMemoryLimit;
    std::atomic<bool> aborted{false};
};

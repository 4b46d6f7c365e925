// Converts a value change dump (VCD, the text format of IEEE 1364) into a
// new signal database file. The header becomes a tree of scopes and
// variables, each variable one signal named by its scope path
// ("/top/sub/clk"; a variable outside every scope is "/clk"); the 1-bit
// bit selects of one name in one scope ("data [3]" ... "data [0]") are
// merged into one bus. VCD times become sample numbers unchanged.
//
// Accepted values: scalars (0, 1; x, z and anything else read as 0) and
// binary vectors ("b1x01 #": the digits 1 set their bits, all others read
// 0). Real and string values end the run with an error text. Of several
// values of one signal at one time only the last is kept; a bus made of bit
// selects keeps its other bits from one time step to the next.
//
// Run takes place on the caller's (worker) thread; Abort may come from any
// thread and ends the run at its next check, the new file then discarded.
// Progress signals are emitted on the running thread.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>

class VcdReader : public QObject
{
    Q_OBJECT
public:
    explicit VcdReader(QObject* parent = nullptr);
    ~VcdReader() override;

    void SetFileNames(const QString& vcdFile, const QString& sdfFile);

    // 0: converted, or aborted (IsAborted), and no file left on abort.
    // -1: the VCD file cannot be opened or read, the database cannot be
    // made, or the text is refused (ErrorText tells which line); no new file
    // is then left behind.
    int Run();
    // From any thread; also before Run starts.
    void Abort();
    bool IsAborted() const { return aborted.load(); }
    QString ErrorText() const { return errorText; }

Q_SIGNALS:
    void ProgressValue(quint8 percent);
    void ProgressText(QString text);
    void ProgressBusy(bool busy);

private:
    friend class VcdConversion;

    QString vcdFileName;
    QString sdfFileName;
    QString errorText;
    std::atomic<bool> aborted{false};
};

// Brings the wave configuration back when a database is opened: reads the
// .cfg file, reconciles it with the database's signals, replays the
// derived-signal actions the database lacks, and writes the result back
// when anything changed. A non-zero result tells the display to build a
// fresh configuration from the database instead.
#pragma once

#include "WavesCfg.h"

#include <QObject>
#include <QString>

#include <atomic>

class SdfFile;
class SdfIntf;

class WavesCfgRead : public QObject
{
    Q_OBJECT
public:
    // Busy-dialog requests of the configuration (and its actions) are
    // passed on through this object's signal.
    WavesCfgRead(SdfIntf* sdf, const SdfFile* file, WavesCfg* root, QObject* parent = nullptr);

    // 0, or the first non-zero result of a step. progress receives the
    // progress of the read and of the replayed actions. With check, the
    // file is checked against the database's signals as it is read (and set
    // aside when it does not fit); stop is asked now and then whether to
    // give up. With read, the first read takes the rows of that read (begun
    // while the database opened).
    int Read(std::atomic<quint8>* progress = nullptr, bool check = false, const CfgReadStop& stop = CfgReadStop(),
             WavesCfg::FileRead* read = nullptr);
    // What became of the file at the first read.
    const CfgFileFate& Fate() const { return fate; }

Q_SIGNALS:
    void ShowProgressBusDialog(QString text, bool show);

private:
    SdfIntf* sdf;
    const SdfFile* file;
    WavesCfg* root;
    CfgFileFate fate;
};

// Import of raw unit data: the information file run.rawi names the capture
// whose samples lie in run.rawd beside it; the raw sample encoder
// (sdf/EncodeRawSamples.h) writes run.sdf.tmp on a worker thread, which then
// replaces run.sdf. An existing run.sdf is replaced without a question.
#pragma once

#include "ImportBase.h"

#include "debugging/CaptureConfigDrune.h"

class EncodeRawSamples;
class ZarCmd;

class ImportDruneRawData : public ImportBase
{
    Q_OBJECT
public:
    using ImportBase::ImportBase;

    qint32 Import(const QString& fileName, QString* sdfName, QString* errorText) override;
    void Cancel() override;
    // "Syntax Error" for an information file that does not read; the
    // conversion's refusals (rows or a raw sample file of a size it
    // cannot take, files it cannot open or write) are no syntax errors:
    // "Import Error".
    QString ErrorTitle(qint32 code) const override;

    // The database name of an information file: its final ".rawi" becomes
    // ".sdf".
    static QString SdfNameOf(const QString& rawiFile);
    // Reads the information file into config (samples file = the database
    // name). 0, or the code of the first error with its text.
    static qint32 Prepare(const QString& rawiFile, CaptureConfigDrune& config, QString* errorText);

public Q_SLOTS:
    // The encoder's report of its end: consumed here.
    void QueueCmd(ZarCmd* cmd);

private:
    qint32 Rename(const QString& sdfName);

    EncodeRawSamples* encoder = nullptr;  // while an encoding runs
    bool cancelled = false;
};

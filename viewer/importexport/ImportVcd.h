// Import of a value change dump: run.vcd becomes run.sdf beside it (or the
// file the user picks in the overwrite box), converted by VcdReader on a
// worker thread.
#pragma once

#include "ImportBase.h"

class VcdReader;

class ImportVcd : public ImportBase
{
    Q_OBJECT
public:
    using ImportBase::ImportBase;

    qint32 Import(const QString& fileName, QString* sdfName, QString* errorText) override;
    void Cancel() override;

    // The database name of a dump: its final ".vcd" becomes ".sdf".
    static QString SdfNameOf(const QString& vcdFile);

private:
    // The box that says the earlier database sdf could not be replaced.
    void TellNotReplaced(const QString& sdf, const QString& why);

    VcdReader* reader = nullptr;  // while a conversion runs
    bool cancelled = false;
};

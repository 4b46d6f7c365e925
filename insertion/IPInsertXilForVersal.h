// The netlist insertion step for Versal devices. The user's design holds the
// IP wrapper already (the RTL wrapper flow) with a dummy core in it; the step
// fills the template insert_ip_core_x.tcl of the HDL archive, writes it as
// insert_ip_core.tcl into the output folder beside the exported core netlist
// and has Vivado source it: the dummy core is replaced by the core netlist,
// the core is joined to the wrapper's transceiver block, the probes and
// capture clocks are connected, open inputs are tied to ground and the
// core's constraints are read (progress item 21). The configuration check
// is the one of the other families.
//
// Names go into brace-quoted Tcl lists: the step refuses the same unsafe
// names as IPInsertXil before the script is written.
#pragma once

#include "IPInsertXil.h"

#include <QByteArray>

class IPInsertXilForVersal : public IPInsertXil
{
public:
    explicit IPInsertXilForVersal(QObject* parent = nullptr);

    // The netlist path is not used: the core netlist is always
    // "<instance>_core_wrapper.edf" in the output folder.
    quint32 Insert(const QString& netlistPath) override;
    // A cancel does not reach this step; the run stops before the next.
    void Cancel(bool) override {}

    // Reads "<work folder>/src/insert_ip_core_x.tcl" whole and removes it;
    // 0 or 0x80030487.
    quint32 ReadTemplate(QByteArray* text);
    // Replaces the seven placeholders; always 0.
    quint32 FillTemplate(QByteArray* text) const;
    // "<output folder>/insert_ip_core.tcl"; 0 or 0x80030488.
    quint32 WriteScript(const QByteArray& text);
    QString ScriptPath() const;

    // The part after the last "/" (the whole text without one).
    static QString ProbePinLeaf(const QString& pinPath);
};

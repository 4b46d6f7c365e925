// The pieces of the Versal RTL wrapper that follow from the project alone:
// the Verilog port and connection lists of the wrapper's user ports, the
// transceiver channel mapping, the divider of the initialisation clock,
// the marker blocks of the wrapper templates and the values of the block
// design and project scripts. The wrapper generation worker (insertion/)
// fills the templates of the HDL archive with them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>

class CfgDB;
class CfgDBCaptureUnits;
class CfgDBCoreInsertion;

// The Verilog lists of the wrapper's capture-unit and cross-trigger ports.
// Every line starts with three blanks.
class VerilogPortLists
{
public:
    // Binds the project's core-insertion and capture-unit sections (not
    // owned); null unbinds.
    void SetConfiguration(CfgDB* root);

    // Direction 0 input, 1 output; the name starts in column 52, a range
    // "[w-1:0]" ends just before it.
    static QString WritePortDeclaration(int direction, int width, const QString& name);
    static QString WriteScalarPortDeclaration(int direction, const QString& name);
    static QString WritePortConnection(const QString& name);

    // Per unit: clock, per group trigger and data-only bus, EventEn
    // (standard IP only), EventIn, EventOut. A bus of width 0 has no bits
    // and is left out of both lists. No final line feed; the last line
    // keeps its comma.
    QString WritePortListCaptureUnits() const;
    QString WritePortConnectionsCaptureUnits() const;
    // Empty unless cross-triggering is on with the time reference entering
    // through the ports; the final line feed stays.
    QString WritePortListCrossTrigger() const;
    QString WritePortConnectionsCrossTrigger() const;

private:
    bool ExternalCrossTrigger() const;
    QString GroupPrefix(int group) const;

    CfgDBCoreInsertion* coreInsertion = nullptr;  // not owned
    CfgDBCaptureUnits* captureUnits = nullptr;    // not owned
};

namespace WrapperFiles {

using Values = QList<QPair<QByteArray, QString>>;

// Replaces every occurrence of each token, in order, by its value in
// Latin-1.
void Fill(QByteArray& text, const Values& values);

// Whether a name can stand as it is in a generated script or constraints
// file. An instance name must be letters, digits and underscores (it also
// names ports and cells made from it); a design object name (net, clock,
// package pin) must hold no brace, backslash, double quote, blank or line
// break, so that bus bits such as data[3] pass.
bool IsPlainInstanceName(const QString& name);
bool IsSafeDesignName(const QString& name);

// The divider of the transceiver wrapper's initialisation clock for a
// reference clock (Hz) and line rate (bit/s): the smallest ratio whose
// clock stays below the slower user clock. The 3-bit divider holds at most
// 8: a larger ratio is halved (rounded up) with the reference clock's own
// divider 2; ok is false when even that exceeds 8.
struct InitClockDivider
{
    int ratio = 1;
    int refClockRatio = 1;
    bool ok = true;
};
InitClockDivider InitClockDividerFor(double refClockHz, quint64 lineRate);

// "gttxp_out(j) <= GT_Serial_gtx_p(p);" and its N twin for the j-th
// enabled upstream transceiver p (VHDL), or the "assign" form (Verilog).
QString TxChannelMapping(const std::array<bool, 4>& upstream, bool vhdl);
// The receive pair on every enabled downstream lane.
QString RxChannelMapping(const std::array<bool, 4>& lanes, bool vhdl);
// "{ 0 2 }" for transceivers 0 and 2.
QString UsedChannels(const std::array<bool, 4>& upstream);
// The first enabled lane; 0 when none.
int FirstLane(const std::array<bool, 4>& lanes);
// The place of the first enabled lane among the enabled transceivers; 0
// when it is none of them.
int RxChannelPosition(const std::array<bool, 4>& upstream, const std::array<bool, 4>& lanes);
// The insertion loss at Nyquist of the block design: 20 for DFE (2, or
// automatic above 6.6 Gb/s), else 4.
int InsertionLoss(quint32 equalization, quint64 lineRate);
// "\"netlist\"", "\"rtl\"", or "\"\"".
QString ModeText(int flow);

// Keeps the blocks between the lines holding a kept marker (the marker
// lines go) and drops those of a dropped marker with their marker lines;
// the lines are joined again, each followed by "\n".
QByteArray ResolveMarkers(const QByteArray& text, const QStringList& keep, const QStringList& drop);
// The template's path with every "_x." replaced by ".".
QString OutputPath(const QString& templatePath);

}  // namespace WrapperFiles

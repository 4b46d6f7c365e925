// The decisions of the link configuration page, apart from its widgets:
// which banks may feed the reference clock, how the script texts of lanes
// and clock inputs read, which line rate a refresh keeps, what the
// downstream division becomes, and what the design check reports. The page
// only shows and stores what these give.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class Fpga;
class FpgaFamily;
class FpgaFamilyList;

using LaneFlags = std::array<bool, 4>;

// A line for the page's log: the text, its ZarLog message type, and whether
// a message box shows it as well.
struct LinkLogLine
{
    QString text;
    quint32 type = 0;
    bool msgBox = false;

    bool operator==(const LinkLogLine& other) const
    {
        return text == other.text && type == other.type && msgBox == other.msgBox;
    }
};

// --- Device ---

// A part found by a name prefix: the first family, in database order, with a
// part whose name begins with the text (letter case ignored; the empty text
// matches every part), and that family's first such part. Both null when
// none.
struct PartMatch
{
    FpgaFamily* family = nullptr;
    Fpga* part = nullptr;
};
PartMatch FindPartByPrefix(const FpgaFamilyList& families, const QString& text);

// --- Reference clock banks ---

// How far, in bank numbers, a reference clock may travel to the upstream
// bank: 2 banks for UltraScale and UltraScale+ families, 1 for the others.
int RefClockBankReach(const QString& family);

// The banks that may feed the upstream bank's reference clock, sorted as
// text: the bank itself, and each bank whose number is the bank's number
// -1..-reach or +1..+reach, when it stands at that distance in the sorted
// bank list and (when the type list is not empty) has the bank's I/O type
// at that position of the type list. Neighbours are counted by position,
// so a missing bank hides the ones beyond it.
QStringList RefClockBankCandidates(const QString& bank, const QString& bankIoType, const QStringList& bankNames,
                                   const QStringList& bankIoTypes, int reach);

// --- Lanes ---

// One "0" or "1" per lane, lane 0 last: lanes 0 and 1 give "0011".
QString LaneFlagsText(const LaneFlags& flags);

// What a script's lane text asks of each upstream lane: the character at
// position length - 1 - lane: "1" enables (1), anything else disables (0);
// a lane before the start of the text keeps its state (-1).
std::array<int, 4> UpstreamLaneRequest(const QString& text);

// The downstream lane a script's lane text selects: the first lane whose
// character (length - 1 - lane) is "1". DownstreamLaneUnchanged when the
// four positions hold no "1"; DownstreamLaneRefused when a position before
// the start of the text comes first.
enum { DownstreamLaneUnchanged = -1, DownstreamLaneRefused = -2 };
int DownstreamLaneRequest(const QString& text);

// The first lane enabled downstream but not upstream; -1 when none.
int DownstreamLaneWithoutUpstream(const LaneFlags& downstream, const LaneFlags& upstream);
// The text of the box that tells the user so; notice adds that the lane is
// now cleared.
QString DownstreamLaneErrorText(bool notice);
extern const QString DownstreamLaneErrorTitle;

// The item that shows the longest prefix of the typed text: the first item
// that begins with the whole text, else with the text less its last
// character, and so on (letter case counts); -1 when none does.
int PinPrefixMatch(const QStringList& items, const QString& text);

// The level-shifter warning: one of the two I/O standards is below
// LVCMOS25 (indexes 0 to 2).
bool IoVoltageWarningShown(qint32 sclType, qint32 sdaType);

// --- Reference clock input ---

// "01" when input P0 is selected, "10" for P1: the first character is P1.
QString RefClockInputText(quint32 input);
// The input a script's text selects: the last character (P0), then the one
// before it (P1), the first "1" wins; -1 when neither is "1".
int RefClockInputRequest(const QString& text);

// --- Line rates ---

// A listed line rate (Gb/s text) in bit/s, read exactly: "28.08" gives
// 28080000000.
quint64 LineRateOfText(const QString& gbps);

// What a refresh of the line rate list does with the stored rate.
struct LineRateChoice
{
    int index = -1;         // item to show; -1 for an empty list
    quint64 lineRate = 0;   // the rate to store (bit/s)
    LinkLogLine message;    // empty text when nothing is told
};
// The stored rate stays when a listed rate equals it; otherwise the first
// (highest) listed rate replaces it, with a warning unless none was chosen
// yet (0); an empty list stores 0, with an error unless none was chosen.
LineRateChoice ChooseLineRate(const QStringList& offered, quint64 stored, double refClockHz);

// The line rate division: the preferred one, or the largest offered
// divider when that is smaller. Empty when there is no divider (the list is
// empty), so that the division stays as it is.
QString DownstreamDivisionText(const QStringList& dividers, quint32 preferred);
// The downstream line rate text: the line rate divided by the division, in
// Gb/s; "-" for a division of 0.
QString DownstreamLineRateText(quint64 lineRate, quint32 division);

// --- PLL type ---

// "Automatic", then the family's first and second PLL: "RPLL" and "LCPLL"
// on Versal, "CPLL" and "QPLL" elsewhere.
QStringList PllTypeItems(const QString& family);
// The transceivers have only the quad PLLs: Artix-7, and Zynq-7000 with GTP
// transceivers. The choice is then fixed to automatic.
bool PllTypeFixed(const QString& family, const QString& mgtType);
// A change of family fixes the choice for Artix-7 and Zynq-7000 families.
bool PllTypeFixedByFamily(const QString& family);

// --- The reference clock in the user's design ---

// Tells that the pin already carries a port of the design; nothing for an
// empty port or "-".
QList<LinkLogLine> RefClockPortReport(const QString& pin, const QString& port);
// Compares the design's clock period (ns, Vivado's text) with the
// reference clock (Hz): an Info line with both, and an error with a box
// when they are more than 1 ps apart. Nothing when the period is not a
// number or the frequency is not positive: there is nothing to compare.
QList<LinkLogLine> RefClockPeriodReport(const QString& periodText, double refClockHz);

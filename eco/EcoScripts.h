// The Tcl that the ECO flow runs in Vivado: the probe-source query, the
// three resource scripts (":/eco_scripts/GetEcoIdNets.tcl", "SetEcoId.tcl",
// "ReconnectProbes.tcl") with their placeholders and result lines, and the
// generated script that clears MARK_DEBUG and DONT_TOUCH from nets.
//
// Names go into the scripts as they are: before any script is written, an
// IP instance name that is not letters, digits and underscores and a net
// name holding a brace, backslash, double quote, blank or line break are
// refused, so that no name can end a Tcl word or run a command.
#pragma once

#include "EcoItems.h"
#include "EcoSourceProbes.h"

#include "common/ZarRes.h"

#include <QMap>
#include <QString>
#include <QStringList>

class CfgDB;
class VivadoIntf;

// Makes the library's resources (scripts, browser icons) reachable.
void EcoInitResources();

namespace EcoScripts {

// The result line "k1=v1,k2=v2": quotes removed, split at "," and "=",
// empty parts dropped; a key without value maps to "".
QMap<QString, QString> ParseResult(const QString& reply);
// The "<newId>" text: "i <const1> " or "i <const0> " for bits 0 to 15.
QString EcoIdNetDict(quint16 value);
// A resource script's text; empty when missing.
QString ResourceScript(const QString& name);
// Whether the IP instance name may go into a script; else an error entry
// (0x80010C15) naming it.
bool CheckIpInstanceName(const QString& name, ZarRes& res);
// Whether every net name may go into a script inside braces; else an error
// entry with the code and text given.
bool CheckNetNames(const QStringList& nets, quint32 code, const QString& text, ZarRes& res);

}  // namespace EcoScripts

// Clears MARK_DEBUG and DONT_TOUCH on the nets' segments; 0x80010418 when a
// segment keeps either.
ZarRes RemoveDebugAttributes(VivadoIntf* vivado, const QStringList& nets);
// The removal script for the nets.
QString RemoveDebugAttributesScript(const QStringList& nets);

class EcoIdRegisters
{
public:
    explicit EcoIdRegisters(VivadoIntf* vivado) : vivado(vivado) {}

    // Fails when the core has no ECO identification registers, unless the
    // debug switch IgnoreEcoCompatible is on in dbgCfgPath (the program
    // folder's DbgCfg.ini when empty).
    ZarRes CheckCompatibility(const QString& ipInstanceName, const QString& dbgCfgPath = QString());
    // Reads the register nets, clears their debug properties, writes newId.
    ZarRes UpdateId(const QString& ipInstanceName, quint16 newId);
    ZarRes ReadIdNets(const QString& ipInstanceName, QStringList& nets);
    ZarRes WriteId(const QString& ipInstanceName, quint16 newId);

    bool FoundEcoReg() const { return foundEcoReg; }
    bool FreshIpInsertion() const { return freshIpInsertion; }

private:
    VivadoIntf* vivado;
    bool foundEcoReg = false;
    bool freshIpInsertion = false;
};

class EcoProbeReconnection
{
public:
    EcoProbeReconnection(VivadoIntf* vivado, const EcoItemTree* tree) : vivado(vivado), tree(tree) {}

    // Rewires data group (cu, dg): oldProbes are the source-side probes to
    // disconnect, newProbes the tree's probes to connect. Sets conflict when
    // cells were unplaced; never clears it.
    ZarRes ReconnectDataGroup(const QString& ipInstanceName, int cu, int dg, const QList<EcoItemProbe*>& oldProbes,
                              const QList<EcoItemProbe*>& newProbes, bool& conflict);

    QStringList PinNamesOf(const QList<EcoItemProbe*>& probes) const;
    // Drops the positions where both the old and the new net are ground.
    static void DropGroundPairs(QStringList& oldNets, QStringList& pinNames, QStringList& newNets);
    static QString ReconnectScript(const QString& ipInstanceName, int cu, int dg, const QStringList& oldNets,
                                   const QStringList& pinNames, const QStringList& newNets);

private:
    ZarRes RunReconnectScript(const QString& ipInstanceName, int cu, int dg, QStringList oldNets,
                              QStringList pinNames, QStringList newNets, bool& conflict);

    VivadoIntf* vivado;
    const EcoItemTree* tree;
};

class EcoProbeSources
{
public:
    EcoProbeSources(const CfgDB* project, VivadoIntf* vivado, const EcoSourceProbes* source)
        : project(project), vivado(vivado), source(source)
    {
    }

    // One source net per bit position of source data group (cu, dg).
    ZarRes Query(int cu, int dg, QStringList& sources);

    static QString QueryScript(const QString& ipInstanceName, int cu, int dg, int nTrig, int nData);
    // The reply read into one name per position (0 to maxWidth - 1).
    static QStringList ParseSegments(const QString& reply, int maxWidth, const QStringList& expected);
    static void NameGroundedSources(QStringList& sources, int cu, int dg, int nTrig);

private:
    const CfgDB* project;
    VivadoIntf* vivado;
    const EcoSourceProbes* source;
};

// Rebuilds the source reference from the nets that really drive the core's
// probe pins in the design open in Vivado, data group by data group, and
// asks the page to reset each rebuilt group of the ECO result. Runs on a
// worker task: the reset records go out through queued EcoEvent signals.
#pragma once

#include "EcoOperation.h"

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QObject>
#include <QStringList>

class CfgDB;
class EcoItemTree;
class EcoProbeSources;
class EcoSourceProbes;
class VivadoIntf;

class EcoRefUpdateFromNetlist : public QObject
{
    Q_OBJECT
public:
    // The reference is rebuilt in place; its lists keep their sizes.
    EcoRefUpdateFromNetlist(const CfgDB* project, VivadoIntf* vivado, EcoSourceProbes* reference,
                            EcoItemTree* tree, QObject* parent = nullptr);
    ~EcoRefUpdateFromNetlist() override;

    // Stops at the first group whose query fails; the groups before it stay
    // rebuilt (and announced), *updated stays false.
    ZarRes UpdateFromNetlist(bool* updated = nullptr);
    // Replaces the entries of source group (cu, dg) with the given names, a
    // run of bits of one bus becoming one entry "base[last..first]".
    ZarRes UpdateDataGroup(int cu, int dg, QStringList sources);

Q_SIGNALS:
    void EcoEvent(EcoOperation operation);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    const CfgDB* project;
    VivadoIntf* vivado;
    EcoSourceProbes* reference;
    EcoItemTree* tree;
    EcoProbeSources* sources;
    bool updated = false;
};

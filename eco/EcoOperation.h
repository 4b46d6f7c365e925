// ECO edits as values: every change of the ECO result that the page, its
// design browser or the netlist update asks for is an EcoOperation record,
// applied by the engine to the item tree through one EcoOp object per type.
// Before a run the engine compares the tree with the source reference and
// lists the pending tasks: per data group, what to disconnect and connect.
#pragma once

#include "EcoDesignBrowser.h"
#include "EcoItems.h"
#include "EcoSourceProbes.h"

#include "common/ZarRes.h"

#include <QList>
#include <QMetaType>

enum EcoOperationType {
    EcoOpNone = 0,
    EcoOpTypeDisconnect = 1,
    EcoOpTypeConsolidate = 2,
    EcoOpTypeConnect = 3,
    EcoOpTypeConnectPendingNets = 4,
    EcoOpTypeResetAll = 5,
    EcoOpTypeResetDataGroup = 6,
};

class EcoOperation
{
public:
    // Registers the meta type "EcoOperation" (and "EcoSelectedNets") on the
    // first construction, so that records travel through queued signals.
    EcoOperation();

    int type = EcoOpNone;
    int captureUnit = -1;
    int dataGroup = -1;
    // Source of the reset operations; not owned.
    const EcoSourceCaptureUnits* sourceProbes = nullptr;
    int probeRow = -1;
    // Selected rows of Disconnect and Consolidate, ascending.
    QList<int> rows;
    EcoSelectedNets selectedNets;
};
Q_DECLARE_METATYPE(EcoOperation)

class EcoOp
{
public:
    virtual ~EcoOp() = default;
    // Acts only on an operation of its own type.
    virtual ZarRes Apply(EcoItemTree* tree, const EcoOperation& operation) = 0;

    // The object for an operation type; null for any other.
    static EcoOp* Create(int type);
};

class EcoOpDisconnect : public EcoOp
{
public:
    ZarRes Apply(EcoItemTree* tree, const EcoOperation& operation) override;
};

class EcoOpConsolidate : public EcoOp
{
public:
    ZarRes Apply(EcoItemTree* tree, const EcoOperation& operation) override;
};

class EcoOpConnect : public EcoOp
{
public:
    ZarRes Apply(EcoItemTree* tree, const EcoOperation& operation) override;
};

class EcoOpConnectPendingNets : public EcoOp
{
public:
    ZarRes Apply(EcoItemTree* tree, const EcoOperation& operation) override;
};

class EcoOpReset : public EcoOp
{
public:
    ZarRes Apply(EcoItemTree* tree, const EcoOperation& operation) override;
};

// A result data group made from a source data group: every entry Unchanged,
// offsets the running sums of the widths.
EcoItemDataGroup* BuildDataGroupFromSource(const EcoSourceDataGroup& source);

// What a run does to one data group: source-side probes to disconnect
// (owned) and tree probes to connect (not owned).
class EcoDataGroupTask
{
public:
    EcoDataGroupTask() = default;
    ~EcoDataGroupTask();
    EcoDataGroupTask(const EcoDataGroupTask&) = delete;
    EcoDataGroupTask& operator=(const EcoDataGroupTask&) = delete;

    bool IsPending() const { return !disconnect.isEmpty() || !connect.isEmpty(); }

    QList<EcoItemProbe*> disconnect;
    QList<EcoItemProbe*> connect;
};

class EcoPendingTasks
{
public:
    EcoPendingTasks() = default;
    ~EcoPendingTasks();
    EcoPendingTasks(const EcoPendingTasks&) = delete;
    EcoPendingTasks& operator=(const EcoPendingTasks&) = delete;

    int Count() const { return captureUnits.size(); }
    const QList<EcoDataGroupTask*>& CaptureUnit(int cu) const { return captureUnits.at(cu); }
    EcoDataGroupTask* Task(int cu, int dg) const;
    bool CaptureUnitHasWork(int cu) const;
    bool HasWork() const;

    // Compares the tree with the source reference; the tree must hold every
    // capture unit and data group of the reference.
    static ZarRes Build(const EcoSourceCaptureUnits& source, const EcoItemTree& tree, EcoPendingTasks& tasks);

private:
    QList<QList<EcoDataGroupTask*>> captureUnits;
};

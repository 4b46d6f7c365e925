// The export step ("Exporting files"): copies the results of a generation
// from the work folder into the user's output folder. The IP netlist gets
// its top cell named after the IP instance; beside it go the constraints,
// the pinout file, the auxiliary scripts and further netlists and, outside
// Versal, the declaration files and the instantiation templates written on
// the spot.
#pragma once

#include "IpInsertBase.h"

#include <QStringList>

#include <atomic>
#include <memory>

class CfgDB;
class CfgDBLinkSettings;
class CfgDBRunInsertion;
class IPMakeVerilogModuleXil;
class IPMakeVerilogTemplateXil;
class IPMakeVhdlComponentXil;
class IPMakeVhdlTemplateXil;

class IPExport : public IpInsertBase
{
    Q_OBJECT
public:
    explicit IPExport(QObject* parent = nullptr);
    ~IPExport() override;

    // Binds the project and hands it to the four writers.
    void SetConfiguration(CfgDB* root);
    // The source netlist: a cached netlist, or empty for the one just
    // generated in the work folder. 0 or a code (logged with a box).
    int Run(const QString& sourceNetlist);
    // From the GUI thread: no new operation starts once set.
    void SetCancel(bool flag) { cancelled = flag; }

    // Item 20 for Versal in the netlist flow, else 25.
    int Item() const;

public Q_SLOTS:
    virtual int ExportNetlist(QString sourceNetlist) = 0;

protected:
    // Names the top cell and its references after the instance; a line
    // naming zri_top_core stays as it is.
    QByteArray RenameTopCell(const QByteArray& line) const;
    bool Versal() const;
    // "<instance>_core_wrapper" for Versal, else the wrapper name.
    QString TopName() const;
    QString InstanceName() const;
    QString OutputFolder() const;
    bool RtlFlow() const;

    CfgDB* configuration = nullptr;          // not owned
    CfgDBLinkSettings* linkSettings = nullptr;  // not owned
    CfgDBRunInsertion* runInsertion = nullptr;  // not owned
    std::unique_ptr<IPMakeVhdlComponentXil> vhdlComponent;
    std::unique_ptr<IPMakeVerilogModuleXil> verilogModule;
    std::unique_ptr<IPMakeVhdlTemplateXil> vhdlTemplate;
    std::unique_ptr<IPMakeVerilogTemplateXil> verilogTemplate;
    std::atomic<bool> cancelled{false};
    const QStringList netlistKeywords{QStringLiteral("edif"), QStringLiteral("cell"), QStringLiteral("design"),
                                      QStringLiteral("cellref")};

private:
    // The pinout, the constraints and the auxiliary scripts.
    int ExportFiles();
};

class IPExportXil : public IPExport
{
    Q_OBJECT
public:
    explicit IPExportXil(QObject* parent = nullptr);

public Q_SLOTS:
    int ExportNetlist(QString sourceNetlist) override;

private:
    int CopyFurtherNetlists();
};

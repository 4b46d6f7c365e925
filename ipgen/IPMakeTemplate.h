// The instantiation templates written beside the debug IP (.vo for Verilog,
// .vho for VHDL): the pins a user adds to the top level, the nets, default
// assignments with comments where probes go, the core instance "u_core"
// and the links from the transceiver nets to the new pins. The port rules
// (IPMakePortRules) are shared with the declaration files of
// IPMakeDeclarations.h so that a template instantiates exactly the ports
// the declarations carry, and those are the ports of the generated core.
#pragma once

#include <QString>
#include <QStringList>

class CfgDB;
class CfgDBCaptureUnits;
class CfgDBCoreInsertion;
class CfgDBLinkSettings;
class CfgDBRunInsertion;
class QIODevice;
class QTextStream;

// What decides which nets and ports exist and how wide they are, read live
// from the project.
class IPMakePortRules
{
public:
    void Bind(CfgDB* root);

    CfgDB* Root() const { return root; }
    CfgDBCoreInsertion* CoreInsertion() const { return coreInsertion; }
    CfgDBLinkSettings* LinkSettings() const { return linkSettings; }
    CfgDBCaptureUnits* CaptureUnits() const { return captureUnits; }
    CfgDBRunInsertion* RunInsertion() const { return runInsertion; }

    QString Family() const;
    bool Versal() const;
    // Probes are left out of the Versal netlist flow only.
    bool ProbesShown() const;
    bool UltraScaleSyncOutputs() const;
    // The core has time-reference and cross-trigger ports when cross-
    // triggering is on and the time reference comes from outside the IP:
    // the same rule as the core's own ports.
    bool ExternalCrossTrigger() const;
    bool GatedClock() const;
    // The cross-trigger ports of a template: those of the core, except in
    // the Versal netlist flow, whose wrapper leaves them to the insertion
    // as it does the probes.
    bool TemplateCrossTrigger() const { return ProbesShown() && ExternalCrossTrigger(); }
    // The downstream link runs over transceivers (else the I2C pins).
    bool TransceiverDownstreamByLink() const;
    bool TransceiverDownstreamByConnector() const;
    bool EventFromMaster() const;

    int Units() const;
    int Groups(int unit) const;
    int TriggerWidth(int unit) const;
    int DataOnlyWidth(int unit) const;
    int Lanes() const;
    // "u<number>_<name>".
    QString CoreInstance() const;
    QString OutputFolder() const;

private:
    CfgDB* root = nullptr;
    CfgDBCoreInsertion* coreInsertion = nullptr;
    CfgDBLinkSettings* linkSettings = nullptr;
    CfgDBCaptureUnits* captureUnits = nullptr;
    CfgDBRunInsertion* runInsertion = nullptr;
};

class IPMakeTemplate
{
public:
    IPMakeTemplate() = default;
    IPMakeTemplate(const IPMakeTemplate&) = delete;
    IPMakeTemplate& operator=(const IPMakeTemplate&) = delete;
    virtual ~IPMakeTemplate() = default;

    // Writes "<output folder>/<name>.<extension>" (the name with "_wrapper"
    // for Versal); 0, or 0x80030425 when the file cannot be created.
    virtual quint32 WriteFile();
    virtual int Write(QIODevice* device) = 0;

    // Binds the project; the transceiver type is copied now, everything
    // else is read when the file is written.
    void SetConfiguration(CfgDB* root);
    void SetName(const QString& text) { name = text; }
    void SetExtension(const QString& text) { extension = text; }
    // The folder WriteFile writes into; empty (the default) for the
    // project's output folder.
    void SetOutputFolder(const QString& folder) { outputFolder = folder; }

    // Blanks appended up to the width; a longer text stays whole.
    static QString PadRight(const QString& text, int width);

protected:
    void SetIndent(int count) { indent = QString(count, QLatin1Char(' ')); }
    void WriteLines(const QStringList& lines, QTextStream& stream, bool withIndent);
    // The design unit: the name, with "_wrapper" for Versal.
    QString UnitName() const;
    bool TxSwingControl() const { return transceiverType != QLatin1String("GTM"); }
    static QString Dg(int group) { return QStringLiteral("dg%1_").arg(group); }

    QString name;
    QString extension;
    QString outputFolder;
    IPMakePortRules rules;
    QString transceiverType;
    QStringList packageLines;
    QStringList entityPortLines;
    QStringList declarationLines;
    QStringList assignmentLines;
    QStringList instanceLines;
    QStringList pinAssignmentLines;
    QString indent;
};

class IPMakeVerilogTemplate : public IPMakeTemplate
{
public:
    int Write(QIODevice* device) override;

protected:
    void MakeEntityPorts();
    void MakeDeclarations();
    void MakeAssignments();
    void MakeInstance();
    void MakePinAssignments();
};

class IPMakeVhdlTemplate : public IPMakeTemplate
{
public:
    int Write(QIODevice* device) override;

    // PadRight(port, 20) "=> signal," and the comment after a blank.
    static QString PortMapLine(const QString& port, const QString& signal, const QString& comment);
    static QString PortMapSameName(const QString& port) { return PortMapLine(port, port, QString()); }

protected:
    void MakePackageUse();
    void MakeEntityPorts();
    void MakeDeclarations();
    void MakeAssignments();
    void MakeInstance();
    void MakePinAssignments();
};

// The export naming: the wrapper name and the extension "vo".
class IPMakeVerilogTemplateXil : public IPMakeVerilogTemplate
{
public:
    quint32 WriteFile() override;
};

// The export naming: the wrapper name and the extension "vho".
class IPMakeVhdlTemplateXil : public IPMakeVhdlTemplate
{
public:
    quint32 WriteFile() override;
};

// The black-box declarations of the exported debug core: a VHDL package
// with its component ("<name>_pkg.vhd") and a Verilog module without a body
// ("<name>_module.v"), written into the IP output folder. Their ports follow
// the rules of IPMakePortRules, as the instantiation templates do.
#pragma once

#include "IPMakeTemplate.h"

#include <QString>
#include <QStringList>

class CfgDB;
class QTextStream;

// What the two declarations share: the project binding, the six section
// lists and the line writing.
class IPMakeDeclaration
{
public:
    IPMakeDeclaration() = default;
    IPMakeDeclaration(const IPMakeDeclaration&) = delete;
    IPMakeDeclaration& operator=(const IPMakeDeclaration&) = delete;
    virtual ~IPMakeDeclaration() = default;

    // 0, or 0x80030424 when the file cannot be created.
    virtual quint32 Generate() = 0;

    void SetConfig(CfgDB* root) { rules.Bind(root); }
    void SetName(const QString& text) { name = text; }
    void SetDifferential(bool flag) { differential = flag; }

protected:
    void WriteLines(const QStringList& lines, QTextStream& stream, bool withIndent) const;
    // Gives the export naming: the wrapper name, differential pins.
    void UseWrapperName();

    QString name;
    bool differential = true;
    IPMakePortRules rules;
    QStringList triggerAndData;
    QStringList refClockOutputs;
    QStringList txSwingControl;
    QStringList crossTrigger;
    QStringList downstreamI2c;
    QStringList upstream;
    QString indent;
};

class IPMakeVhdlComponent : public IPMakeDeclaration
{
public:
    quint32 Generate() override;

private:
    void MakeSections();
};

class IPMakeVerilogModule : public IPMakeDeclaration
{
public:
    quint32 Generate() override;

private:
    void MakePortList();
    void MakeDeclarations();
};

class IPMakeVhdlComponentXil : public IPMakeVhdlComponent
{
public:
    quint32 Generate() override;
};

class IPMakeVerilogModuleXil : public IPMakeVerilogModule
{
public:
    quint32 Generate() override;
};

// The HDL configuration step: unpacks the debug core's HDL archive (a zip
// compiled into the program) into the work folder's "src", drops the
// folders of the device families not in use, and fills the templates of
// the archive from the project: the core top level, the wrappers and their
// port lists, the configuration package, and the transceiver files.
//
// Templates carry "_x" before their extension; filling one reads it whole,
// deletes it, replaces every placeholder token ("<NrOfCu>") byte-wise and
// writes the result without the "_x". The port fragments align the text
// after a name in a fixed column (PadColumn).
//
// The RTL wrapper generation reuses the object: the archive extraction, the
// port fragments and the line-pruning functions.
#pragma once

#include "IpInsertBase.h"

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QStringList>

class CfgDB;
class CfgDBCaptureUnit;
class CfgDBCaptureUnits;
class CfgDBCoreInsertion;
class CfgDBDesignDebugging;
class CfgDBLinkSettings;
class CfgDBSystem;
class IPGenShell;
class IPGenUserDesign;

// Removes every line that contains the token (case-sensitive).
void RemoveMatchingLines(const QString& token, QStringList& lines);
// Removes every block from a line containing the token to the next line
// containing it, both included; a block never closed runs to the end.
void RemoveBetweenMarkers(const QString& token, QStringList& lines);

class IPGenVhdl : public IpInsertBase
{
    Q_OBJECT
public:
    // One planned rename inside the source folder.
    struct SrcDstFile
    {
        QString source;
        QString destination;
    };

    // The compiled-in archive.
    static QString ArchiveResourcePath();

    explicit IPGenVhdl(QObject* parent = nullptr);

    // Keeps the root and its system, core-insertion, capture-unit and
    // design-debugging sections (not owned).
    void SetConfiguration(CfgDB* configuration);

    // The debug switches file (the program folder's DbgCfg.ini unless set);
    // the error-generator switch is read again from it.
    void SetDebugSwitchesFile(const QString& path);

    const QString& SourceFolder() const { return sourceFolder; }
    const QString& ScriptsFolder() const { return scriptsFolder; }
    const QString& SeriesFolder() const { return seriesFolder; }
    bool ErrorGenerator() const { return errorGenerator; }

    // The text, padded with blanks to at least width characters, after
    // indent blanks.
    static QString PadColumn(const QString& text, int width, int indent);

    // Port fragments of the capture units (empty without units).
    QString CaptureUnitPorts(int indent) const;
    QString CaptureUnitPortMap(int indent) const;
    QString CaptureUnitAssignments(int indent) const;
    // I2C fragments (empty with the transceiver downstream link, except the
    // top level's map, which ties SCL to '0' and leaves SDA open then).
    QString I2cPorts(int indent) const;
    QString I2cPortMap(int indent) const;
    QString I2cPortMapTop(int indent) const;
    QString I2cAttributes(int indent) const;

    // Fills a template; 0, 0x80030418 or 0x80030419.
    int FillTopLevel(const QString& templatePath);
    int FillCoreWrapper(const QString& templatePath);
    int FillWrapper(const QString& templatePath);
    // The configuration package; 0, 0x8003040a or 0x8003040c.
    int FillConfigPackage();

    // Plans and performs the renames and deletions of the Versal templates
    // for the design flow; nothing for other families. 0 or 0x80030484.
    int SelectVersalTemplates();

    // Sub-fillers of the configuration package; none fails.
    int FillCuPresence(QByteArray& text) const;
    int FillCaptureUnitConstants(QByteArray& text) const;
    int FillTimestamp(QByteArray& text) const;
    int FillLostTrigger(QByteArray& text) const;
    int FillInputPipe(QByteArray& text) const;
    int FillCrossTriggerConstants(QByteArray& text) const;

    // The position of the first enabled downstream lane among the enabled
    // upstream transceivers: 0, or 0x80030417 when it is none of them (the
    // position is then the lane's own index).
    int RxLinkIndex(int* position) const;

    // The sixteen-slot list of a per-unit constant: slot 15 first, each
    // number right-aligned in four characters, commas between.
    static QString SixteenSlotList(const QList<qint64>& presentValues, qint64 absentDefault);

public Q_SLOTS:
    virtual int Configure(bool cached) = 0;
    // Unpacks the archive (or the debug switch ZipFileName's) into the
    // source folder; 0 or 0x80030408.
    virtual int ExtractArchive(QString archivePath);
    // Sees a filled wrapper before it is written; 0.
    virtual int WrapperHook(QByteArray& text);
    virtual int SecondHook(QByteArray& text);
    virtual QString CaptureUnitAttributes(int indent) = 0;
    virtual int FillLinkConstants(QByteArray& text);

protected:
    // The family text of the link settings.
    QString Family() const;
    QString InstanceName() const;
    // Cross-triggering whose time reference enters through the IP's ports.
    bool MultiIpCrossTriggering() const;
    bool I2cDownstream() const;
    // The group prefix "dg<j>_".
    static QString GroupPrefix(int group);

    // Reads a template of the source folder whole and deletes it; 0 or the
    // open code (logged).
    int ReadTemplate(const QString& path, QByteArray* text, int openCode);
    // Writes a file of the source folder; 0 or the write code (logged).
    int WriteOutput(const QString& path, const QByteArray& text, int writeCode);
    // Replaces every occurrence of the token by the value (Latin-1).
    static void Replace(QByteArray& text, const char* token, const QString& value);

    CfgDB* configuration = nullptr;                   // not owned
    CfgDBSystem* system = nullptr;                    // not owned
    CfgDBCoreInsertion* coreInsertion = nullptr;      // not owned
    CfgDBCaptureUnits* captureUnits = nullptr;        // not owned
    CfgDBDesignDebugging* designDebugging = nullptr;  // not owned
    QString sourceFolder;
    QString scriptsFolder;
    QString seriesFolder;
    bool errorGenerator = false;
    QString debugSwitchesFile;
    QList<QSharedPointer<SrcDstFile>> renames;
    QStringList deletions;
};

class IPGenVhdlXil : public IPGenVhdl
{
    Q_OBJECT
public:
    // The shell link is used only to read the Vivado version; it may be
    // null (the wrapper generation has none).
    explicit IPGenVhdlXil(IPGenShell* shell, QObject* parent = nullptr);

    // The source folder becomes "<work folder>/src", the scripts folder
    // "<work folder>/scripts". Log lines are not shortened by it.
    void SetWorkFolder(const QString& workFolder);
    // The user's design, asked whether the reference clock is shared (not
    // owned; null: not shared).
    void SetVivadoIntf(IPGenUserDesign* userDesign) { vivado = userDesign; }

    int Configure(bool cached) override;
    // Removes the family folders the part does not use; 0 or 0x80030409.
    int DeleteUnusedFamilyFolders();
    // Produces every file in order; the first failing code.
    int GenerateHdl();
    // Removes files of older archives from the source folder; always 0.
    int DeleteLegacySources();

    // "io_buffer_type" from Vivado 2017.1 on (and without a shell link),
    // else "buffer_type".
    QString BufferAttributeName();
    QString CaptureUnitAttributes(int indent) override;
    QString CrossTriggerPorts(int indent) const;
    QString CrossTriggerPortMap(int indent) const;
    QString CrossTriggerAssignments(int indent) const;
    QString CrossTriggerClockAttribute(int indent) const;

    int FillLinkConstants(QByteArray& text) override;

    // The transceiver HDL, from the link settings and the IP side's
    // transceiver model. The order is fixed: the GT package, the family
    // package (which leaves the model on the PLL it chose), the channel
    // file (which reads that PLL).
    int FillTransceiverPackages();
    int FillGtPackage();
    int FillGtpFamilyPackage();
    int FillGtxFamilyPackage();
    int FillGthFamilyPackage();
    // The 7-series channel file of the type, pruned by rate and PLL; 0
    // without one.
    int FillGtRxTx();
    // UltraScale, UltraScale+ and Versal: the transceiver wrapper's port
    // names and pruned sections; 0 for other families.
    int FillGtWrapper(const QString& templatePath);
    // Versal: the user-clock periods.
    int FillGtUsrClkConstraints(const QString& templatePath);

    // The QPLL configuration word of the 7-series GTX for the VCO (Hz): 0,
    // or 0x8003043e with the message's first lines when the quad PLL's VCO
    // is outside both ranges.
    static int GtxQpllConfig(bool quadPll, quint64 vco, QString* word, QString* message);
    // The free-running clock's divider c and factor d.
    void ClockDividerRatio(int* c, int* d) const;
    // The reference clock input as seen from the link's bank, quoted
    // ("\"001\"").
    QString RefClkSelCode() const;
    // The four TX swing codes of width bits, quoted: the enabled
    // transceivers first, then the defaults of the others.
    QStringList TxDiffCtrlCodes(int width) const;

private:
    // A 7-series family package: the divider setting and the chosen PLL's
    // attributes of the IP side.
    int FillFamilyPackage(const QString& type);

    IPGenShell* shell;                  // not owned, may be null
    IPGenUserDesign* vivado = nullptr;  // not owned
};

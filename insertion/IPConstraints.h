// The pin-out constraints of the debug IP: the package pins of the
// transceiver ports (upstream outputs, downstream input, reference clock)
// and of the I2C pins, with the I2C I/O standards and the reference clock's
// period, written as an XDC file. IPConstraintsXil supplies the Xilinx
// lines.
//
// The step of the insertion run (progress item 23, every family but
// Versal) writes the file and, in the netlist flow, reads it and the core
// wrapper's own timing constraints into the design open in Vivado. The RTL
// wrapper generation uses the file writer alone (open, transceiver
// sections, close).
#pragma once

#include "ipgen/IpInsertBase.h"

#include <QList>
#include <QString>

#include <memory>

class CfgDB;
class CfgDBCaptureUnits;
class CfgDBLinkSettings;
class CfgDBRunInsertion;
class FpgaPinMgt;
class QFile;
class QTextStream;
class VivadoIntf;

class IPConstraints : public IpInsertBase
{
    Q_OBJECT
public:
    explicit IPConstraints(QObject* parent = nullptr);
    ~IPConstraints() override;

    // Keeps the project and its sections (not owned).
    void SetConfiguration(CfgDB* root);
    // The linked Vivado (not owned); its log lines go out through Log.
    void SetVivado(VivadoIntf* intf);
    void SetToolVersion(const QString& version) { toolVersion = version; }

    // Progress item 23: writes the constraints and, in the netlist flow,
    // reads them into Vivado; 0 or the failure's code (reported).
    virtual quint32 Run();
    // The names that go into the file and the commands (the core instance
    // name and the I2C pins) are safe to write: 0, or 0x80030505 with the
    // offending name logged, before anything is written.
    quint32 CheckNames();
    // The whole file and, in the netlist flow, its reading: 0, 0x80030505
    // or 0x80030506.
    quint32 WriteConstraints();
    // read_xdc of the pin-out file; on failure Vivado's reply in *error.
    quint32 ReadPinout(QString* error);
    // The core's own timing constraints; 0 where there is nothing to read.
    virtual quint32 ReadWrapperConstraints() = 0;
    // The folder of the pin-out file; the work folder when not set.
    void SetOutputFolder(const QString& folder) { outputFolder = folder; }
    QString PinoutPath() const { return pinoutPath; }

    // Creates "<folder>/<wrapper name>_pinout.xdc", replacing an old file;
    // 0, or 0x80030505 (logged as an error with a box).
    quint32 OpenFile();
    // Flushes the stream and closes the file.
    void CloseFile();
    // Deletes the stream and the file object (closing the file).
    void ReleaseFile();

    // The "# I2C bus" section, only with the I2C downstream link; 0.
    quint32 WriteI2cConstraints();
    // The "# MGT data" section and, with withClock, the "# MGT clock"
    // section; 0.
    virtual quint32 WriteTransceiverConstraints(bool withClock);
    // The transceiver pins of a bank of the configured part, in database
    // order; empty when the part is unknown.
    QList<FpgaPinMgt*> BankMgtPins(const QString& bank) const;

protected:
    virtual QString PackagePinLine(const QString& pin, const QString& port) const = 0;
    virtual QString IoStandardLine(const QString& port, const QString& standard) const = 0;
    virtual void ClockLine(QTextStream& stream, const QString& port, const QString& period);
    virtual void ExtraPinLines(QTextStream& stream, const QString& port);

    CfgDB* configuration = nullptr;            // not owned
    CfgDBCaptureUnits* captureUnits = nullptr; // not owned
    CfgDBLinkSettings* linkSettings = nullptr; // not owned
    CfgDBRunInsertion* runInsertion = nullptr; // not owned
    VivadoIntf* vivado = nullptr;              // not owned
    QString toolVersion;
    QString outputFolder;
    QString pinoutPath;
    std::unique_ptr<QFile> file;
    std::unique_ptr<QTextStream> stream;
};

class IPConstraintsXil : public IPConstraints
{
public:
    explicit IPConstraintsXil(QObject* parent = nullptr);

    // Asks whether the reference clock pin is shared with the user design
    // (then no clock section is written), then runs the step.
    quint32 Run() override;
    // The clock section only when the reference clock is not shared (taken
    // as not shared until Run asks).
    quint32 WriteTransceiverConstraints(bool withClock) override;
    // read_xdc of the wrapper's XDC, scoped to the core cell.
    quint32 ReadWrapperXdc(QString* error);
    // Netlist flow: ReadWrapperXdc, a failure giving 0x8003050a.
    quint32 ReadWrapperConstraints() override;

protected:
    QString PackagePinLine(const QString& pin, const QString& port) const override;
    QString IoStandardLine(const QString& port, const QString& standard) const override;
    // create_clock of "refclk" on the reference clock's P port.
    void ClockLine(QTextStream& stream, const QString& port, const QString& period) override;

private:
    bool refClockShared = false;
};

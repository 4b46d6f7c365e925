// The pin-out constraints of the debug IP: the package pins of the
// transceiver ports (upstream outputs, downstream input, reference clock)
// and of the I2C pins, with the I2C I/O standards and the reference clock's
// period, written as an XDC file. IPConstraintsXil supplies the Xilinx
// lines.
//
// Minimal: the file writer that the RTL wrapper generation needs (open,
// the I2C and transceiver sections, close). The step of the insertion run
// (progress item 23) with the reading of the file into the user's design
// and the reference-clock sharing analysis comes with the insertion flow.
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

class IPConstraints : public IpInsertBase
{
    Q_OBJECT
public:
    explicit IPConstraints(QObject* parent = nullptr);
    ~IPConstraints() override;

    // Keeps the project and its sections (not owned).
    void SetConfiguration(CfgDB* root);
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
    QString outputFolder;
    QString pinoutPath;
    std::unique_ptr<QFile> file;
    std::unique_ptr<QTextStream> stream;
};

class IPConstraintsXil : public IPConstraints
{
public:
    explicit IPConstraintsXil(QObject* parent = nullptr);

    // The reference clock is taken as not shared.
    quint32 WriteTransceiverConstraints(bool withClock) override;

protected:
    QString PackagePinLine(const QString& pin, const QString& port) const override;
    QString IoStandardLine(const QString& port, const QString& standard) const override;
    // create_clock of "refclk" on the reference clock's P port.
    void ClockLine(QTextStream& stream, const QString& port, const QString& period) override;

private:
    bool refClockShared = false;
};

// The RTL wrapper of the debug IP for Versal devices: the top wrapper, the
// transceiver wrapper and (netlist flow) the core stand-in in VHDL and
// Verilog, the block design script of the transceiver link, the project
// and non-project scripts, the pinout file and the instantiation templates
// of the wrapper, written into the project's output folder in six steps
// after the configuration checks.
//
// Two callers: the Generate Wrapper page moves a worker to a thread of its
// own and starts Run through a queued signal; the insertion run calls Run
// directly, quiet, on its own thread as the first step of a Versal RTL
// run. The worker touches no widget; its signals reach the caller's
// progress list and log by queued connections. One run per worker.
#pragma once

#include "IPInsert.h"

#include "ipgen/WrapperFiles.h"
#include "ipgen/WrapperProgress.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <memory>

class CfgDB;
class CfgDBRunInsertion;
class IPGenVhdlXil;
class QTemporaryDir;

// The configuration check that opens a wrapper run: instance name and
// output folder (with their own boxes), then the link, reference clock,
// user clock and data group checks of the insertion.
class WrapperChecks : public IPInsert
{
    Q_OBJECT
public:
    explicit WrapperChecks(QObject* parent = nullptr);

    void SetConfiguration(CfgDB* cfg) override;
    // 0 or the code of the first failing check; the user clocks are checked
    // only with checkUserClock.
    quint32 Check(bool checkUserClock);

    quint32 CheckInstanceName();
    // The folder is taken against the process's current folder (the
    // project's folder once a project is open); a missing one is made
    // after Yes.
    quint32 CheckOutputFolder();

    quint32 Insert(const QString& netlistPath) override;
    void Cancel(bool cancel) override;

private:
    CfgDBRunInsertion* wrapperRunInsertion = nullptr;  // not owned
};

class GenerateWrapperWorker : public QObject
{
    Q_OBJECT
public:
    // One pending rename inside {work}/src, both paths "<series>/<file>".
    struct SrcDstFile
    {
        QString source;
        QString destination;
    };

    // The final message of a run that is not quiet.
    static inline const QString SucceededText = QStringLiteral("Successfully created the IP wrapper");
    static inline const QString FailedText = QStringLiteral("Failed to create the IP wrapper");

    // Creates the working folder; quiet leaves out the final message.
    GenerateWrapperWorker(CfgDB* configuration, bool quiet, QObject* parent = nullptr);
    // Removes the working folder with its content.
    ~GenerateWrapperWorker() override;

    QString WorkFolder() const;
    // The result of the last Run (0 before any).
    int Result() const { return lastResult; }
    QString SeriesFolder() const { return seriesFolder; }

    // The steps, each 0 or its code (Run calls them in order).
    int CheckConfiguration(bool checkUserClock);
    int ConfigureWrapper();
    int GeneratePinoutFile();
    int GenerateBlockDesignScript();
    int GenerateProjectScripts();
    int GenerateWrapperFiles();

    // Parts of ConfigureWrapper.
    int ExtractArchive();
    int PrepareTemplates();
    int FillTopWrappers();
    int FillGtWrappers();
    int FillCoreWrappers();
    int FillCoreDummies();
    int CopyToOutputFolder();
    int FillProjectScript(const QString& templateName);

    // The mapping of the used transceivers onto the serial pins: transmit
    // part, a line feed, receive part.
    QString TransceiverChannelMapping(bool vhdl) const;

Q_SIGNALS:
    void StartElapsedTimer(WrapperProgress::Step step);
    void StopElapsedTimer(WrapperProgress::Progress progress);
    void Done();
    void Log(QString text, quint32 type, bool msgBox = false);

public Q_SLOTS:
    // The six steps in order; 0 or the code of the step that failed (the
    // later steps do not run). Done is emitted at the end in every case.
    int Run(bool checkUserClock);

private:
    // Reads a template of {work} whole and deletes it; 0 or 0x8003040f.
    int ReadTemplate(const QString& path, QByteArray* text);
    // 0 or 0x80030414.
    int WriteWrapperFile(const QByteArray& text, const QString& path);
    // Logs the text with the code's "Message id" line as an error; returns
    // the code.
    int Fail(const QString& text, int code);
    void Connect(QObject* helper);
    // The output folder made absolute against the current folder.
    QString OutputFolder() const;
    QString Instance() const;
    QString SourcePath(const QString& name) const;
    // The placeholders of every wrapper HDL file.
    WrapperFiles::Values CommonValues() const;

    CfgDB* configuration;                        // not owned
    CfgDBRunInsertion* runInsertion = nullptr;   // not owned
    std::unique_ptr<QTemporaryDir> workFolder;
    // The HDL generator of step 2: the archive and the VHDL port fragments.
    std::unique_ptr<IPGenVhdlXil> vhdl;
    QString seriesFolder;
    bool quiet;
    int lastResult = 0;
    int initClockRatio = 1;
    int refClockRatio = 1;
    QList<QSharedPointer<SrcDstFile>> renames;
    QStringList deletions;
};

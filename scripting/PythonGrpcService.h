// The server of the scripting API. Each call becomes a short sequence of
// script commands for the command context tree, run one at a time on the
// GUI thread, and the commands' replies become the call's response, so a
// call does exactly what the matching Tcl commands do. It pulls in the
// generated gRPC code, so only .cpp files of this folder include it.
//
// Every handler answers the OK status: the outcome travels in the
// response's Success. One reply record serves all commands of a call; once
// a step has failed the record stays failed, and a later failing step
// replaces its code and message.
#pragma once

#include "PythonGrpcServiceBase.h"
#include "PythonMsgStream.h"

#include "Python.grpc.pb.h"

#include <QMutex>

class ScriptCmdExtension;
class ScriptCmdReply;

// The context paths the calls work in.
namespace PythonApiPath {
constexpr char Root[] = "";
constexpr char Project[] = "project";
constexpr char Drune[] = "drune";
constexpr char Session[] = "drune.session";
constexpr char Ip[] = "drune.session.ip";
constexpr char CaptureUnit[] = "design_debugging.capture_unit";
constexpr char CaptureControl[] = "design_debugging.capture_unit.capture_control";
constexpr char CaptureData[] = "design_debugging.capture_unit.capture_control.data";
constexpr char CaptureTrigger[] = "design_debugging.capture_unit.capture_control.trigger";
constexpr char CaptureStatus[] = "design_debugging.capture_unit.capture_control.status";
constexpr char DataGroup[] = "design_debugging.capture_unit.data_group";
constexpr char EditProbes[] = "design_debugging.capture_unit.data_group.edit_probes";
constexpr char TriggerOutput[] = "design_debugging.capture_unit.trigger.output";
constexpr char MultiCapture[] = "design_debugging.capture_control.multi_capture";
constexpr char ExportWaves[] = "design_debugging.capture_unit.wave_viewer.export_waves";
}  // namespace PythonApiPath

class PythonGrpcService : public PythonGrpcServiceBase, public pythonGrpc::PythonGrpc::Service
{
public:
    PythonGrpcService(ScriptCmdHandler* handler, QObject* parent = nullptr);
    ~PythonGrpcService() override;

    // The event stream's pump, for the main window's link state events.
    PythonMsgStream* MsgStreamPump() { return &msgStream; }

    // How long IpValid waits for the IP's identification to be read, and
    // how often it asks.
    static constexpr int IpValidWaitMs = 3000;
    static constexpr int IpValidPollMs = 50;

    grpc::Status Ping(grpc::ServerContext* context, const pythonGrpc::PingRequest* request, pythonGrpc::PingReply* response) override;
    grpc::Status ShowGui(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::Empty* response) override;
    grpc::Status HideGui(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::Empty* response) override;
    grpc::Status WaitGuiClosed(grpc::ServerContext* context, const pythonGrpc::WaitGuiClosedRequest* request, pythonGrpc::WaitGuiClosedReply* response) override;
    grpc::Status Close(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::Success* response) override;
    grpc::Status ProjectFileSend(grpc::ServerContext* context, grpc::ServerReader<pythonGrpc::ProjectFileSendRequest>* reader, pythonGrpc::ProjectFileSendReply* response) override;
    grpc::Status ProjectFile(grpc::ServerContext* context, const pythonGrpc::ProjectFileAction* request, pythonGrpc::Success* response) override;
    grpc::Status DruneConnection(grpc::ServerContext* context, const pythonGrpc::DruneConnectionRequest* request, pythonGrpc::Success* response) override;
    grpc::Status SessionConnection(grpc::ServerContext* context, const pythonGrpc::SessionConnectionRequest* request, pythonGrpc::Success* response) override;
    grpc::Status IpConnection(grpc::ServerContext* context, const pythonGrpc::IpConnectionRequest* request, pythonGrpc::Success* response) override;
    grpc::Status IpLinkUp(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::LinkUp* response) override;
    grpc::Status IpValid(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::IpValidReply* response) override;
    grpc::Status GetCaptureFolder(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::Name* response) override;
    grpc::Status GetCaptureRange(grpc::ServerContext* context, const pythonGrpc::GetCaptureRangeRequest* request, pythonGrpc::GetCaptureRangeReply* response) override;
    grpc::Status SelectCaptureUnit(grpc::ServerContext* context, const pythonGrpc::Name* request, pythonGrpc::Success* response) override;
    grpc::Status SelectedCaptureUnit(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::Name* response) override;
    grpc::Status SelectDataGroup(grpc::ServerContext* context, const pythonGrpc::Name* request, pythonGrpc::Success* response) override;
    grpc::Status SelectedDataGroup(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::Name* response) override;
    grpc::Status SelectEquation(grpc::ServerContext* context, const pythonGrpc::SelectEquationInfo* request, pythonGrpc::Success* response) override;
    grpc::Status SelectedEquation(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::SelectEquationInfo* response) override;
    grpc::Status AddTrigger(grpc::ServerContext* context, const pythonGrpc::Name* request, pythonGrpc::Success* response) override;
    grpc::Status RemoveTrigger(grpc::ServerContext* context, const pythonGrpc::Name* request, pythonGrpc::Success* response) override;
    grpc::Status RemoveAllTriggers(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::Success* response) override;
    grpc::Status SetTriggerSignalEnable(grpc::ServerContext* context, const pythonGrpc::TriggerSignalEnableRequest* request, pythonGrpc::Success* response) override;
    grpc::Status GetTriggerSignalEnable(grpc::ServerContext* context, const pythonGrpc::Name* request, pythonGrpc::TriggerSignalEnableReply* response) override;
    grpc::Status SetTriggerOperation(grpc::ServerContext* context, const pythonGrpc::TriggerOperationRequest* request, pythonGrpc::Success* response) override;
    grpc::Status GetTriggerOperation(grpc::ServerContext* context, const pythonGrpc::Name* request, pythonGrpc::TriggerOperationReply* response) override;
    grpc::Status SetTriggerRadix(grpc::ServerContext* context, const pythonGrpc::TriggerRadixRequest* request, pythonGrpc::Success* response) override;
    grpc::Status GetTriggerRadix(grpc::ServerContext* context, const pythonGrpc::Name* request, pythonGrpc::TriggerRadixReply* response) override;
    grpc::Status SetOutputEquation(grpc::ServerContext* context, const pythonGrpc::OutputEquation* request, pythonGrpc::Success* response) override;
    grpc::Status GetOutputEquation(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::OutputEquationReply* response) override;
    grpc::Status SetCrossTriggering(grpc::ServerContext* context, const pythonGrpc::CrossTriggeringRequest* request, pythonGrpc::Success* response) override;
    grpc::Status GetCrossTriggering(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::CrossTriggeringReply* response) override;
    grpc::Status MakeProbeBus(grpc::ServerContext* context, const pythonGrpc::MakeProbeBusRequest* request, pythonGrpc::Success* response) override;
    grpc::Status RenameProbe(grpc::ServerContext* context, const pythonGrpc::RenameProbeRequest* request, pythonGrpc::Success* response) override;
    grpc::Status RestoreProbe(grpc::ServerContext* context, const pythonGrpc::RestoreProbeRequest* request, pythonGrpc::Success* response) override;
    grpc::Status SplitProbeBus(grpc::ServerContext* context, const pythonGrpc::SplitProbeBusRequest* request, pythonGrpc::Success* response) override;
    grpc::Status RenameProbes(grpc::ServerContext* context, const pythonGrpc::RenameProbesRequest* request, pythonGrpc::Success* response) override;
    grpc::Status GetProbes(grpc::ServerContext* context, const pythonGrpc::GetProbesRequest* request, grpc::ServerWriter<pythonGrpc::GetProbesReply>* writer) override;
    grpc::Status SetNrOfCaptures(grpc::ServerContext* context, const pythonGrpc::Value* request, pythonGrpc::Empty* response) override;
    grpc::Status GetNrOfCaptures(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::Value* response) override;
    grpc::Status SetTransferMode(grpc::ServerContext* context, const pythonGrpc::TransferType* request, pythonGrpc::Success* response) override;
    grpc::Status GetTransferMode(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::TransferType* response) override;
    grpc::Status SetSamplesPerCapture(grpc::ServerContext* context, const pythonGrpc::ValueLong* request, pythonGrpc::SetSamplesPerCaptureReply* response) override;
    grpc::Status GetSamplesPerCapture(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::ValueLong* response) override;
    grpc::Status SetManualDataDownload(grpc::ServerContext* context, const pythonGrpc::Enable* request, pythonGrpc::Success* response) override;
    grpc::Status GetManualDataDownload(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::Enable* response) override;
    grpc::Status SetDisableWaveEncoding(grpc::ServerContext* context, const pythonGrpc::Enable* request, pythonGrpc::Success* response) override;
    grpc::Status GetDisableWaveEncoding(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::Enable* response) override;
    grpc::Status SetTriggerPosition(grpc::ServerContext* context, const pythonGrpc::ValueLong* request, pythonGrpc::Success* response) override;
    grpc::Status GetTriggerPosition(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::ValueLong* response) override;
    grpc::Status SetTriggerCounter(grpc::ServerContext* context, const pythonGrpc::SetTriggerCounterRequest* request, pythonGrpc::Success* response) override;
    grpc::Status GetTriggerCounter(grpc::ServerContext* context, const pythonGrpc::TriggerCounterRequest* request, pythonGrpc::TriggerCounterReply* response) override;
    grpc::Status GetCaptureState(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::CaptureState* response) override;
    grpc::Status GetStoredCaptures(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::ValueLong* response) override;
    grpc::Status GetStoredSamples(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::ValueLong* response) override;
    grpc::Status GetTransferProgress(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::Value* response) override;
    grpc::Status CaptureConfig(grpc::ServerContext* context, const pythonGrpc::CaptureConfigRequest* request, pythonGrpc::Success* response) override;
    grpc::Status CaptureStart(grpc::ServerContext* context, const pythonGrpc::CaptureStartRequest* request, pythonGrpc::Success* response) override;
    grpc::Status CaptureStop(grpc::ServerContext* context, const pythonGrpc::Name* request, pythonGrpc::Success* response) override;
    grpc::Status CaptureDownloadData(grpc::ServerContext* context, const pythonGrpc::Name* request, pythonGrpc::Success* response) override;
    grpc::Status CaptureStartMulti(grpc::ServerContext* context, const pythonGrpc::CaptureStartMultiRequest* request, pythonGrpc::Success* response) override;
    grpc::Status CaptureStopMulti(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::Success* response) override;
    grpc::Status SetExportWavesSamples(grpc::ServerContext* context, const pythonGrpc::WavesExportSamples* request, pythonGrpc::Success* response) override;
    grpc::Status GetExportWavesSamples(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::WavesExportSamples* response) override;
    grpc::Status SetExportWavesRange(grpc::ServerContext* context, const pythonGrpc::WavesExportRange* request, pythonGrpc::Success* response) override;
    grpc::Status GetExportWavesRange(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::WavesExportRange* response) override;
    grpc::Status SetExportWavesFormat(grpc::ServerContext* context, const pythonGrpc::WavesExportFormat* request, pythonGrpc::Success* response) override;
    grpc::Status GetExportWavesFormat(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::WavesExportFormat* response) override;
    grpc::Status SetExportWavesRadix(grpc::ServerContext* context, const pythonGrpc::WavesExportRadix* request, pythonGrpc::Success* response) override;
    grpc::Status GetExportWavesRadix(grpc::ServerContext* context, const pythonGrpc::Empty* request, pythonGrpc::WavesExportRadix* response) override;
    grpc::Status ExportWaves(grpc::ServerContext* context, const pythonGrpc::ExportWavesRequest* request, grpc::ServerWriter<pythonGrpc::ExportWavesReply>* writer) override;
    grpc::Status ExportRawWaves(grpc::ServerContext* context, const pythonGrpc::ExportRawWavesRequest* request, pythonGrpc::ExportRawWavesReply* response) override;
    grpc::Status GetDruneFile(grpc::ServerContext* context, const pythonGrpc::GetDruneFileRequest* request, grpc::ServerWriter<pythonGrpc::GetDruneFileReply>* writer) override;
    grpc::Status DeleteDruneFiles(grpc::ServerContext* context, const pythonGrpc::DeleteDruneFilesRequest* request, pythonGrpc::Success* response) override;
    grpc::Status GetDirInfo(grpc::ServerContext* context, const pythonGrpc::GetDirInfoRequest* request, pythonGrpc::GetDirInfoReply* response) override;
    grpc::Status MsgStream(grpc::ServerContext* context, grpc::ServerReaderWriter<pythonGrpc::MsgStreamReply, pythonGrpc::MsgStreamRequest>* stream) override;

private:
    struct SelectedEquations
    {
        bool trigger = false;
        bool qualification = false;
    };

    // One script command through the GUI thread, with an optional extension
    // for the context to hand data in or out.
    void Send(const QString& verb, const QString& path, const QString& args, ScriptCmdReply& reply,
              ScriptCmdExtension* extension = nullptr);
    // Makes the path the stored context of the root, unless the reply
    // already failed; later commands name only a property or command.
    void SetContext(const QString& path, ScriptCmdReply& reply);
    void Set(const QString& name, const QString& value, ScriptCmdReply& reply);
    void Get(const QString& name, ScriptCmdReply& reply);
    void Exec(const QString& name, const QString& args, ScriptCmdReply& reply,
              ScriptCmdExtension* extension = nullptr);

    // The whole of a call that sets one property, runs one command or
    // reads one property in one context.
    void SetOne(const QString& path, const QString& name, const QString& value, pythonGrpc::Success* response);
    void ExecOne(const QString& path, const QString& name, const QString& args, pythonGrpc::Success* response);
    QString GetOne(const QString& path, const QString& name);

    void ChooseCaptureUnit(const QString& name, ScriptCmdReply& reply);
    void ChooseSignal(const QString& name, ScriptCmdReply& reply);
    void CmdSetTransferMode(bool stream, ScriptCmdReply& reply);
    // Runs the command in the context, unless the reply already failed.
    void CmdInContext(const QString& path, const QString& command, ScriptCmdReply& reply);
    void CmdRemoveAllTriggers(const QString& type, const QString& function, ScriptCmdReply& reply);
    SelectedEquations QuerySelectedEquation();
    // The signal context of the selected equation and the remembered
    // function; empty when no equation is selected.
    QString EquationSignalContext();

    QString EquationFunction() const;
    void SetEquationFunction(const QString& function);

    static void FillSuccess(const ScriptCmdReply& reply, pythonGrpc::Success* success);
    static QString BoolText(bool flag);
    // "true" exactly, as the contexts answer a flag.
    static bool TrueTest(const ScriptCmdReply& reply);

    mutable QMutex equationMutex;
    // Which function (AND or OR) of the selected equation the clients work
    // on: shared by all clients, kept between calls.
    QString equationFunction = QStringLiteral("AND");
    PythonMsgStream msgStream;
};

// The capture calls of the scripting API: capture unit and data group,
// trigger and qualification equations, probes, capture settings, status
// and capture control.
#include "PythonGrpcService.h"

#include "PythonApiText.h"
#include "common/ScriptCmd.h"

using namespace pythonGrpc;
using namespace PythonApiText;

namespace {

const QString TriggerWord = QStringLiteral("trigger");
const QString QualificationWord = QStringLiteral("qualification");

// The equation word of a type: trigger, qualification, or empty for a value
// the client's enum does not know.
template <class T>
QString EquationWord(T type)
{
    return WordOf({{int(T(0)), "trigger"}, {int(T(1)), "qualification"}}, int(type));
}

constexpr EnumWords CrossTriggeringWords = {
    {Master, "Master"}, {Slave, "Slave"}, {PassThrough, "Pass-through"}, {Bypass, "Bypass"}};

}  // namespace

// ---------------------------------------------------------------------------
// Steps

void PythonGrpcService::ChooseCaptureUnit(const QString& name, ScriptCmdReply& reply)
{
    SetContext(PythonApiPath::CaptureUnit, reply);
    Exec(QStringLiteral("select"), name, reply);
}

void PythonGrpcService::ChooseSignal(const QString& name, ScriptCmdReply& reply)
{
    SetContext(EquationSignalContext(), reply);
    if (reply.code() == 0)
        Exec(QStringLiteral("select"), name, reply);
}

void PythonGrpcService::CmdSetTransferMode(bool stream, ScriptCmdReply& reply)
{
    SetContext(PythonApiPath::CaptureData, reply);
    Set(QStringLiteral("transfer_mode"), stream ? QStringLiteral("stream") : QStringLiteral("burst"), reply);
}

void PythonGrpcService::CmdInContext(const QString& path, const QString& command, ScriptCmdReply& reply)
{
    if (reply.code() != 0)
        return;
    SetContext(path, reply);
    if (reply.code() == 0)
        Exec(command, QString(), reply);
}

void PythonGrpcService::CmdRemoveAllTriggers(const QString& type, const QString& function, ScriptCmdReply& reply)
{
    SetContext(QStringLiteral("%1.%2.%3").arg(QLatin1String(PythonApiPath::CaptureUnit), type, function), reply);
    if (reply.code() == 0)
        Exec(QStringLiteral("remove_all"), QString(), reply);
}

PythonGrpcService::SelectedEquations PythonGrpcService::QuerySelectedEquation()
{
    SelectedEquations selected;
    ScriptCmdReply reply;
    SetContext(QStringLiteral("%1.%2").arg(QLatin1String(PythonApiPath::CaptureUnit), TriggerWord), reply);
    Get(QStringLiteral("selected"), reply);
    selected.trigger = TrueTest(reply);
    // Without its context step the question would go to the trigger
    // equation again.
    if (reply.code() != 0)
        return selected;
    SetContext(QStringLiteral("%1.%2").arg(QLatin1String(PythonApiPath::CaptureUnit), QualificationWord), reply);
    Get(QStringLiteral("selected"), reply);
    selected.qualification = TrueTest(reply);
    return selected;
}

QString PythonGrpcService::EquationSignalContext()
{
    const SelectedEquations selected = QuerySelectedEquation();
    if (!selected.trigger && !selected.qualification)
        return QString();
    return QStringLiteral("%1.%2.%3.signal")
        .arg(QLatin1String(PythonApiPath::CaptureUnit), selected.trigger ? TriggerWord : QualificationWord,
             EquationFunction().toLower());
}

QString PythonGrpcService::EquationFunction() const
{
    QMutexLocker lock(&equationMutex);
    return equationFunction;
}

void PythonGrpcService::SetEquationFunction(const QString& function)
{
    QMutexLocker lock(&equationMutex);
    equationFunction = function;
}

// ---------------------------------------------------------------------------
// Capture unit and data group

grpc::Status PythonGrpcService::SelectCaptureUnit(grpc::ServerContext*, const Name* request, Success* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    ChooseCaptureUnit(QString::fromStdString(request->name()), reply);
    FillSuccess(reply, response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SelectedCaptureUnit(grpc::ServerContext*, const Empty*, Name* response)
{
    ReadOnGui([&] {
        response->set_name(GetOne(PythonApiPath::CaptureUnit, QStringLiteral("name")).toStdString());
    });
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SelectDataGroup(grpc::ServerContext*, const Name* request, Success* response)
{
    const auto call = HoldCall();
    ExecOne(PythonApiPath::DataGroup, QStringLiteral("select"), QString::fromStdString(request->name()), response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SelectedDataGroup(grpc::ServerContext*, const Empty*, Name* response)
{
    ReadOnGui([&] {
        response->set_name(GetOne(PythonApiPath::DataGroup, QStringLiteral("name")).toStdString());
    });
    return grpc::Status::OK;
}

// ---------------------------------------------------------------------------
// Equations

grpc::Status PythonGrpcService::SelectEquation(grpc::ServerContext*, const SelectEquationInfo* request,
                                               Success* response)
{
    const auto call = HoldCall();
    // Remembered even when the selection fails.
    if (request->function() == SelectEquationInfo::AND)
        SetEquationFunction(QStringLiteral("AND"));
    else if (request->function() == SelectEquationInfo::OR)
        SetEquationFunction(QStringLiteral("OR"));
    ExecOne(QStringLiteral("%1.%2").arg(QLatin1String(PythonApiPath::CaptureUnit), EquationWord(request->type())),
            QStringLiteral("select"), QString(), response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SelectedEquation(grpc::ServerContext*, const Empty*, SelectEquationInfo* response)
{
    ReadOnGui([&] {
        const SelectedEquations selected = QuerySelectedEquation();
        response->set_type(!selected.trigger && selected.qualification ? SelectEquationInfo::Qualification
                                                                        : SelectEquationInfo::Trigger);
        response->set_function(EquationFunction() == QLatin1String("OR") ? SelectEquationInfo::OR
                                                                         : SelectEquationInfo::AND);
    });
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::AddTrigger(grpc::ServerContext*, const Name* request, Success* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    SetContext(EquationSignalContext(), reply);
    if (reply.code() == 0)
        Exec(QStringLiteral("add"), QString::fromStdString(request->name()), reply);
    FillSuccess(reply, response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::RemoveTrigger(grpc::ServerContext*, const Name* request, Success* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    const QString name = QString::fromStdString(request->name());
    ChooseSignal(name, reply);
    if (reply.code() == 0)
        Exec(QStringLiteral("remove"), name, reply);
    FillSuccess(reply, response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::RemoveAllTriggers(grpc::ServerContext*, const Empty*, Success* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    if (EquationSignalContext().isEmpty()) {
        reply.setError(qint32(0x80029005u), QStringLiteral("No capture unit selected."));
        FillSuccess(reply, response);
        return grpc::Status::OK;
    }
    // All four equations of the capture unit, whichever one is selected;
    // the first that fails ends the clearing.
    CmdRemoveAllTriggers(TriggerWord, QStringLiteral("and"), reply);
    for (const auto& equation : {qMakePair(TriggerWord, QStringLiteral("or")),
                                 qMakePair(QualificationWord, QStringLiteral("and")),
                                 qMakePair(QualificationWord, QStringLiteral("or"))}) {
        if (reply.code() != 0)
            break;
        CmdRemoveAllTriggers(equation.first, equation.second, reply);
    }
    FillSuccess(reply, response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SetTriggerSignalEnable(grpc::ServerContext*, const TriggerSignalEnableRequest* request,
                                                       Success* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    ChooseSignal(QString::fromStdString(request->signalname()), reply);
    if (reply.code() == 0)
        Set(QStringLiteral("enable"), BoolText(request->enable()), reply);
    FillSuccess(reply, response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetTriggerSignalEnable(grpc::ServerContext*, const Name* request,
                                                       TriggerSignalEnableReply* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    ChooseSignal(QString::fromStdString(request->name()), reply);
    if (reply.code() == 0)
        Get(QStringLiteral("enable"), reply);
    response->set_enabled(TrueTest(reply));
    FillSuccess(reply, response->mutable_success());
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SetTriggerOperation(grpc::ServerContext*, const TriggerOperationRequest* request,
                                                    Success* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    ChooseSignal(QString::fromStdString(request->signalname()), reply);
    QString args = QString::fromStdString(request->operation()) + QLatin1Char(' ') +
                   QString::fromStdString(request->value1());
    if (!request->value2().empty())
        args += QLatin1Char(' ') + QString::fromStdString(request->value2());
    if (reply.code() == 0)
        Set(QStringLiteral("operation"), args, reply);
    FillSuccess(reply, response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetTriggerOperation(grpc::ServerContext*, const Name* request,
                                                    TriggerOperationReply* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    ChooseSignal(QString::fromStdString(request->name()), reply);
    if (reply.code() == 0)
        Get(QStringLiteral("operation"), reply);
    const QStringList parts = QuotedParts(reply.result());
    if (parts.size() > 0)
        response->set_operation(parts.at(0).toStdString());
    if (parts.size() > 1)
        response->set_value1(parts.at(1).toStdString());
    if (parts.size() == 3)
        response->set_value2(parts.at(2).toStdString());
    FillSuccess(reply, response->mutable_success());
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SetTriggerRadix(grpc::ServerContext*, const TriggerRadixRequest* request,
                                                Success* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    ChooseSignal(QString::fromStdString(request->signalname()), reply);
    if (reply.code() == 0)
        Set(QStringLiteral("radix"),
            QString::fromStdString(request->radix1()) + QLatin1Char(' ') + QString::fromStdString(request->radix2()),
            reply);
    FillSuccess(reply, response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetTriggerRadix(grpc::ServerContext*, const Name* request,
                                                TriggerRadixReply* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    ChooseSignal(QString::fromStdString(request->name()), reply);
    if (reply.code() == 0)
        Get(QStringLiteral("radix"), reply);
    const QStringList parts = QuotedParts(reply.result());
    if (parts.size() > 0)
        response->set_radix1(parts.at(0).toStdString());
    if (parts.size() == 2)
        response->set_radix2(parts.at(1).toStdString());
    FillSuccess(reply, response->mutable_success());
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SetOutputEquation(grpc::ServerContext*, const OutputEquation* request,
                                                  Success* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    SetContext(PythonApiPath::TriggerOutput, reply);
    const QList<QPair<QString, QString>> steps = {
        {QStringLiteral("and_invert"), BoolText(request->andinvert())},
        {QStringLiteral("or_invert"), BoolText(request->orinvert())},
        {QStringLiteral("combine"),
         request->combinetype() == OutputEquation::AND ? QStringLiteral("and") : QStringLiteral("or")},
        {QStringLiteral("combine_invert"), BoolText(request->combineinvert())},
        {QStringLiteral("qualification"), BoolText(request->usequalification())}};
    for (int i = 0; i < steps.size(); ++i) {
        // The first setting goes out after the context step whatever it
        // answered; each further one only while nothing has failed.
        if (i > 0 && reply.code() != 0)
            break;
        Set(steps.at(i).first, steps.at(i).second, reply);
    }
    FillSuccess(reply, response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetOutputEquation(grpc::ServerContext*, const Empty*, OutputEquationReply* response)
{
    ReadOnGui([&] {
        ScriptCmdReply reply;
        SetContext(PythonApiPath::TriggerOutput, reply);
        OutputEquation* equation = response->mutable_outputequation();
        const QStringList names = {QStringLiteral("and_invert"), QStringLiteral("or_invert"), QStringLiteral("combine"),
                                   QStringLiteral("combine_invert"), QStringLiteral("qualification")};
        for (int i = 0; i < names.size(); ++i) {
            if (i > 0 && reply.code() != 0)
                break;
            Get(names.at(i), reply);
            switch (i) {
            case 0:
                equation->set_andinvert(TrueTest(reply));
                break;
            case 1:
                equation->set_orinvert(TrueTest(reply));
                break;
            case 2:
                equation->set_combinetype(OutputEquation::CombineTypes(ValueOf(
                    {{OutputEquation::AND, "and"}, {OutputEquation::OR, "or"}}, reply.result(), OutputEquation::AND)));
                break;
            case 3:
                equation->set_combineinvert(TrueTest(reply));
                break;
            default:
                equation->set_usequalification(TrueTest(reply));
                break;
            }
        }
        FillSuccess(reply, response->mutable_success());
    });
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SetCrossTriggering(grpc::ServerContext*, const CrossTriggeringRequest* request,
                                                   Success* response)
{
    const auto call = HoldCall();
    SetOne(PythonApiPath::CaptureTrigger, QStringLiteral("cross_triggering"),
           WordOf(CrossTriggeringWords, request->type()), response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetCrossTriggering(grpc::ServerContext*, const Empty*, CrossTriggeringReply* response)
{
    ReadOnGui([&] {
        // An answer the mapping does not know reads as Master, the field's
        // default.
        response->set_type(CrossTriggeringTypes(ValueOf(
            CrossTriggeringWords, GetOne(PythonApiPath::CaptureTrigger, QStringLiteral("cross_triggering")), Master)));
    });
    return grpc::Status::OK;
}

// ---------------------------------------------------------------------------
// Probes of the data group

grpc::Status PythonGrpcService::MakeProbeBus(grpc::ServerContext*, const MakeProbeBusRequest* request,
                                             Success* response)
{
    const auto call = HoldCall();
    ExecOne(PythonApiPath::EditProbes, QStringLiteral("make_bus"),
            QStringLiteral("%1 %2 %3")
                .arg(request->probeoffset())
                .arg(request->buswidth())
                .arg(QString::fromStdString(request->busname())),
            response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::RenameProbe(grpc::ServerContext*, const RenameProbeRequest* request,
                                            Success* response)
{
    const auto call = HoldCall();
    ExecOne(PythonApiPath::EditProbes, QStringLiteral("rename"),
            QStringLiteral("%1 %2").arg(request->probeoffset()).arg(QString::fromStdString(request->newname())),
            response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::RestoreProbe(grpc::ServerContext*, const RestoreProbeRequest* request,
                                             Success* response)
{
    const auto call = HoldCall();
    ExecOne(PythonApiPath::EditProbes, QStringLiteral("restore"), QString::number(request->probeoffset()), response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SplitProbeBus(grpc::ServerContext*, const SplitProbeBusRequest* request,
                                              Success* response)
{
    const auto call = HoldCall();
    ExecOne(PythonApiPath::EditProbes, QStringLiteral("split_bus"), QString::number(request->probeoffset()),
            response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::RenameProbes(grpc::ServerContext*, const RenameProbesRequest* request,
                                             Success* response)
{
    const auto call = HoldCall();
    ExecOne(PythonApiPath::EditProbes, QStringLiteral("rename_probes"), QString::fromStdString(request->filename()),
            response);
    return grpc::Status::OK;
}

// ---------------------------------------------------------------------------
// Capture settings

grpc::Status PythonGrpcService::SetNrOfCaptures(grpc::ServerContext*, const Value* request, Empty*)
{
    const auto call = HoldCall();
    // The response has no room for the outcome.
    Success ignored;
    SetOne(PythonApiPath::CaptureData, QStringLiteral("number_of_captures"), QString::number(request->value()),
           &ignored);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetNrOfCaptures(grpc::ServerContext*, const Empty*, Value* response)
{
    ReadOnGui([&] {
        response->set_value(Number32(GetOne(PythonApiPath::CaptureData, QStringLiteral("number_of_captures"))));
    });
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SetTransferMode(grpc::ServerContext*, const TransferType* request, Success* response)
{
    const auto call = HoldCall();
    SetOne(PythonApiPath::CaptureData, QStringLiteral("transfer_mode"),
           request->type() == TransferType::Burst ? QStringLiteral("burst") : QStringLiteral("stream"), response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetTransferMode(grpc::ServerContext*, const Empty*, TransferType* response)
{
    ReadOnGui([&] {
        response->set_type(GetOne(PythonApiPath::CaptureData, QStringLiteral("transfer_mode")) == QLatin1String("burst")
                               ? TransferType::Burst
                               : TransferType::Stream);
    });
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SetSamplesPerCapture(grpc::ServerContext*, const ValueLong* request,
                                                     SetSamplesPerCaptureReply* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    SetContext(PythonApiPath::CaptureData, reply);
    Set(QStringLiteral("samples_per_capture"), QString::number(request->value()), reply);
    FillSuccess(reply, response->mutable_success());
    // The context answers with the value it took (rounded to what the unit
    // can capture).
    if (reply.code() == 0)
        response->set_value(NumberAfterLastBlank(reply.result()));
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetSamplesPerCapture(grpc::ServerContext*, const Empty*, ValueLong* response)
{
    ReadOnGui([&] {
        response->set_value(Number64(GetOne(PythonApiPath::CaptureData, QStringLiteral("samples_per_capture"))));
    });
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SetManualDataDownload(grpc::ServerContext*, const Enable* request, Success* response)
{
    const auto call = HoldCall();
    SetOne(PythonApiPath::CaptureData, QStringLiteral("manual_data_download"), BoolText(request->enable()), response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetManualDataDownload(grpc::ServerContext*, const Empty*, Enable* response)
{
    ReadOnGui([&] {
        response->set_enable(GetOne(PythonApiPath::CaptureData, QStringLiteral("manual_data_download")) ==
                             QLatin1String("true"));
    });
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SetDisableWaveEncoding(grpc::ServerContext*, const Enable* request,
                                                       Success* response)
{
    const auto call = HoldCall();
    SetOne(PythonApiPath::CaptureData, QStringLiteral("disable_wave_encoding"), BoolText(request->enable()),
           response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetDisableWaveEncoding(grpc::ServerContext*, const Empty*, Enable* response)
{
    ReadOnGui([&] {
        response->set_enable(GetOne(PythonApiPath::CaptureData, QStringLiteral("disable_wave_encoding")) ==
                             QLatin1String("true"));
    });
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SetTriggerPosition(grpc::ServerContext*, const ValueLong* request, Success* response)
{
    const auto call = HoldCall();
    SetOne(PythonApiPath::CaptureTrigger, QStringLiteral("trigger_position"), QString::number(request->value()),
           response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetTriggerPosition(grpc::ServerContext*, const Empty*, ValueLong* response)
{
    ReadOnGui([&] {
        response->set_value(Number64(GetOne(PythonApiPath::CaptureTrigger, QStringLiteral("trigger_position"))));
    });
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::SetTriggerCounter(grpc::ServerContext*, const SetTriggerCounterRequest* request,
                                                  Success* response)
{
    const auto call = HoldCall();
    const QString type = EquationWord(request->type());
    ScriptCmdReply reply;
    SetContext(PythonApiPath::CaptureTrigger, reply);
    Set(QStringLiteral("%1_counter_enable").arg(type), BoolText(request->enable()), reply);
    if (reply.code() == 0)
        Set(QStringLiteral("%1_counter_value").arg(type), QString::number(request->value()), reply);
    FillSuccess(reply, response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetTriggerCounter(grpc::ServerContext*, const TriggerCounterRequest* request,
                                                  TriggerCounterReply* response)
{
    ReadOnGui([&] {
        const QString type = EquationWord(request->type());
        ScriptCmdReply reply;
        SetContext(PythonApiPath::CaptureTrigger, reply);
        Get(QStringLiteral("%1_counter_enable").arg(type), reply);
        response->set_enable(TrueTest(reply));
        if (reply.code() == 0) {
            Get(QStringLiteral("%1_counter_value").arg(type), reply);
            response->set_value(Number64(reply.result()));
        }
        FillSuccess(reply, response->mutable_success());
    });
    return grpc::Status::OK;
}

// ---------------------------------------------------------------------------
// Capture status

grpc::Status PythonGrpcService::GetCaptureState(grpc::ServerContext*, const Empty*, CaptureState* response)
{
    ReadOnGui([&] {
        ScriptCmdReply reply;
        SetContext(PythonApiPath::CaptureStatus, reply);
        Get(QStringLiteral("status"), reply);
        // After a failed read the reply's text is what an earlier step left
        // there (the context step echoes its path), never a state.
        if (reply.code() == 0)
            response->set_state(reply.result().toStdString());
        FillSuccess(reply, response->mutable_success());
    });
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetStoredCaptures(grpc::ServerContext*, const Empty*, ValueLong* response)
{
    ReadOnGui([&] {
        response->set_value(Number64(FirstWord(GetOne(PythonApiPath::CaptureStatus, QStringLiteral("capture")))));
    });
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetStoredSamples(grpc::ServerContext*, const Empty*, ValueLong* response)
{
    ReadOnGui([&] {
        response->set_value(
            Number64(FirstWord(GetOne(PythonApiPath::CaptureStatus, QStringLiteral("capture_samples")))));
    });
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::GetTransferProgress(grpc::ServerContext*, const Empty*, Value* response)
{
    ReadOnGui([&] {
        response->set_value(Number32(GetOne(PythonApiPath::CaptureStatus, QStringLiteral("transfer_progress"))));
    });
    return grpc::Status::OK;
}

// ---------------------------------------------------------------------------
// Capture control

grpc::Status PythonGrpcService::CaptureConfig(grpc::ServerContext*, const CaptureConfigRequest* request,
                                              Success* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    ChooseCaptureUnit(QString::fromStdString(request->cuname()), reply);
    CmdInContext(PythonApiPath::CaptureControl, QStringLiteral("configure"), reply);
    FillSuccess(reply, response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::CaptureStart(grpc::ServerContext*, const CaptureStartRequest* request,
                                             Success* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    ChooseCaptureUnit(QString::fromStdString(request->cuname()), reply);
    CmdInContext(PythonApiPath::CaptureControl, request->forced() ? QStringLiteral("single") : QStringLiteral("start"),
                 reply);
    FillSuccess(reply, response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::CaptureStop(grpc::ServerContext*, const Name* request, Success* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    ChooseCaptureUnit(QString::fromStdString(request->name()), reply);
    CmdInContext(PythonApiPath::CaptureControl, QStringLiteral("stop"), reply);
    FillSuccess(reply, response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::CaptureDownloadData(grpc::ServerContext*, const Name* request, Success* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    ChooseCaptureUnit(QString::fromStdString(request->name()), reply);
    CmdInContext(PythonApiPath::CaptureControl, QStringLiteral("download_data"), reply);
    FillSuccess(reply, response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::CaptureStartMulti(grpc::ServerContext*, const CaptureStartMultiRequest* request,
                                                  Success* response)
{
    const auto call = HoldCall();
    QStringList names;
    for (const std::string& name : request->cunames())
        names << QString::fromStdString(name);
    ScriptCmdReply reply;
    SetContext(PythonApiPath::MultiCapture, reply);
    if (reply.code() == 0)
        Exec(request->forced() ? QStringLiteral("single") : QStringLiteral("start"), names.join(QLatin1Char(',')),
             reply);
    FillSuccess(reply, response);
    return grpc::Status::OK;
}

grpc::Status PythonGrpcService::CaptureStopMulti(grpc::ServerContext*, const Empty*, Success* response)
{
    const auto call = HoldCall();
    ScriptCmdReply reply;
    CmdInContext(PythonApiPath::MultiCapture, QStringLiteral("stop"), reply);
    FillSuccess(reply, response);
    return grpc::Status::OK;
}

#include "CaptureControl.h"

#include "CaptureCfg.h"
#include "CaptureProgressTracking.h"
#include "CaptureRanges.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ZarRes.h"
#include "config/CfgDB.h"
#include "unitclient/DruneIntf.h"

CaptureControl::CaptureControl(CfgDB* project, DruneIntf* druneIntf, QObject* parent)
    : QObject(parent), project(project), druneIntf(druneIntf)
{
    CaptureTarget::RegisterMetaType();
    RunningCapture::RegisterMetaTypes();
    CaptureConfigDrune::RegisterMetaType();
    if (project) {
        coreInsertion = project->CoreInsertion();
        designDebugging = project->DesignDebugging();
    }
    tracking = std::make_unique<CaptureProgressTracking>(designDebugging, druneIntf);
    connect(tracking.get(), &CaptureProgressTracking::Log, this, &CaptureControl::Log);
    connect(tracking.get(), &CaptureProgressTracking::Progress, this, &CaptureControl::Progress);
}

// The tracking stops its workers first: none of them outlives the unit
// interface, which the main window deletes next.
CaptureControl::~CaptureControl() = default;

void CaptureControl::Report(ZarRes& res)
{
    ZarLog::MessageType type = ZarLog::Error;
    bool msgBox = false;
    const QString text = res.TakeReport(&type, &msgBox);
    if (!text.isEmpty())
        Q_EMIT Log(text, quint32(type), msgBox);
}

void CaptureControl::GetCaptureRanges(CaptureTarget captureTarget, CaptureRangesRequest* rangeRequest,
                                      CaptureRangesReply* rangeReply, bool* done)
{
    AppState* state = AppState::Instance();
    const bool ready = state->value(AppKey::ProbeConnected, false).toBool() &&
                       state->value(AppKey::ProbeUsed, false).toBool();
    if (ready && druneIntf && rangeRequest && rangeReply) {
        ZarRes res = druneIntf->GetCaptureRanges(captureTarget, *rangeRequest, *rangeReply);
        Report(res);
    }
    if (done)
        *done = true;
}

void CaptureControl::StartStateTracking(CaptureTarget captureTarget, CaptureConfigDrune druneConfig)
{
    Q_EMIT UpdateFromDruneConfig(captureTarget, druneConfig);
    tracking->StartTracking(captureTarget);
}

void CaptureControl::ConfigureCapture(CaptureTarget captureTarget, ZarRes* outcome)
{
    CaptureCfg writer(coreInsertion, designDebugging, druneIntf);
    ZarRes res = writer.Configure(captureTarget);
    if (outcome)
        *outcome = res;
    Report(res);
}

void CaptureControl::StartCapture(CaptureTarget captureTarget, bool forced, ZarRes* outcome)
{
    CaptureCfg writer(coreInsertion, designDebugging, druneIntf);
    ZarRes res = writer.Configure(captureTarget);
    // A configuration refused for any capture unit starts none of them.
    if (!res.HasError() && druneIntf)
        res.AddMessages(druneIntf->StartCapture(captureTarget, forced));
    if (!res.HasError())
        tracking->StartTracking(captureTarget);
    if (outcome)
        *outcome = res;
    Report(res);
}

void CaptureControl::StopCapture(CaptureTarget captureTarget, bool showDialog)
{
    // The flag changes nothing here; tracking ends when the unit reports
    // the capture unit idle or done.
    Q_UNUSED(showDialog);
    ZarRes res;
    if (druneIntf)
        res.AddMessages(druneIntf->StopCapture(captureTarget));
    Report(res);
}

void CaptureControl::DownloadData(CaptureTarget captureTarget)
{
    ZarRes res;
    if (druneIntf)
        res.AddMessages(druneIntf->StartDownload(captureTarget));
    if (!res.HasError())
        tracking->StartTracking(captureTarget);
    Report(res);
}

void CaptureControl::CancelDownloadData(CaptureTarget captureTarget)
{
    ZarRes res;
    if (druneIntf)
        res.AddMessages(druneIntf->StopDownload(captureTarget));
    Report(res);
}

void CaptureControl::CancelDataEncoding(CaptureTarget captureTarget)
{
    ZarRes res;
    if (druneIntf)
        res.AddMessages(druneIntf->StopEncoding(captureTarget));
    Report(res);
}

void CaptureControl::DeleteCapture(CaptureTarget captureTarget, bool updateSdf)
{
    ZarRes res;
    if (druneIntf)
        res.AddMessages(druneIntf->DeleteCapture(captureTarget, updateSdf));
    Report(res);
}

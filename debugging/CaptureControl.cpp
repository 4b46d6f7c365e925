#include "CaptureControl.h"

#include "CaptureRanges.h"

CaptureControl::CaptureControl(CfgDB* project, DruneIntf* druneIntf, QObject* parent)
    : QObject(parent), project(project), druneIntf(druneIntf)
{
    CaptureTarget::RegisterMetaType();
    RunningCapture::RegisterMetaTypes();
    CaptureConfigDrune::RegisterMetaType();
}

CaptureControl::~CaptureControl() = default;

// The capture slots below turn into unit calls with the unit interface's
// capture operations; each then ends with the reporting step.

void CaptureControl::GetCaptureRanges(CaptureTarget captureTarget, CaptureRangesRequest* rangeRequest,
                                      CaptureRangesReply* rangeReply, bool* done)
{
    Q_UNUSED(captureTarget);
    Q_UNUSED(rangeRequest);
    Q_UNUSED(rangeReply);
    // The unit fills the reply (when a probe is connected and in use) once
    // the unit interface carries the capture operations; until then the
    // reply stays as the caller passed it.
    if (done)
        *done = true;
}

void CaptureControl::StartStateTracking(CaptureTarget captureTarget, CaptureConfigDrune druneConfig)
{
    Q_EMIT UpdateFromDruneConfig(captureTarget, druneConfig);
}

void CaptureControl::ConfigureCapture(CaptureTarget captureTarget)
{
    Q_UNUSED(captureTarget);
}

void CaptureControl::StartCapture(CaptureTarget captureTarget, bool forced)
{
    Q_UNUSED(captureTarget);
    Q_UNUSED(forced);
}

void CaptureControl::StopCapture(CaptureTarget captureTarget, bool showDialog)
{
    Q_UNUSED(captureTarget);
    Q_UNUSED(showDialog);
}

void CaptureControl::DownloadData(CaptureTarget captureTarget)
{
    Q_UNUSED(captureTarget);
}

void CaptureControl::CancelDownloadData(CaptureTarget captureTarget)
{
    Q_UNUSED(captureTarget);
}

void CaptureControl::CancelDataEncoding(CaptureTarget captureTarget)
{
    Q_UNUSED(captureTarget);
}

void CaptureControl::DeleteCapture(CaptureTarget captureTarget, bool updateSdf)
{
    Q_UNUSED(captureTarget);
    Q_UNUSED(updateSdf);
}

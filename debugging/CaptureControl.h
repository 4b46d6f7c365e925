// The one object through which the design-debugging pages drive captures on
// the capture hardware unit: each capture request names a capture target,
// capture control turns it into calls of the unit interface, reports what
// failed through Log and passes the tracking's progress on.
#pragma once

#include "CaptureConfigDrune.h"
#include "CaptureOutcome.h"
#include "CaptureProgress.h"
#include "CaptureTarget.h"

#include <QObject>

#include <memory>

class CaptureProgressTracking;
class CfgDB;
class CfgDBCoreInsertion;
class CfgDBDesignDebugging;
class DruneIntf;
struct CaptureRangesReply;
struct CaptureRangesRequest;

class CaptureControl : public QObject
{
    Q_OBJECT
public:
    CaptureControl(CfgDB* project, DruneIntf* druneIntf, QObject* parent = nullptr);
    ~CaptureControl() override;

    CfgDB* Project() const { return project; }
    DruneIntf* Unit() const { return druneIntf; }
    CaptureProgressTracking* Tracking() const { return tracking.get(); }

Q_SIGNALS:
    void Log(QString text, quint32 type, bool msgBox = false);
    // The link with the debug IP in the FPGA came up or went down.
    void IpLinkStateChange(bool up);
    void Progress(RunningCapture runningCapture, CaptureProgress captureProgress);
    void DisconnectDevice();
    void UpdateFromDruneConfig(CaptureTarget captureTarget, CaptureConfigDrune druneConfig);

public Q_SLOTS:
    // Asks the unit for the capture ranges when a probe is connected and in
    // use; *done becomes true in every case, as the last step.
    void GetCaptureRanges(CaptureTarget captureTarget, CaptureRangesRequest* rangeRequest,
                          CaptureRangesReply* rangeReply, bool* done);
    // A session found a capture configured on the unit: the pages take over
    // its settings, then the capture is followed.
    void StartStateTracking(CaptureTarget captureTarget, CaptureConfigDrune druneConfig);
    // Each writes its result into outcome, when one is given, before it
    // returns (CaptureOutcome.h); failures are logged either way.
    void ConfigureCapture(CaptureTarget captureTarget, ZarRes* outcome = nullptr);
    void StartCapture(CaptureTarget captureTarget, bool forced, ZarRes* outcome = nullptr);
    void StopCapture(CaptureTarget captureTarget, bool showDialog = true);
    void DownloadData(CaptureTarget captureTarget);
    void CancelDownloadData(CaptureTarget captureTarget);
    void CancelDataEncoding(CaptureTarget captureTarget);
    void DeleteCapture(CaptureTarget captureTarget, bool updateSdf);

private:
    // Emits Log with what the result holds of errors not yet shown.
    void Report(ZarRes& res);

    CfgDB* project;
    DruneIntf* druneIntf;
    CfgDBCoreInsertion* coreInsertion = nullptr;
    CfgDBDesignDebugging* designDebugging = nullptr;
    std::unique_ptr<CaptureProgressTracking> tracking;
};

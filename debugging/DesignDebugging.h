// The design-debugging page of the main window: a tab widget whose first
// tab holds the multi capture panel and whose further tabs hold one page per
// capture unit of the project. It passes the pages' capture requests on to
// capture control through its own signals and delivers capture control's
// progress and unit-side configurations to the page concerned.
#pragma once

#include "CaptureConfigDrune.h"
#include "CaptureOutcome.h"
#include "CaptureProgress.h"
#include "CaptureTarget.h"

#include "common/ZarLog.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class CfgDB;
class DesignDebuggingSingleCaptureUnit;
class MultiCaptureWidget;
class QTabWidget;
class RemoteFileIntf;
class ScriptCmdHandler;
class UnitConnectionStatus;
class chDesignDebugging;
struct CaptureRangesReply;
struct CaptureRangesRequest;

class DesignDebugging : public QWidget
{
    Q_OBJECT
public:
    explicit DesignDebugging(QWidget* parent = nullptr);
    ~DesignDebugging() override;

    // Ignored for a null project; otherwise keeps it and removes every
    // capture-unit page.
    void SetProject(CfgDB* project);
    CfgDB* Project() const { return project; }
    // Brings the capture-unit tabs in step with the project.
    void UpdateCaptureUnits(bool showProgress);
    // Has every capture-unit page refresh its capture ranges; the tab count.
    int UpdateCaptureRanges();
    // 0, or -1 when no tab has that text.
    int SelectCaptureUnit(const QString& name);
    // The index, or -1 when it is not below the tab count.
    int SelectTab(int index);
    QString CurrentTabText() const;
    // The current tab's capture-unit page; null on the multi capture tab.
    DesignDebuggingSingleCaptureUnit* CurrentPage() const;
    // The page of the capture unit at that index; null when there is none.
    DesignDebuggingSingleCaptureUnit* Page(int captureUnitIndex) const;
    // The connected unit's file interface for every page's viewer (null when
    // no unit is connected); pages added later get it too.
    void SetRemoteFileIntf(RemoteFileIntf* files, const UnitConnectionStatus* unit);
    void EmitRequestSelect();
    // Stores the flag and hands it to every capture-unit page when it
    // differs from the one held.
    void SetSessionConnected(bool connected);
    bool SessionConnected() const { return sessionConnected; }
    // Before the unit connection closes.
    void PreCloseConnection(bool closingProject);
    // At window close: removes the capture-unit pages and the first tab.
    void ClosePages();

    // The page's script context "design_debugging"; lives as long as the
    // page.
    ScriptCmdHandler* ScriptContext() const;
    QTabWidget* TabWidget() const { return tabWidget; }
    // The panel of the first tab; null after ClosePages.
    MultiCaptureWidget* MultiCapture() const;

Q_SIGNALS:
    void GetCaptureRanges(CaptureTarget captureTarget, CaptureRangesRequest* rangeRequest,
                          CaptureRangesReply* rangeReply, bool* done);
    // outcome: see CaptureOutcome.h.
    void ConfigureCapture(CaptureTarget captureTarget, ZarRes* outcome = nullptr);
    void StartCapture(CaptureTarget captureTarget, bool forced, ZarRes* outcome = nullptr);
    void StopCapture(CaptureTarget captureTarget);
    void DownloadData(CaptureTarget captureTarget);
    void CancelDownloadData(CaptureTarget captureTarget);
    void CancelDataEncoding(CaptureTarget captureTarget);
    void DeleteCapture(CaptureTarget captureTarget, bool updateSdf);
    void Log(QString text, quint32 type, bool msgBox = false);
    void ZarLog(QString text, ::ZarLog::MessageType type = ::ZarLog::Info, bool msgBox = false);
    void RequestSelect();

public Q_SLOTS:
    void SdfEncodingDone(int captureUnitIndex, bool newData);
    void Progress(RunningCapture runningCapture, CaptureProgress progress);
    void UpdateFromDruneConfig(CaptureTarget captureTarget, CaptureConfigDrune druneConfig);
    void CaptureConfig(CaptureTarget captureTarget, quint64 nrOfCaptures, quint64 samplesPerCapture);
    void MultiStartCapture(CaptureTarget captureTarget, bool forced);
    void MultiStopCapture(CaptureTarget captureTarget);

private:
    void RemoveCaptureUnitPages();
    void AddPages(bool showProgress, const QList<qint32>& numbers);
    int PageCount() const;

    QTabWidget* tabWidget;
    QPointer<MultiCaptureWidget> multiCapture;
    CfgDB* project = nullptr;
    // The numbers of the capture units shown, one per capture-unit tab.
    QList<qint32> shownNumbers;
    bool sessionConnected = false;
    std::unique_ptr<chDesignDebugging> scriptContext;
    RemoteFileIntf* remoteFiles = nullptr;
    const UnitConnectionStatus* unit_ = nullptr;
};

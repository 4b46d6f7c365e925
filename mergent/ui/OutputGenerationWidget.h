// The "Generate" page: starts and aborts a generation, shows its step,
// file and sample progress, keeps its log (also in a log file, and on the
// console for a headless run) and answers the run commands of the window,
// the headless start-up and the fusion service.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"
#include "mergent/MgTypes.h"

#include <QWidget>

#include <memory>

class Fuse;
class MgCmd;
class QLabel;
class QProgressBar;
class QPushButton;
class ZarLogWidget;

class OutputGenerationWidget : public QWidget
{
    Q_OBJECT
public:
    // "Cross-trigger offsets:" and one line per input, the master first,
    // the others by ascending offset, wrapping round after the master.
    static QString OffsetsListing(const QMap<QString, AlignmentEntry>& offsets);

    explicit OutputGenerationWidget(QWidget* parent = nullptr);
    ~OutputGenerationWidget() override;

    bool Handle(MgCmd* cmd);
    // Starts a run, or aborts the one that runs.
    void Run();
    void Abort();
    void Reset();
    void AppendOffsets(QString& message);

    bool IsRunning() const { return bool(generation); }
    // Whether the last finished run ended with "Done".
    bool LastRunSucceeded() const { return lastRunSucceeded; }
    ZarRes LastResult() const { return lastResult; }
    ZarLogWidget* LogWidget() const { return log_widget; }
    QString StepText() const;
    // Log lines also go to the console: errors to the error output, the
    // others to the standard output.
    void SetConsoleEcho(bool on) { consoleEcho = on; }
    // While refusal holds an error, a run starts nothing and ends
    // "Generation failed" with it as its result (a configuration handed in
    // by name that did not read: its reason was told as it was read).
    void SetRunRefusal(const ZarRes& refusal);
    bool RunRefused() const { return runRefusal.HasError(); }

public Q_SLOTS:
    void AddLogLine(const QString& text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

Q_SIGNALS:
    void Cmd(MgCmd* cmd);
    void RunEnded(bool succeeded);

private Q_SLOTS:
    void on_run_pushButton_clicked();
    void FusionStep(const QString& message);
    void FusionSampleProgress(qulonglong sample, uchar percent);
    void FusionFileProgress(const QString& message, uchar percent);
    void FusionAlignProgress(const QString& message, uchar percent);
    void FusionDone();

private:
    void BuildForm();
    void SetLogFile(const QString& path);
    void FillProgress(FusionProgress& progress);
    // What every end of a run tells: the step, the console, the window and,
    // for a headless run, the close.
    void EndRun();

    std::unique_ptr<Fuse> generation;
    ZarRes lastResult;
    ZarRes runRefusal;
    bool closeWhenDone = false;
    bool consoleEcho = false;
    bool lastRunSucceeded = false;
    QString lastLine;
    ZarLog::MessageType lastLineType = ZarLog::Info;

    QLabel* stepValue_label = nullptr;
    QLabel* fileProgressValue_label = nullptr;
    QProgressBar* fileProgress_progressBar = nullptr;
    QLabel* miscProgress_label = nullptr;
    QLabel* miscProgressValue_label = nullptr;
    QProgressBar* miscProgress_progressBar = nullptr;
    QPushButton* run_pushButton = nullptr;
    ZarLogWidget* log_widget = nullptr;
};

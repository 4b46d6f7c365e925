// The capture bar above the waves. A database holds one or more captures of
// equal length one after the other, each with its trigger at the same
// offset. The bar gives each column a 20-pixel strip: in the wave column a
// ruler (WaveCapturesRuler) with the capture number and a red flag at every
// trigger and ticks labelled with the time relative to that trigger; in the
// name and value columns a blank filler (WaveCapturesLabel). Over the waves
// a transparent overlay (WaveCaptureTriggerMarker) draws a dotted red line
// through every trigger and shades every other capture. When too many
// captures are shown to draw each one, the ruler shows how many there are
// and the overlay draws nothing.
#pragma once

#include "WaveRuler.h"
#include "viewer/painting/WaveRulerImage.h"

#include <QRecursiveMutex>

class UserAction;
class WavesCfg;

class WaveCapturesLabel : public WaveTimeScaleLabel
{
    Q_OBJECT
public:
    explicit WaveCapturesLabel(QWidget* parent = nullptr) : WaveTimeScaleLabel(parent) {}
    int ViewKind() const override { return 128; }
};

class WaveCapturesRuler : public WaveRuler
{
    Q_OBJECT
public:
    WaveCapturesRuler(CapturesState* state, QWidget* parent = nullptr);
    int ViewKind() const override { return 128; }
    // Draws the captures of the state's range into the image (any thread).
    void Render();
    WaveTickSpacing Spacing() const { return {majorStep, minorStep}; }
    // The text shown instead of the captures when they are too many to
    // draw one by one; empty when the last render drew them.
    QString Summary() const { return summary; }

private:
    void DrawBaseLine(QPainter& painter);
    void DrawSummary(QPainter& painter);
    void DrawTicks(QPainter& painter, quint64 capture);
    void DrawTriggerFlag(QPainter& painter, quint64 capture);

    CapturesState* state;
    quint64 majorStep = 0;
    double minorStep = 0;
    QString summary;
};

class WaveCaptureTriggerMarker : public QPaintingWidget
{
    Q_OBJECT
public:
    WaveCaptureTriggerMarker(CapturesState* state, QWidget* parent = nullptr);
    int ViewKind() const override { return 128; }
    void SetWavesCfg(WavesCfg* configuration) { cfg = configuration; }
    // The lock under which the columns compose; painting takes it too.
    void SetLabelLock(QRecursiveMutex* lock) { labelLock = lock; }
    // The wave area; the overlay takes its size (waits for the GUI thread).
    void SetDrawingRect(const QRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CapturesState* state;
    WavesCfg* cfg = nullptr;
    QRect drawingRect;
    QRecursiveMutex* labelLock = nullptr;
};

class WaveCaptures : public QPaintingWidget
{
    Q_OBJECT
public:
    explicit WaveCaptures(QWidget* parent = nullptr);
    int ViewKind() const override { return 128; }

    void SetRange(quint64 first, quint64 last);
    // The wave area below the ruler; the bar and the overlay cover it.
    void SetDrawingRect(const QRect& rect);
    void SetWavesCfg(WavesCfg* configuration);
    CapturesState* SharedState() { return &state; }
    WaveCapturesLabel* NameLabel() const { return nameLabel; }
    WaveCapturesLabel* ValueLabel() const { return valueLabel; }
    WaveCapturesRuler* Ruler() const { return ruler; }
    WaveCaptureTriggerMarker* TriggerMarker() const { return triggerMarker; }

Q_SIGNALS:
    // Declared for the panel to forward; the bar has no input of its own.
    void UserActionEvent(UserAction* action);

private:
    WavesCfg* cfg = nullptr;
    WaveCapturesLabel* nameLabel;
    WaveCapturesLabel* valueLabel;
    WaveCapturesRuler* ruler;
    WaveCaptureTriggerMarker* triggerMarker;
    CapturesState state;
    QRect drawingRect;
};

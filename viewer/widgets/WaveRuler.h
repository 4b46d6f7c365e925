// The strips below and above the waves that give times: WaveRuler, the
// base of every ruler (a fixed-height strip that a worker renders into an
// off-screen image and the GUI thread copies when Qt asks it to paint), and
// the time scale below the waves: a ruler of absolute times in the wave
// column (WaveTimeScaleRuler), a filler in the value column
// (WaveTimeScaleLabel) and, in the name column, a strip with the button
// that toggles long and short signal names (WaveTimeScaleButtons). A right
// click on the time scale chooses the unit times are written in.
#pragma once

#include "QPaintingWidget.h"
#include "viewer/painting/WaveRulerImage.h"

#include <QMenu>
#include <QMutex>

#include <functional>
#include <memory>

class QLabel;
class UserAction;
class WavesCfg;

class WaveRuler : public QPaintingWidget
{
    Q_OBJECT
public:
    explicit WaveRuler(QWidget* parent = nullptr);
    ~WaveRuler() override;

    void SetWavesCfg(WavesCfg* configuration);
    WavesCfg* Cfg() const { return cfg; }
    WaveRulerImage& Formatter() { return formatter; }
    // A copy of the image last rendered; null before the first render.
    QImage Image() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // An image of the ruler's size; false while the ruler has no size.
    bool EnsureImage();
    void DeleteImage();
    QColor Background() const;
    QColor Foreground() const;

    WaveRulerImage formatter;
    WavesCfg* cfg = nullptr;
    QFont font;
    std::unique_ptr<QImage> image;
    mutable QMutex imageMutex;
};

class WaveTimeScaleRuler : public WaveRuler
{
    Q_OBJECT
public:
    explicit WaveTimeScaleRuler(QWidget* parent = nullptr);
    int ViewKind() const override { return 8; }

    void SetRange(quint64 first, quint64 last);
    // Draws ticks and labels for the range into the image (any thread).
    void Render();
    WaveTickSpacing Spacing() const { return spacing; }
    // The samples whose times the last rendering wrote, left to right.
    QVector<qint64> Labels() const;

private:
    QVector<qint64> labels;
    quint64 firstSample = 0;
    quint64 lastSample = 0;
    quint64 range = 0;
    WaveTickSpacing spacing;
    bool allMajor = false;
};

class WaveTimeScaleLabel : public QPaintingWidget
{
    Q_OBJECT
public:
    explicit WaveTimeScaleLabel(QWidget* parent = nullptr);
    int ViewKind() const override { return 8; }
    void SetWavesCfg(WavesCfg* configuration) { cfg = configuration; }

protected:
    void paintEvent(QPaintEvent* event) override;
    WavesCfg* cfg = nullptr;
};

class WaveTimeScaleButtons : public WaveTimeScaleLabel
{
    Q_OBJECT
public:
    explicit WaveTimeScaleButtons(QWidget* parent = nullptr);
    // Shows or hides the button (any thread; waits for the GUI thread).
    void EnableButtons(bool enable);
    QLabel* Button() const { return button; }

Q_SIGNALS:
    void UserActionEvent(UserAction* action);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* button = nullptr;
};

class WaveTimeScaleContextMenu : public QMenu
{
    Q_OBJECT
public:
    explicit WaveTimeScaleContextMenu(QWidget* parent = nullptr);
    QString ChosenUnit() const { return chosen; }

private:
    QString chosen;
};

class WaveTimeScale : public QPaintingWidget
{
    Q_OBJECT
public:
    explicit WaveTimeScale(QWidget* parent = nullptr);
    int ViewKind() const override { return 8; }

    WaveTimeScaleButtons* Buttons() const { return buttons; }
    WaveTimeScaleLabel* Label() const { return label; }
    WaveTimeScaleRuler* Ruler() const { return ruler; }
    void SetRange(quint64 first, quint64 last) { ruler->SetRange(first, last); }
    void EnableButtons(bool enable) { buttons->EnableButtons(enable); }
    void SetWavesCfg(WavesCfg* configuration);
    // The unit menu's choice; tests stand in for the menu here. Returns the
    // chosen unit, empty when the menu was closed without a choice.
    void SetMenuRunner(std::function<QString(WaveTimeScaleContextMenu&)> runner) { menuRunner = std::move(runner); }

Q_SIGNALS:
    void UserActionEvent(UserAction* action);

public:
    // The panel hands the presses that reach it here: a right click opens
    // the unit menu.
    void mousePressEvent(QMouseEvent* event) override;

private:
    WaveTimeScaleButtons* buttons;
    WaveTimeScaleLabel* label;
    WaveTimeScaleRuler* ruler;
    WavesCfg* cfg = nullptr;
    std::function<QString(WaveTimeScaleContextMenu&)> menuRunner;
};

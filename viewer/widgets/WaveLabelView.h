// The name and value columns of the wave panel. Each shows one label per
// visible row (WaveLabel.h) in its drawing widget, with a horizontal scroll
// bar of its own for texts wider than the column. The labels are drawn by
// the panel's refresh worker (Refresh); the GUI thread only composes the
// finished images. Labels are kept from one refresh to the next by row id,
// so scrolling reuses them instead of making new images.
#pragma once

#include "WaveView.h"

#include <QVector>

#include <atomic>
#include <functional>

class CfgObject;
class QLayout;
class QScrollBar;
class WaveLabel;

class WaveLabelView : public WaveViewBase
{
    Q_OBJECT
public:
    // The second widget, the layout and the top widget are the pieces of the
    // strips above and below the columns that line up with this one (any may
    // be null). labelLock: the wave view's; not owned.
    WaveLabelView(QWidget* parent, WavesCfg* cfg, QRecursiveMutex* labelLock, QWidget* secondWidget,
                  QLayout* layout, QWidget* topWidget, int kind);
    ~WaveLabelView() override;

    int ViewKind() const override { return kind; }
    void SetConfiguration(WavesCfg* configuration) { cfg = configuration; }
    // Where the vertical offset shared with the wave view is read.
    void SetOffsetSource(std::function<int()> source) { offsetSource = std::move(source); }

    // Rebuilds and redraws the labels of the visible rows (refresh worker,
    // under the refresh lock). recomputeWidths: the widest text is measured
    // again; forceRedraw: every label is composed again.
    void Refresh(bool recomputeWidths, bool forceRedraw);
    void MarkAllRedraw(bool mark);
    // Deletes every label.
    void Clear();
    // The images of the labels of these rows (current labels first, then
    // spare ones); rows without a label are skipped.
    QVector<QImage> LabelImages(const QVector<CfgObject*>& rows);
    // The current labels, in display order. Under the label lock.
    const QVector<WaveObject*>& Labels() const { return current; }
    int WidestText() const { return widestText; }
    int HorizontalOffset() const { return hOffset.load(); }
    QScrollBar* HScrollbar() const { return hScrollbar; }
    DrawingWidget* Drawing() const { return drawingWidget; }

Q_SIGNALS:
    void UserActionEvent(UserAction* action);

protected:
    virtual WaveLabel* CreateLabel(CfgObject* row) = 0;
    virtual QString LabelText(const CfgObject* row) const = 0;
    virtual int LabelTextWidth(const CfgObject* row) const = 0;
    // Where the row's label starts its text (WaveLabel::SetIndent lays it
    // out); 0 unless the column indents.
    virtual int LabelTextX(const CfgObject* row) const { return 0; }
    virtual void HScrollBarChangedSlot(int value);
    virtual bool ShortNames() const { return false; }
    // The rows whose texts set the widest text, their widths measured.
    virtual QVector<CfgObject*> MeasuredRows() = 0;
    QRecursiveMutex* LabelLock() const { return labelLock; }
    int SharedVerticalOffset() const { return offsetSource ? offsetSource() : verticalOffset; }
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateMaxTextWidth();
    // GUI thread: the scroll bar's range for the widest text.
    void DefineHScrollbar();

    int kind;
    QRecursiveMutex* labelLock;
    QScrollBar* hScrollbar = nullptr;
    QVector<WaveObject*> current;
    QVector<WaveLabel*> spare;
    int widestText = 0;
    int lastWidth = 0;
    std::atomic<int> hOffset{0};
    std::atomic<int> viewWidth{0};
    std::function<int()> offsetSource;
};

class WaveNameView : public WaveLabelView
{
    Q_OBJECT
public:
    WaveNameView(QWidget* parent, WavesCfg* cfg, QRecursiveMutex* labelLock, QWidget* secondWidget = nullptr,
                 QLayout* layout = nullptr, QWidget* topWidget = nullptr);

    // The row under a point of the drawing surface, or null.
    CfgObject* ObjectAt(const QPoint& point) const;
    // Whether the point lies on the expander of a bus or group row (left of
    // its text); *objectId gets the row's id.
    bool HitExpander(const QPoint& point, quint32* objectId) const;
    // On an expander: inverts the row's expanded flag and rebuilds the
    // display list; *newState gets the new flag.
    bool ToggleExpand(const QPoint& point, quint32* objectId, bool* newState);
    bool ShortSignalNames() const;
    // Returns the previous flag.
    bool SetShortSignalNames(bool value);

protected:
    WaveLabel* CreateLabel(CfgObject* row) override;
    QString LabelText(const CfgObject* row) const override;
    int LabelTextWidth(const CfgObject* row) const override;
    int LabelTextX(const CfgObject* row) const override;
    void HScrollBarChangedSlot(int value) override;
    bool ShortNames() const override { return ShortSignalNames(); }
    // Every row of the display list.
    QVector<CfgObject*> MeasuredRows() override;
};

class WaveValueView : public WaveLabelView
{
    Q_OBJECT
public:
    WaveValueView(QWidget* parent, WavesCfg* cfg, QRecursiveMutex* labelLock, QWidget* secondWidget = nullptr,
                  QLayout* layout = nullptr, QWidget* topWidget = nullptr);

protected:
    WaveLabel* CreateLabel(CfgObject* row) override;
    QString LabelText(const CfgObject* row) const override;
    int LabelTextWidth(const CfgObject* row) const override;
    void HScrollBarChangedSlot(int value) override;
    // The rows in sight: only their values are read at the marker.
    QVector<CfgObject*> MeasuredRows() override;
};

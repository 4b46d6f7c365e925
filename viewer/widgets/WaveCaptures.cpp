#include "WaveCaptures.h"

#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/WavesCfg.h"

#include "common/ZarGuiRequest.h"

#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QColor CapturesPresetColor(const WavesCfg* cfg, const QColor& colour)
{
    const SyrinthPersistentSettings* settings = cfg ? const_cast<WavesCfg*>(cfg)->Shared().settings : nullptr;
    return settings ? settings->PresetColor(colour) : colour;
}

QPalette TransparentPalette(QPalette palette)
{
    palette.setColor(QPalette::Window, Qt::transparent);
    return palette;
}

}  // namespace

// ---------------------------------------------------------------------------
// WaveCapturesRuler

WaveCapturesRuler::WaveCapturesRuler(CapturesState* state, QWidget* parent) : WaveRuler(parent), state(state)
{
    Render();
}

void WaveCapturesRuler::Render()
{
    const QColor bg = Background();
    const QColor fg = Foreground();
    if (!EnsureImage())
        return;
    // A paint may copy the image while a worker draws into it; the image
    // itself stays while the ruler keeps its size.
    QPainter painter(image.get());
    if (!formatter.GlyphsMatch(bg, fg))
        formatter.BuildGlyphs(bg, fg);
    formatter.UpdateUnits();
    painter.fillRect(image->rect(), bg);
    summary.clear();
    if (state->first == 0 && state->last == 0)
        return;
    const int width = image->width();
    const WaveTickSpacing spacing =
        TickSpacing(state->range, width, formatter.CollectGlyphs(qint64(state->last)));
    majorStep = spacing.major;
    minorStep = spacing.minor;
    if (state->Dense(width)) {
        DrawSummary(painter);
        return;
    }
    const quint64 first = state->CaptureIndex(state->first);
    const quint64 last = state->CaptureIndex(state->last);
    for (quint64 capture = first; capture <= last; ++capture) {
        DrawBaseLine(painter);
        DrawTicks(painter, capture);
        DrawTriggerFlag(painter, capture);
        if (capture == ~quint64(0))
            break;
    }
}

void WaveCapturesRuler::DrawBaseLine(QPainter& painter)
{
    painter.setPen(QPen(CapturesPresetColor(cfg, Qt::lightGray), 1));
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

void WaveCapturesRuler::DrawSummary(QPainter& painter)
{
    const int w = width();
    const int h = height();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QBrush(QColor(255, 255, 255, 25), Qt::SolidPattern));
    painter.drawRect(0, 0, w - 1, h - 1);
    painter.setBrush(Qt::NoBrush);
    DrawBaseLine(painter);
    const quint64 count = state->CaptureIndex(state->last) - state->CaptureIndex(state->first) + 1;
    const QString text = tr("Number of captures displayed : %1").arg(count);
    summary = text;
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    QFont summaryFont(font);
    summaryFont.setPixelSize(13);
    painter.setFont(summaryFont);
    painter.setPen(CapturesPresetColor(cfg, Qt::lightGray));
    painter.drawText(QRect(w / 2 - textWidth / 2, 0, w / 2 + textWidth / 2, h), text, QTextOption());
}

void WaveCapturesRuler::DrawTicks(QPainter& painter, quint64 capture)
{
    const qint64 perCapture = qint64(cfg ? cfg->SamplesPerCapture() : 0);
    const qint64 trigger = qint64(cfg ? cfg->TriggerPosition() : 0);
    const qint64 c0 = qint64(capture) * perCapture;
    const qint64 start = std::max(qint64(state->first), c0);
    const qint64 end = std::min(qint64(state->last), c0 + perCapture);
    const qint64 t = std::min(std::max(c0 + trigger, start), end);
    if (majorStep == 0)
        return;
    const int w = width();
    const int h = height();
    const QPen pen(CapturesPresetColor(cfg, Qt::lightGray), 1);
    for (const bool forwards : {true, false}) {
        qint64 minor = std::max<qint64>(1, qint64(std::trunc(minorStep)));
        qint64 major = qint64(majorStep);
        if (!forwards) {
            minor = -minor;
            major = -major;
        }
        qint64 nextMajor = t;
        for (qint64 a = t; forwards ? a <= end : a >= start; a += minor) {
            const int x = int(state->Pixel(quint64(a), w));
            QPen tickPen(pen);
            if (a == nextMajor) {
                tickPen.setWidth(2);
                painter.setPen(tickPen);
                painter.drawLine(x, h - 1, x, h - 6);
                nextMajor += major;
                // The time relative to the capture's trigger.
                if (perCapture > 0) {
                    const qint64 v = (a % perCapture) - trigger;
                    if (v != 0) {
                        const QImage label = formatter.RenderValue(v);
                        if (!label.isNull())
                            painter.drawImage(RulerLabelLeft(x, label.width(), w), 0, label);
                    }
                }
            } else {
                painter.setPen(tickPen);
                painter.drawLine(x, h - 1, x, h - 4);
            }
        }
    }
}

void WaveCapturesRuler::DrawTriggerFlag(QPainter& painter, quint64 capture)
{
    const quint64 perCapture = cfg ? cfg->SamplesPerCapture() : 0;
    const quint64 trigger = cfg ? cfg->TriggerPosition() : 0;
    const quint64 b = capture * perCapture + trigger;
    if (b < state->first)
        return;
    const int h = height();
    const int c = int(state->Pixel(b, width()));
    const QColor red = CapturesPresetColor(cfg, Qt::red);
    painter.setPen(red);
    painter.setBrush(red);
    painter.drawPolygon(QPolygon({QPoint(c, h - 1), QPoint(c - 5, h - 6), QPoint(c + 5, h - 6)}));
    painter.setBrush(Qt::NoBrush);
    const QString number = QString::number(capture + 1);
    const int w = QFontMetrics(font).horizontalAdvance(number);
    const int half = (w + 1) / 2;
    painter.drawPolyline(QPolygon({QPoint(c - half - 4, h - 6), QPoint(c - half - 4, 0), QPoint(c + half + 4, 0),
                                   QPoint(c + half + 4, h - 6)}));
    painter.setFont(font);
    painter.drawText(QRect(c - half, 1, c + half, h - 7), number, QTextOption());
}

// ---------------------------------------------------------------------------
// WaveCaptureTriggerMarker

WaveCaptureTriggerMarker::WaveCaptureTriggerMarker(CapturesState* state, QWidget* parent)
    : QPaintingWidget(parent), state(state)
{
    setPalette(TransparentPalette(palette()));
}

void WaveCaptureTriggerMarker::SetDrawingRect(const QRect& rect)
{
    drawingRect = rect;
    ZarGuiRequest::Run(this, [this, rect] { resize(rect.size()); });
}

void WaveCaptureTriggerMarker::paintEvent(QPaintEvent*)
{
    QRecursiveMutex unused;
    QMutexLocker lock(labelLock ? labelLock : &unused);
    const int w = drawingRect.width();
    if ((state->first == 0 && state->last == 0) || state->Dense(w))
        return;
    const quint64 first = state->CaptureIndex(state->first);
    const quint64 last = state->CaptureIndex(state->last);
    if (last < first)
        return;
    const quint64 perCapture = cfg ? cfg->SamplesPerCapture() : 0;
    const quint64 trigger = cfg ? cfg->TriggerPosition() : 0;
    // The overlay lies over the wave area: its own top is the area's.
    const int y0 = 0;
    const int h0 = height();
    QPainter painter(this);
    QPen pen(CapturesPresetColor(cfg, Qt::red), 1, Qt::DotLine);
    painter.setPen(pen);
    for (quint64 i = first; i <= last; ++i) {
        const quint64 c0 = i * perCapture;
        const int x0 = int(state->Pixel(c0, w));
        if (i % 2 == 1)
            painter.fillRect(QRect(x0, y0, int(state->Pixel(c0 + perCapture, w)) - x0, h0 - 1),
                             QColor(255, 255, 255, 25));
        const int xt = int(state->Pixel(c0 + trigger, w));
        painter.drawLine(xt, y0, xt, h0 - 1);
        if (i == ~quint64(0))
            break;
    }
}

// ---------------------------------------------------------------------------
// WaveCaptures

WaveCaptures::WaveCaptures(QWidget* parent) : QPaintingWidget(parent)
{
    setPalette(TransparentPalette(palette()));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    nameLabel = new WaveCapturesLabel;
    valueLabel = new WaveCapturesLabel;
    ruler = new WaveCapturesRuler(&state);
    triggerMarker = new WaveCaptureTriggerMarker(&state, this);
}

void WaveCaptures::SetRange(quint64 first, quint64 last)
{
    state.SetRange(first, last);
    ruler->Render();
    // The ruler may outlive this bar (it lives where the panel put it): the
    // queued call holds the ruler itself, whose end drops the call.
    WaveCapturesRuler* rulerNow = ruler;
    QMetaObject::invokeMethod(ruler, [rulerNow] { rulerNow->update(); }, Qt::QueuedConnection);
}

void WaveCaptures::SetDrawingRect(const QRect& rect)
{
    drawingRect = rect;
    triggerMarker->SetDrawingRect(rect);
    ZarGuiRequest::Run(this, [this, rect] {
        setGeometry(rect);
        raise();
    });
}

void WaveCaptures::SetWavesCfg(WavesCfg* configuration)
{
    cfg = configuration;
    ruler->SetWavesCfg(configuration);
    nameLabel->SetWavesCfg(configuration);
    valueLabel->SetWavesCfg(configuration);
    triggerMarker->SetWavesCfg(configuration);
    state.cfg = configuration;
}

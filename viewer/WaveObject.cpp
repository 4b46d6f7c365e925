#include "WaveObject.h"

#include "CfgObject.h"
#include "WaveEvent.h"
#include "WaveLabel.h"

#include "sdf/SignalValue.h"

#include <QMutexLocker>

// ---------------------------------------------------------------------------
// WaveObject

WaveObject::WaveObject(CfgObject* cfg, QRecursiveMutex* labelLock) : cfg(nullptr), labelLock(labelLock)
{
    WaveObject::SetCfg(cfg);
}

WaveObject::~WaveObject()
{
    if (painter && painter->isActive())
        painter->end();
}

void WaveObject::SetCfg(CfgObject* newCfg)
{
    cfg = newCfg;
    objectId = cfg ? cfg->Id() : 0;
    font = QFont(QStringLiteral("Arial"));
    font.setPixelSize(10);
    font.setStyleStrategy(QFont::NoAntialias);
}

void WaveObject::SetFont(const QFont& newFont)
{
    font.setPointSizeF(newFont.pointSizeF() > 0 ? newFont.pointSizeF() : font.pointSizeF());
    font.setFamily(newFont.family());
    font.setStyleStrategy(QFont::NoAntialias);
}

void WaveObject::ClearImage()
{
    if (image)
        image->fill(Qt::transparent);
}

void WaveObject::MakeImage(int height)
{
    if (painter && painter->isActive())
        painter->end();
    painter.reset();
    {
        QMutexLocker lock(labelLock);
        image = std::make_unique<QImage>(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    }
    painter = std::make_unique<QPainter>(image.get());
}

// ---------------------------------------------------------------------------
// Wave

Wave::Wave(WaveCfg* wave, QRecursiveMutex* labelLock, WaveEvent* rawPrototype, WaveEvent* foldedPrototype)
    : WaveObject(wave, labelLock), waveCfg(wave), eventPool(new WaveEventPool(rawPrototype, foldedPrototype))
{
    Wave::SetCfg(wave);
    font.setPixelSize(11);
    pen.setWidth(1);
}

Wave::~Wave() = default;

void Wave::SetCfg(CfgObject* newCfg)
{
    WaveObject::SetCfg(newCfg);
    waveCfg = static_cast<WaveCfg*>(newCfg);
    signalId = waveCfg ? waveCfg->SignalId() : 0;
    widthBits = waveCfg ? waveCfg->Width() : 0;
    imageCache.ReleaseAll();
}

QColor Wave::Fill() const
{
    return keySelected ? SelectionColor() : keyBackground;
}

void Wave::Prepare(bool folded, const WavePaintStyle& style, const QColor& waveColour)
{
    const int height = std::max<int>(int(waveCfg->Height()), 1);
    const bool remake = !image || image->width() != std::max(width, 1) || image->height() != height;
    keyName = waveCfg->Name();
    keySelected = waveCfg->Selected();
    keyBackground = style.background;
    keyForeground = waveColour;
    if (remake || waveCfg->Redraw()) {
        if (remake) {
            imageCache.ReleaseAll();
            MakeImage(height);
        }
        painter->fillRect(image->rect(), style.background);
        if (keySelected)
            painter->fillRect(image->rect(), SelectionColor());
    }
    if (pen.color() != waveColour)
        pen.setColor(waveColour);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(pen);
    if (painter->font() != font)
        painter->setFont(font);
    eventPool->Select(folded);
}

void Wave::AddFirstEvent(SignalValue* value)
{
    eventPool->First(true)->SetFrom(value);
}

void Wave::AddNextEvent(SignalValue* value)
{
    eventPool->Next(true)->SetFrom(value);
}

void Wave::DrawEvents(bool) {}

bool Wave::EventValid(const WaveEvent* event)
{
    return event->valid;
}

bool Wave::ShowCachedImage(const WavePaintStyle& style, const QColor& waveColour)
{
    if (!image || !waveCfg)
        return false;
    const bool selected = waveCfg->Selected();
    const QColor fill = selected ? SelectionColor() : style.background;
    bool current = false;
    const QImage* stored =
        imageCache.FindWaveImage(waveCfg->Name(), fill, waveColour, selected, origin, scale, &current);
    if (!stored)
        return false;
    if (current)
        return true;
    painter->drawImage(0, 0, *stored);
    SetDirty(true);
    return true;
}

void Wave::StoreInImageCache()
{
    if (image)
        imageCache.StoreWaveImage(keyName, Fill(), keyForeground, keySelected, *image, origin, scale);
}

// ---------------------------------------------------------------------------
// The three kinds

WaveBit::WaveBit(WaveCfg* wave, QRecursiveMutex* labelLock)
    : Wave(wave, labelLock, new WaveEventBitRaw, new WaveEventBitFolded)
{
}

void WaveBit::Prepare(bool folded, const WavePaintStyle& style, const QColor& waveColour)
{
    Wave::Prepare(folded, style, waveColour);
    line.Setup(waveCfg, painter.get(), style);
}

void WaveBit::DrawEvents(bool folded)
{
    if (!image)
        return;
    line.SetGeometry(image->width(), origin, scale);
    double lastX = -1.0;
    ForEachPair([&](const WaveEvent* e, const WaveEvent* n, bool isLast) {
        if (folded)
            line.DrawFolded(e, n, isLast, lastX);
        else
            line.DrawRaw(e, n, isLast, lastX);
    });
}

WaveBus::WaveBus(WaveCfg* wave, QRecursiveMutex* labelLock)
    : Wave(wave, labelLock, new WaveEventBusRaw(wave), new WaveEventBusFolded(wave))
{
}

void WaveBus::Prepare(bool folded, const WavePaintStyle& style, const QColor& waveColour)
{
    Wave::Prepare(folded, style, waveColour);
    cell.Setup(waveCfg, painter.get(), style, waveColour);
}

void WaveBus::DrawEvents(bool folded)
{
    if (!image)
        return;
    cell.SetGeometry(image->width(), origin, scale);
    quint32 lastX = 0xFFFFFFFF;
    ForEachPair([&](const WaveEvent* e, const WaveEvent* n, bool isLast) {
        if (folded)
            cell.DrawFolded(e, n, isLast, lastX);
        else
            cell.DrawRaw(e, n, isLast, lastX);
    });
}

WaveAnalog::WaveAnalog(WaveCfg* wave, QRecursiveMutex* labelLock)
    : Wave(wave, labelLock, new WaveEventAnalogRaw(wave), new WaveEventAnalogFolded(wave))
{
}

void WaveAnalog::Prepare(bool folded, const WavePaintStyle& style, const QColor& waveColour)
{
    Wave::Prepare(folded, style, waveColour);
    line.Setup(waveCfg, painter.get(), style);
}

void WaveAnalog::DrawEvents(bool folded)
{
    if (!image)
        return;
    line.SetGeometry(image->width(), origin, scale);
    bool first = true;
    ForEachPair([&](const WaveEvent* e, const WaveEvent* n, bool isLast) {
        if (folded)
            line.DrawFolded(e, n, first, isLast);
        else
            line.DrawRaw(e, n, first, isLast);
        first = false;
    });
}

// ---------------------------------------------------------------------------

namespace {

int KindFor(const CfgObject* cfg)
{
    switch (cfg->Type()) {
    case CfgObject::Wave: {
        const auto* wave = static_cast<const WaveCfg*>(cfg);
        if (wave->Width() < 2)
            return Wave::BitKind;
        return wave->Analog() ? Wave::AnalogKind : Wave::BusKind;
    }
    case CfgObject::Separator:
        return 4;
    case CfgObject::Group:
        return 5;
    default:
        return 0;
    }
}

}  // namespace

WaveObject* MakeWaveObject(CfgObject* cfg, QRecursiveMutex* labelLock)
{
    switch (KindFor(cfg)) {
    case Wave::BitKind:
        return new WaveBit(static_cast<WaveCfg*>(cfg), labelLock);
    case Wave::BusKind:
        return new WaveBus(static_cast<WaveCfg*>(cfg), labelLock);
    case Wave::AnalogKind:
        return new WaveAnalog(static_cast<WaveCfg*>(cfg), labelLock);
    case 4:
        return new WaveSeparator(cfg, labelLock);
    case 5:
        return new WaveGroup(cfg, labelLock);
    default:
        return nullptr;
    }
}

bool WaveObjectFits(const WaveObject* object, const CfgObject* cfg)
{
    if (!object || object->Cfg() != cfg || object->ObjectId() != cfg->Id() || object->Kind() != KindFor(cfg))
        return false;
    if (cfg->Type() != CfgObject::Wave)
        return true;
    const auto* wave = static_cast<const Wave*>(object);
    const auto* row = static_cast<const WaveCfg*>(cfg);
    return wave->SignalId() == row->SignalId() && wave->WidthBits() == row->Width();
}

#include "WaveObject.h"

#include "viewer/model/CfgObject.h"
#include "WaveLabel.h"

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

Wave::Wave(WaveCfg* wave, QRecursiveMutex* labelLock) : WaveObject(wave, labelLock), waveCfg(wave)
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

void Wave::Prepare(const WavePaintStyle& style, const QColor& waveColour)
{
    keyName = waveCfg->Name();
    keySelected = waveCfg->Selected();
    keyBackground = style.background;
    keyForeground = waveColour;
    preparedHeight = std::max<int>(int(waveCfg->Height()), 1);
    preparedRedraw = waveCfg->Redraw();
    // At least one byte, so that a row without a width still has a value.
    valueBytes = int(qBound<quint32>(1, waveCfg->WidthBytes(), 0xFFFF));
}

bool Wave::Paint(SdfRangeReader& reader, quint64 paintOrigin, double paintScale, bool folded)
{
    SdfRangeReader::Entry batch[Batch];
    const int n = reader.Read(batch, Batch);
    if (n == 0)
        return false;
    origin = paintOrigin;
    scale = paintScale;
    const bool remake = !image || image->width() != std::max(width, 1) || image->height() != preparedHeight;
    if (remake || preparedRedraw) {
        if (remake) {
            imageCache.ReleaseAll();
            MakeImage(preparedHeight);
        }
        painter->fillRect(image->rect(), keyBackground);
        if (keySelected)
            painter->fillRect(image->rect(), SelectionColor());
    }
    if (pen.color() != keyForeground)
        pen.setColor(keyForeground);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(pen);
    if (painter->font() != font)
        painter->setFont(font);
    WaveRowCanvas canvas;
    canvas.Begin(image.get(), painter.get(), keyForeground);
    const WaveCellValues values(reader.View(), valueBytes, reader.CellSize());
    DrawCells(reader, batch, n, canvas, values, folded);
    StoreInImageCache();
    // Only a finished image is composed.
    SetDirty(true);
    return true;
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

#include "WaveLabel.h"

#include "viewer/model/CfgObject.h"
#include "viewer/model/SyrinthPersistentSettings.h"

#include <QFontMetrics>
#include <QMutexLocker>
#include <QPainterPath>

#include <algorithm>
#include <functional>

namespace {

constexpr int IconSize = 14;
constexpr int GroupIconSize = 16;

// An icon from the resources, scaled to size x size; where the resource is
// missing, a small drawing of the same meaning.
QImage LoadIcon(const QString& path, int size, const std::function<void(QPainter&, int)>& fallback)
{
    QImage image(path);
    if (!image.isNull())
        return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    image = QImage(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Qt::lightGray));
    fallback(painter, size);
    return image;
}

void Triangle(QPainter& painter, const QPointF& a, const QPointF& b, const QPointF& c)
{
    QPainterPath path(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    painter.drawPath(path);
}

const QImage& ArrowDown()
{
    static const QImage icon = LoadIcon(QStringLiteral(":/images/arrow-down.png"), IconSize, [](QPainter& p, int s) {
        Triangle(p, QPointF(2, 4), QPointF(s - 2, 4), QPointF(s / 2.0, s - 3));
    });
    return icon;
}

const QImage& ArrowRight()
{
    static const QImage icon = LoadIcon(QStringLiteral(":/images/arrow-right.png"), IconSize, [](QPainter& p, int s) {
        Triangle(p, QPointF(4, 2), QPointF(4, s - 2), QPointF(s - 3, s / 2.0));
    });
    return icon;
}

const QImage& SingleBit()
{
    static const QImage icon = LoadIcon(QStringLiteral(":/images/single-bit.png"), IconSize, [](QPainter& p, int s) {
        p.drawRect(QRectF(s / 2.0 - 2, s / 2.0 - 2, 4, 4));
    });
    return icon;
}

const QImage& GroupIcon(bool expanded)
{
    static const QImage collapsed =
        LoadIcon(QStringLiteral(":/images/icons/group_collapsed.png"), GroupIconSize,
                 [](QPainter& p, int s) { p.drawRect(QRectF(2, 4, s - 4, s - 8)); });
    static const QImage open = LoadIcon(QStringLiteral(":/images/icons/group_expanded.png"), GroupIconSize,
                                        [](QPainter& p, int s) { p.drawRect(QRectF(2, 3, s - 4, s - 5)); });
    return expanded ? open : collapsed;
}

}  // namespace

// ---------------------------------------------------------------------------
// WaveLabel

WaveLabel::WaveLabel(CfgObject* cfg, QRecursiveMutex* labelLock) : WaveObject(cfg, labelLock) {}

const QImage* WaveLabel::ArrowDownIcon()
{
    return &ArrowDown();
}

const QImage* WaveLabel::ArrowRightIcon()
{
    return &ArrowRight();
}

const QImage* WaveLabel::SingleBitIcon()
{
    return &SingleBit();
}

void WaveLabel::SetObject(CfgObject* object)
{
    SetCfg(object);
    if (hasViewerFont)
        SetFont(viewerFont);
}

void WaveLabel::SetColourSource(const SyrinthPersistentSettings* source)
{
    settings = source;
    hasViewerFont = settings != nullptr;
    if (!hasViewerFont)
        return;
    viewerFont = settings->Font();
    SetFont(viewerFont);
}

QString WaveLabel::Text() const
{
    return QStringLiteral("-");
}

QString WaveLabel::ShownText(bool shortNames) const
{
    const QString text = Text();
    if (!shortNames)
        return text;
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? text : text.mid(slash + 1);
}

void WaveLabel::SetIndent(int indent)
{
    if (icon) {
        iconX = indent;
        indent += 20;
    }
    PlaceText(indent);
}

void WaveLabel::PlaceText(int x)
{
    if (x == textX)
        return;
    textX = x;
    // A label moved in or out of a group keeps its renderings otherwise,
    // and showed its name where it stood before.
    QMutexLocker lock(labelLock);
    imageCache.ReleaseAll();
}

void WaveLabel::Draw(int newOffset, int newWidth, int height, bool shortNames)
{
    offset = newOffset;
    Resize(newWidth, height);
    DrawText(shortNames);
    DrawIcon();
}

void WaveLabel::Repaint(int newOffset, bool shortNames)
{
    offset = newOffset;
    if (!image)
        return;
    DrawText(shortNames);
    DrawIcon();
}

void WaveLabel::Resize(int newWidth, int height)
{
    newWidth = std::max(newWidth, 1);
    height = std::max(height, 1);
    if (image && image->width() == newWidth && image->height() == height && !(cfg && cfg->Redraw()))
        return;
    if (painter && painter->isActive())
        painter->end();
    painter.reset();
    {
        QMutexLocker lock(labelLock);
        if (!image || image->size() != QSize(newWidth, height)) {
            // Renderings of another size are of no more use.
            imageCache.ReleaseAll();
            image = std::make_unique<QImage>(newWidth, height, QImage::Format_RGB32);
        }
        width = newWidth;
        image->fill(Qt::transparent);
    }
    painter = std::make_unique<QPainter>(image.get());
}

QColor WaveLabel::TextColourOf(const QColor& colour) const
{
    return settings ? settings->TextColor(colour) : colour;
}

QColor WaveLabel::Background() const
{
    const QColor colour = settings ? settings->BackgroundColor() : QColor();
    return colour.isValid() ? colour : QColor(Qt::black);
}

void WaveLabel::DrawText(bool shortNames)
{
    if (!image || !painter)
        return;
    const QColor textColour = TextColourOf(Color());
    const QColor background = Background();
    const bool selected = cfg && cfg->Selected();
    const QColor key = selected ? SelectionTint() : background;
    const QString shown = ShownText(shortNames);
    {
        QMutexLocker lock(labelLock);
        bool wasCurrent = false;
        if (const QImage* cached = imageCache.FindLabelImage(shown, key, textColour, selected, &wasCurrent)) {
            DrawRendering(*cached);
            return;
        }
    }
    // The stored rendering is made at offset 0, so that a horizontal
    // scroll only shifts it; it holds the whole text, which a rendering of
    // the view's width cut off where the column ended, so that the end of
    // a long name never came into sight.
    const int textWidth = QFontMetrics(font).horizontalAdvance(shown);
    QImage rendering(std::max(image->width(), textX + textWidth + 8), image->height(), QImage::Format_RGB32);
    {
        QPainter p(&rendering);
        p.fillRect(rendering.rect(), background);
        if (selected)
            p.fillRect(rendering.rect(), SelectionTint());
        p.setFont(font);
        p.setPen(textColour);
        p.drawText(QRect(textX, 0, rendering.width() - textX, rendering.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   shown);
    }
    {
        QMutexLocker lock(labelLock);
        imageCache.StoreLabelImage(shown, key, textColour, selected, rendering);
    }
    DrawRendering(rendering);
}

void WaveLabel::DrawRendering(const QImage& rendering)
{
    // Scrolled past the rendering's end, the row shows its background: the
    // image holds the text drawn before otherwise.
    if (rendering.width() - offset < image->width())
        painter->fillRect(image->rect(), QColor(rendering.pixel(rendering.width() - 1, 0)));
    painter->drawImage(-offset, 0, rendering);
    SetDirty(true);
}

void WaveLabel::DrawIcon()
{
    if (!icon || !painter || !image)
        return;
    painter->drawImage(iconX - offset + 1, (image->height() - icon->height()) / 2, *icon);
}

void WaveLabel::DrawBlank(const WavePaintStyle& style)
{
    if (!cfg)
        return;
    const int height = std::max<int>(int(cfg->Height()), 1);
    if (!image || image->width() != std::max(width, 1) || image->height() != height || cfg->Redraw())
        MakeImage(height);
    painter->fillRect(image->rect(), style.background);
    SetDirty(true);
}

// ---------------------------------------------------------------------------
// Names

WaveName::WaveName(CfgObject* cfg, QRecursiveMutex* labelLock) : WaveLabel(cfg, labelLock)
{
    icon = SingleBitIcon();
}

QColor WaveName::Color() const
{
    return cfg ? cfg->NameColor() : QColor(Qt::white);
}

QString WaveName::Text() const
{
    return cfg ? cfg->Name() : QString();
}

void WaveExpandableLabel::ChooseIcon()
{
    icon = cfg && cfg->Expanded() ? ArrowDownIcon() : ArrowRightIcon();
}

void WaveExpandableLabel::SetIndent(int indent)
{
    // The text goes 20 pixels right of the arrow, chosen or not yet.
    iconX = indent;
    PlaceText(indent + 20);
}

void WaveExpandableLabel::Draw(int newOffset, int newWidth, int height, bool shortNames)
{
    ChooseIcon();
    WaveLabel::Draw(newOffset, newWidth, height, shortNames);
}

QColor WaveNameExpandable::Color() const
{
    return cfg ? cfg->NameColor() : QColor(Qt::white);
}

QString WaveNameExpandable::Text() const
{
    return cfg ? cfg->Name() : QString();
}

// ---------------------------------------------------------------------------
// Separators and groups

void WaveSeparator::SetIndent(int)
{
    // Never indented: its text at 20, between its lines.
    PlaceText(20);
}

void WaveSeparator::Draw(int newOffset, int newWidth, int height, bool shortNames)
{
    PlaceText(20);
    WaveLabel::Draw(newOffset, newWidth, height, shortNames);
    DrawLines();
}

void WaveSeparator::Repaint(int newOffset, bool shortNames)
{
    WaveLabel::Repaint(newOffset, shortNames);
    DrawLines();
}

QColor WaveSeparator::Color() const
{
    return cfg ? cfg->NameColor() : QColor(Qt::white);
}

QString WaveSeparator::Text() const
{
    return cfg ? cfg->Name() : QString();
}

void WaveSeparator::DrawLines()
{
    if (!painter || !image)
        return;
    painter->setFont(font);
    const int textWidth = QFontMetrics(font).horizontalAdvance(Text());
    painter->setPen(QPen(TextColourOf(Color()), 2));
    const int y = image->height() / 2 + 1;
    painter->drawLine(0, y, textX - offset - 5, y);
    painter->drawLine(textX + textWidth - offset + 5, y, image->width(), y);
}

void WaveGroup::SetIndent(int indent)
{
    groupIconX = indent;
    PlaceText(indent + 20);
}

void WaveGroup::Repaint(int newOffset, bool shortNames)
{
    WaveLabel::Repaint(newOffset, shortNames);
    DrawIcon();
}

void WaveGroup::DrawIcon()
{
    if (!painter || !image)
        return;
    const QImage& groupIcon = GroupIcon(cfg && cfg->Expanded());
    painter->drawImage(groupIconX - offset + 1, (image->height() - groupIcon.height()) / 2, groupIcon);
}

QColor WaveGroup::Color() const
{
    return cfg ? cfg->NameColor() : QColor(Qt::white);
}

QString WaveGroup::Text() const
{
    return cfg ? cfg->Name() : QString();
}

// ---------------------------------------------------------------------------
// Values

QColor WaveValue::Color() const
{
    if (cfg && cfg->Type() == CfgObject::Wave)
        return static_cast<const WaveCfg*>(cfg)->ValueColor();
    return QColor();
}

QString WaveValue::Text() const
{
    if (cfg && cfg->Type() == CfgObject::Wave)
        return static_cast<const WaveCfg*>(cfg)->ValueText();
    return QString();
}

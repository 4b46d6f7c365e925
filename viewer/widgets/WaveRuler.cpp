#include "WaveRuler.h"

#include "viewer/model/CfgObject.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/UserAction.h"
#include "viewer/model/WavesCfg.h"

#include "common/ZarGuiRequest.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>

#include <cmath>

namespace {

const SyrinthPersistentSettings* SettingsOf(WavesCfg* cfg)
{
    return cfg ? cfg->Shared().settings : nullptr;
}

QColor BackgroundOf(WavesCfg* cfg)
{
    const SyrinthPersistentSettings* settings = SettingsOf(cfg);
    const QColor colour = settings ? settings->BackgroundColor() : QColor();
    return colour.isValid() ? colour : QColor(Qt::black);
}

}  // namespace

// ---------------------------------------------------------------------------
// WaveRuler

WaveRuler::WaveRuler(QWidget* parent) : QPaintingWidget(parent), font(QStringLiteral("Arial"))
{
    font.setPixelSize(10);
    font.setStyleStrategy(QFont::NoAntialias);
    setFixedHeight(20);
}

WaveRuler::~WaveRuler() = default;

void WaveRuler::SetWavesCfg(WavesCfg* configuration)
{
    cfg = configuration;
    formatter.SetWavesCfg(configuration);
}

QImage WaveRuler::Image() const
{
    QMutexLocker lock(&imageMutex);
    return image ? image->copy() : QImage();
}

void WaveRuler::resizeEvent(QResizeEvent* event)
{
    formatter.SetHeight(height());
    formatter.SetRect(contentsRect());
    QPaintingWidget::resizeEvent(event);
}

bool WaveRuler::EnsureImage()
{
    const QSize size = this->size();
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    QMutexLocker lock(&imageMutex);
    if (image && image->size() != size)
        image.reset();
    if (!image)
        image = std::make_unique<QImage>(size, QImage::Format_RGB32);
    return true;
}

void WaveRuler::DeleteImage()
{
    QMutexLocker lock(&imageMutex);
    image.reset();
}

void WaveRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QMutexLocker lock(&imageMutex);
    // A ruler that has drawn nothing for its size yet (the ruler of an
    // empty viewer, or one just resized) shows its background: painting
    // nothing would leave whatever the window showed there before, such as
    // another tab's ruler.
    if (!image || image->size() != size())
        painter.fillRect(rect(), Background());
    if (image)
        painter.drawImage(0, 0, *image);
}

QColor WaveRuler::Background() const
{
    return BackgroundOf(cfg);
}

QColor WaveRuler::Foreground() const
{
    const SyrinthPersistentSettings* settings = SettingsOf(cfg);
    return settings ? settings->PresetColor(Qt::lightGray) : QColor(Qt::lightGray);
}

// ---------------------------------------------------------------------------
// WaveTimeScaleRuler

WaveTimeScaleRuler::WaveTimeScaleRuler(QWidget* parent) : WaveRuler(parent) {}

void WaveTimeScaleRuler::SetRange(quint64 first, quint64 last)
{
    firstSample = first;
    lastSample = last;
    range = last - first;
    Render();
    QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

QVector<qint64> WaveTimeScaleRuler::Labels() const
{
    QMutexLocker lock(&imageMutex);
    return labels;
}

void WaveTimeScaleRuler::Render()
{
    QVector<qint64> drawn;
    // Whatever way the rendering ends, the labels are those drawn.
    struct KeepLabels
    {
        WaveTimeScaleRuler* ruler;
        QVector<qint64>& drawn;
        ~KeepLabels()
        {
            QMutexLocker lock(&ruler->imageMutex);
            ruler->labels = drawn;
        }
    } keep{this, drawn};
    const QColor bg = Background();
    const QColor fg = Foreground();
    if (!EnsureImage())
        return;
    // Rendering runs on a worker while the GUI thread may copy the image:
    // the image itself stays while the ruler keeps its size.
    QPainter painter(image.get());
    painter.fillRect(image->rect(), bg);
    if (!formatter.GlyphsMatch(bg, fg))
        formatter.BuildGlyphs(bg, fg);
    const int width = image->width();
    formatter.UpdateUnits();
    const int labelWidth = formatter.CollectGlyphs(qint64(lastSample));
    spacing = TickSpacing(range, width, labelWidth);
    // Fewer samples than labels that fit: every tick is labelled.
    allMajor = labelWidth > 0 && range < quint64((width / labelWidth) / 2);
    if (spacing.minor == 0)
        return;
    quint64 nextMajor = spacing.major == 0 ? 0 : spacing.major * ((firstSample + spacing.major - 1) / spacing.major);
    const double minor = spacing.minor;
    const double nextMinor =
        minor > 1 ? std::trunc(std::trunc((double(firstSample) + minor - 1) / minor) * minor) : double(firstSample);
    if (firstSample == 0 && lastSample == 0)
        return;
    QPen pen(fg, 1);
    painter.setPen(pen);
    painter.drawLine(0, 0, width - 1, 0);
    auto pixel = [&](quint64 a) -> qint64 {
        if (range == 0)
            return 0;
        const unsigned __int128 product = static_cast<unsigned __int128>(a - firstSample) * quint64(width);
        return qint64(product / range);
    };
    // Steps below one sample would only draw the same tick again.
    const double step = std::max(minor, 1.0);
    for (double p = nextMinor; pixel(quint64(std::trunc(p))) < width; p += step) {
        const bool major = quint64(std::trunc(p)) >= nextMajor || allMajor;
        if (major)
            p = double(nextMajor);
        const quint64 a = quint64(std::trunc(p));
        const int x = int(pixel(a));
        if (major) {
            painter.setPen(QPen(fg, 2));
            painter.drawLine(x, 2, x, 5);
            painter.setPen(pen);
            painter.setRenderHint(QPainter::Antialiasing, false);
            nextMajor += spacing.major;
            const QImage label = formatter.RenderValue(qint64(a));
            if (!label.isNull()) {
                painter.drawImage(RulerLabelLeft(x, label.width(), width), 7, label);
                drawn.append(qint64(a));
            }
        } else {
            painter.drawLine(x, 1, x, 3);
        }
    }
}

// ---------------------------------------------------------------------------
// Fillers and the button strip

WaveTimeScaleLabel::WaveTimeScaleLabel(QWidget* parent) : QPaintingWidget(parent)
{
    setFixedHeight(20);
}

void WaveTimeScaleLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(contentsRect(), BackgroundOf(cfg));
}

WaveTimeScaleButtons::WaveTimeScaleButtons(QWidget* parent) : WaveTimeScaleLabel(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    button = new QLabel(this);
    button->setObjectName(QStringLiteral("Warning Label"));
    const QPixmap icon(QStringLiteral(":/images/icons/Squeeze.png"));
    if (!icon.isNull())
        button->setPixmap(icon.scaled(16, 16));
    else
        button->setText(QStringLiteral("\u2194"));
    button->setToolTip(tr("Toggle between long and short signal names"));
    button->hide();
    row->addWidget(button);
    row->addStretch();
}

void WaveTimeScaleButtons::EnableButtons(bool enable)
{
    ZarGuiRequest::Run(this, [this, enable] { button->setVisible(enable); });
}

void WaveTimeScaleButtons::mousePressEvent(QMouseEvent* event)
{
    QWidget* child = childAt(event->pos());
    auto* label = qobject_cast<QLabel*>(child);
    if (!label) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (label != button)
        return;
    auto* action = new UserAction(UserActionSource::NameColumn, UserActionType::TimeScaleButton,
                                  UserActionThread::Worker);
    // Switching the names touches the column's widgets.
    action->setThreadType(UserActionThread::Gui);
    Q_EMIT UserActionEvent(action);
}

// ---------------------------------------------------------------------------
// The unit menu and the time scale

WaveTimeScaleContextMenu::WaveTimeScaleContextMenu(QWidget* parent) : QMenu(parent)
{
    const QStringList units = {"s", "ms", "us", "ns", "ps", "fs"};
    for (int i = 0; i < units.size(); ++i)
        addAction(units.at(i))->setData(i + 1);
    connect(this, &QMenu::triggered, this, [this, units](QAction* action) {
        const int number = action->data().toInt();
        if (number >= 1 && number <= units.size())
            chosen = units.at(number - 1);
    });
}

WaveTimeScale::WaveTimeScale(QWidget* parent) : QPaintingWidget(parent)
{
    buttons = new WaveTimeScaleButtons(this);
    label = new WaveTimeScaleLabel(this);
    ruler = new WaveTimeScaleRuler(this);
    connect(buttons, &WaveTimeScaleButtons::UserActionEvent, this, &WaveTimeScale::UserActionEvent);
    menuRunner = [](WaveTimeScaleContextMenu& menu) {
        menu.exec(QCursor::pos());
        return menu.ChosenUnit();
    };
}

void WaveTimeScale::SetWavesCfg(WavesCfg* configuration)
{
    cfg = configuration;
    ruler->SetWavesCfg(configuration);
    label->SetWavesCfg(configuration);
    buttons->SetWavesCfg(configuration);
}

void WaveTimeScale::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton || !cfg || cfg->ViewerUnit().isEmpty()) {
        QWidget::mousePressEvent(event);
        return;
    }
    WaveTimeScaleContextMenu menu(this);
    const QString unit = menuRunner(menu);
    if (unit.isEmpty())
        return;
    auto* action = new UserActionTimeUnit;
    action->unit = unit;
    action->apply = true;
    Q_EMIT UserActionEvent(action);
}

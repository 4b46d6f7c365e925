#include "WaveMarkers.h"

#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/UserAction.h"
#include "viewer/model/WaveMarkerRules.h"
#include "viewer/model/WavesCfg.h"

#include "common/ZarGuiRequest.h"
#include "common/ZarMsgBox.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int MarkerRowHeight = 20;

const SyrinthPersistentSettings* MarkerSettings(const WavesCfg* cfg)
{
    return cfg ? const_cast<WavesCfg*>(cfg)->Shared().settings : nullptr;
}

QColor MarkerBackground(const WavesCfg* cfg)
{
    const SyrinthPersistentSettings* settings = MarkerSettings(cfg);
    const QColor colour = settings ? settings->BackgroundColor() : QColor();
    return colour.isValid() ? colour : QColor(Qt::black);
}

QPen MarkerPen(const WavesCfg* cfg, bool current, bool locked, int width)
{
    QPen pen(WaveMarkerColor(cfg, current, locked));
    pen.setWidth(width);
    return pen;
}

}  // namespace

QColor WaveMarkerColor(const WavesCfg* cfg, bool current, bool locked)
{
    QColor colour;
    if (locked && current)
        colour = Qt::red;
    else if (locked)
        colour = Qt::darkRed;
    else if (current)
        colour = Qt::yellow;
    else
        colour = Qt::darkYellow;
    const SyrinthPersistentSettings* settings = MarkerSettings(cfg);
    return settings ? settings->PresetColor(colour) : colour;
}

// ---------------------------------------------------------------------------
// WaveMarkerLabel

WaveMarkerLabel::WaveMarkerLabel(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(MarkerRowHeight);
}

void WaveMarkerLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(contentsRect(), MarkerBackground(cfg));
}

// ---------------------------------------------------------------------------
// WaveMarkerPointer

WaveMarkerPointer::WaveMarkerPointer(const quint64& sample, const bool& locked, QWidget* parent)
    : QWidget(parent), font(QStringLiteral("Arial")), sample(sample), locked(locked)
{
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    setFixedHeight(MarkerRowHeight);
}

void WaveMarkerPointer::SetWavesCfg(WavesCfg* configuration)
{
    cfg = configuration;
    formatter.SetWavesCfg(configuration);
}

qint32 WaveMarkerPointer::PixelOf(quint64 value) const
{
    if (firstSample == 0 && lastSample == 0)
        return -1;
    return WaveMarkerRules::MarkerPixelOfSample(value, drawingRect.width(), firstSample, lastSample);
}

void WaveMarkerPointer::SetX(qint32 pos)
{
    const int width = drawingRect.width();
    if (pos < 0)
        x = -1;
    else if (pos >= width)
        x = width - 1;
    else
        x = pos;
    sampleX = PixelOf(sample);
}

void WaveMarkerPointer::SetRange(quint64 first, quint64 last)
{
    firstSample = first;
    lastSample = last;
    range = last - first;
}

QString WaveMarkerPointer::TimeText()
{
    formatter.UpdateUnits();
    return formatter.FormatText(sample);
}

void WaveMarkerPointer::DrawDistance(QPainter& painter, const QRect& segment, quint64 distance)
{
    if (segment.width() <= 0)
        return;
    const QColor background = MarkerBackground(cfg);
    painter.fillRect(segment, background);
    painter.setPen(QPen(Qt::lightGray, 1));
    const int left = segment.left();
    const int right = segment.left() + segment.width();
    const int height = segment.height();
    const int half = segment.top() + height / 2;
    painter.drawLine(left, half, right, half);
    if (segment.width() > 10) {
        painter.drawLine(left, half, left + 4, 5);
        painter.drawLine(left, half, left + 4, height - 5);
        painter.drawLine(right, half, right - 4, 5);
        painter.drawLine(right, half, right - 4, height - 5);
    }
    const QString text = formatter.FormatText(distance);
    const QFontMetrics metrics = painter.fontMetrics();
    const int textWidth = metrics.horizontalAdvance(text);
    if (textWidth >= segment.width() - 10)
        return;
    const QRect patch(left + (segment.width() - textWidth) / 2, 1, textWidth, segment.height());
    painter.fillRect(patch, background);
    // From a whole pixel, as the box's time.
    painter.drawText(QPoint(patch.left(), patch.top() + (patch.height() + metrics.ascent() - metrics.descent()) / 2),
                     text);
}

void WaveMarkerPointer::paintEvent(QPaintEvent* event)
{
    if (hidden) {
        event->accept();
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect(), MarkerBackground(cfg));
    painter.setPen(QPen(QColor(32, 32, 32), 1));
    painter.drawLine(0, 0, width(), 0);

    const QString text = TimeText();
    // The widths of the text as it is drawn: the sum of its characters'
    // widths falls short of the text laid out, which a box of that width
    // then clipped ("85" read "35").
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int b = metrics.horizontalAdvance(QStringLiteral("M%1M").arg(text));
    const int t = metrics.horizontalAdvance(text);

    // The neighbours among the markers below this one.
    const WaveMarkerInfo* left = nullptr;
    const WaveMarkerInfo* right = nullptr;
    for (const WaveMarkerInfo& other : following) {
        if (other.sample == ~quint64(0))
            continue;
        if (other.sample < sample && (!left || sample - other.sample < sample - left->sample))
            left = &other;
        if (other.sample > sample && (!right || other.sample - sample < right->sample - sample))
            right = &other;
    }
    const int h = height();
    const bool thisAfterLast = sample > lastSample;
    const bool thisBeforeFirst = sample < firstSample;
    if (left) {
        QRect segment(left->sampleX + 1, 1, (sampleX - left->sampleX) - b / 2 - 2, h - 2);
        if (left->sample < firstSample) {
            segment.setLeft(0);
            segment.setWidth(sampleX - b / 2 - 1);
        }
        if (thisAfterLast)
            segment.setWidth(width() - segment.left());
        DrawDistance(painter, segment, sample - left->sample);
    }
    if (right) {
        QRect segment(sampleX + b / 2 + 1, 1, (right->sampleX - sampleX) - b / 2 - 3, h - 2);
        if (right->sample > lastSample)
            segment.setWidth(width() - b / 2 - sampleX - 3);
        if (thisBeforeFirst) {
            const int rightEdge = segment.left() + segment.width();
            segment.setLeft(0);
            segment.setWidth(rightEdge);
        }
        DrawDistance(painter, segment, right->sample - sample);
    }

    // Every marker below reaches down through this row to its own.
    for (const WaveMarkerInfo& other : following) {
        if (other.sampleX < 0)
            continue;
        painter.setPen(MarkerPen(cfg, other.current, other.locked, other.current ? 2 : 1));
        painter.drawLine(other.sampleX, 0, other.sampleX, h);
    }

    if (sampleX >= 0 && x >= 0) {
        bool isCurrent = false;
        Q_EMIT IsCurrent(isCurrent);
        painter.setPen(MarkerPen(cfg, isCurrent, locked, 1));
        // Centred on the marker, but kept inside the bar: a marker near
        // either end shows its whole box.
        const int boxLeft = std::max(0, std::min(sampleX - b / 2, width() - 1 - b));
        boxRect = QRect(boxLeft, 1, b, h - 2);
        // Over the distance line that a box moved from its marker covers.
        painter.fillRect(boxRect, MarkerBackground(cfg));
        painter.drawRect(boxRect);
        // From a whole pixel: a text centred in a box lands on a fraction,
        // and its unsmoothed letters then sit unevenly ("0 .585").
        painter.drawText(QPoint(boxLeft + (b - t) / 2, (h + metrics.ascent() - metrics.descent()) / 2), text);
    }
}

void WaveMarkerPointer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier) {
        Q_EMIT SetCurrent();
        Q_EMIT MarkerMovePos(event->pos().x());
        Q_EMIT RequestUpdate(x);
    } else if (event->button() == Qt::RightButton) {
        Q_EMIT ShowContextMenu();
    }
}

void WaveMarkerPointer::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton || locked)
        return;
    if (event->modifiers() == Qt::NoModifier)
        Q_EMIT MarkerMovePos(event->pos().x());
    Q_EMIT RequestUpdate(x);
}

// ---------------------------------------------------------------------------
// WaveMarker

WaveMarker::WaveMarker(QObject* parent) : QObject(parent)
{
    nameRow = new WaveMarkerLabel;
    valueRow = new WaveMarkerLabel;
    pointer = new WaveMarkerPointer(sample, locked);
    connect(pointer, &WaveMarkerPointer::MarkerMovePos, this, &WaveMarker::MarkerMovePos);
    connect(pointer, &WaveMarkerPointer::ShowContextMenu, this, &WaveMarker::ShowContextMenu);
    connect(pointer, &WaveMarkerPointer::SetCurrent, this, &WaveMarker::SetCurrent);
    connect(pointer, &WaveMarkerPointer::IsCurrent, this, &WaveMarker::IsCurrent);
    connect(pointer, &WaveMarkerPointer::RequestUpdate, this, &WaveMarker::RequestUpdate);
}

WaveMarker::~WaveMarker()
{
    // The rows may already be gone with the column that held them.
    delete nameRow.data();
    delete valueRow.data();
    delete pointer.data();
}

void WaveMarker::SetShown(bool shown)
{
    if (pointer)
        pointer->SetHidden(!shown);
}

void WaveMarker::SetDrawingRect(const QRect& rect)
{
    drawingRect = rect;
    if (pointer)
        pointer->SetDrawingRect(rect);
}

void WaveMarker::SetWavesCfg(WavesCfg* cfg)
{
    if (pointer)
        pointer->SetWavesCfg(cfg);
    if (nameRow)
        nameRow->SetWavesCfg(cfg);
    if (valueRow)
        valueRow->SetWavesCfg(cfg);
}

void WaveMarker::UpdatePosition()
{
    if (pointer)
        pointer->SetX(WaveMarkerRules::MarkerPixelOfSample(sample, drawingRect.width(), firstSample, lastSample));
}

void WaveMarker::MarkerMovePos(qint32 pos)
{
    // A locked marker stays where it is drawn.
    if (locked && pointer)
        pos = pointer->X();
    quint64 moved = 0;
    if (!WaveMarkerRules::MarkerSampleAtPixel(pos, drawingRect.width(), firstSample, lastSample, &moved))
        return;
    sample = moved;
    if (!locked && pointer)
        pointer->SetX(pos);
}

void WaveMarker::MarkerMoveSample(quint64 sampleNr)
{
    sample = sampleNr;
    UpdatePosition();
}

void WaveMarker::SetHeight(int height)
{
    for (QWidget* row : {static_cast<QWidget*>(nameRow.data()), static_cast<QWidget*>(valueRow.data()),
                         static_cast<QWidget*>(pointer.data())})
        if (row)
            row->setFixedHeight(height);
}

void WaveMarker::SetRange(quint64 first, quint64 last)
{
    firstSample = first;
    lastSample = last;
    range = last - first;
    if (pointer)
        pointer->SetRange(first, last);
}

// ---------------------------------------------------------------------------
// WaveMarkerContextMenu

void WaveMarkerContextMenu::Rebuild()
{
    clear();
    addAction(tr("Add New"))->setData(1u);
    addAction(locked ? tr("Unlock") : tr("Lock"))->setData(2u);
    addSeparator();
    QAction* remove = addAction(tr("Remove"));
    remove->setData(3u);
    remove->setEnabled(removable);
}

// ---------------------------------------------------------------------------
// WaveMarkers

WaveMarkers::WaveMarkers(QWidget* parent) : QWidget(parent)
{
    QPalette transparent = palette();
    transparent.setColor(QPalette::Window, Qt::transparent);
    setPalette(transparent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    nameLayout = new QVBoxLayout;
    valueLayout = new QVBoxLayout;
    waveLayout = new QVBoxLayout;
    for (QVBoxLayout* layout : {nameLayout.data(), valueLayout.data(), waveLayout.data()}) {
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    menu = new WaveMarkerContextMenu(this);
    menuRunner = [](WaveMarkerContextMenu& shown) { return shown.exec(QCursor::pos()); };
}

WaveMarkers::~WaveMarkers()
{
    RemoveAll(false);
    DeleteStored();
    // Layouts that no column took are still ours.
    for (QVBoxLayout* layout : {nameLayout.data(), valueLayout.data(), waveLayout.data()})
        if (layout && !layout->parent())
            delete layout;
}

void WaveMarkers::RunOnGui(const std::function<void()>& work)
{
    // Checked on the GUI thread: the request may have been queued before
    // the window began to close.
    ZarGuiRequest::Run(this, [this, &work] {
        if (!frozen)
            work();
    });
}

QString WaveMarkers::DataBaseName() const
{
    // The file stays named after it was closed: a close keeps its markers.
    const SdfIntf* sdf = cfg ? cfg->Sdf() : nullptr;
    const SdfFile* file = sdf ? sdf->File() : nullptr;
    return file ? file->FileName() : QString();
}

int WaveMarkers::StoredCount() const
{
    int count = 0;
    for (const QVector<WaveMarker*>& kept : store)
        count += kept.size();
    return count;
}

quint64 WaveMarkers::SampleAtPixel(qint32 pos) const
{
    return WaveMarkerRules::BarSampleAtPixel(pos, drawingRect.width(), firstSample, lastSample);
}

WaveMarker* WaveMarkers::NearestTo(quint64 sample) const
{
    QVector<quint64> samples;
    for (const WaveMarker* marker : markers)
        samples.append(marker->Sample());
    const int index = WaveMarkerRules::Nearest(samples, sample);
    return index < 0 ? nullptr : markers.at(index);
}

WaveMarker* WaveMarkers::NewMarker(bool atCursor)
{
    if (markers.size() >= WaveMarkerRules::MaxMarkers) {
        ZarMsgBox::critical(this, tr("Marker Error"),
                            tr("The maximum number of %1 markers has been reached.").arg(WaveMarkerRules::MaxMarkers), QMessageBox::Ok);
        return nullptr;
    }
    if (frozen)
        return nullptr;
    qint32 cursorX = 0;
    const bool cursorKnown = atCursor && cursorSource && cursorSource(&cursorX);
    WaveMarker* marker = nullptr;
    RunOnGui([&] {
        marker = new WaveMarker(this);
        marker->SetWavesCfg(cfg);
        marker->SetDrawingRect(drawingRect);
        marker->SetRange(firstSample, lastSample);
        // Without a pointer over the waves the marker goes to the middle.
        if (cursorKnown)
            marker->MarkerMovePos(cursorX);
        else
            marker->MarkerMoveSample(firstSample + (lastSample - firstSample) / 2);
        marker->SetShown(true);
        connect(marker, &WaveMarker::SetCurrentReq, this, &WaveMarkers::SetCurrent);
        connect(marker, &WaveMarker::IsCurrentReq, this, &WaveMarkers::IsCurrent);
        connect(marker, &WaveMarker::RequestUpdate, this, &WaveMarkers::RequestUpdate);
        markers.append(marker);
        AddRows(marker);
        connect(marker, &WaveMarker::ShowContextMenu, this, &WaveMarkers::ShowContextMenu);
        current = marker;
        hidden = false;
    });
    return marker;
}

void WaveMarkers::AddRows(WaveMarker* marker)
{
    const QPair<QVBoxLayout*, QWidget*> rows[] = {{nameLayout, marker->NameRow()},
                                                  {valueLayout, marker->ValueRow()},
                                                  {waveLayout, marker->Pointer()}};
    for (const auto& row : rows) {
        if (!row.first || !row.second)
            continue;
        row.first->addWidget(row.second);
        row.second->show();
    }
}

void WaveMarkers::TakeRows(WaveMarker* marker)
{
    const QPair<QVBoxLayout*, QWidget*> rows[] = {{nameLayout, marker->NameRow()},
                                                  {valueLayout, marker->ValueRow()},
                                                  {waveLayout, marker->Pointer()}};
    for (const auto& row : rows) {
        if (!row.second)
            continue;
        if (row.first)
            row.first->removeWidget(row.second);
        row.second->hide();
    }
}

void WaveMarkers::RemoveCurrent(bool onlyIfMore, bool storeIt)
{
    if ((onlyIfMore && markers.size() <= 1) || !current)
        return;
    const QString name = DataBaseName();
    WaveMarker* marker = current;
    TakeRows(marker);
    markers.removeOne(marker);
    if (storeIt && !name.isEmpty()) {
        marker->SetShown(false);
        store[name].append(marker);
    } else {
        if (remembered == marker)
            remembered = nullptr;
        delete marker;
    }
    current = markers.isEmpty() ? nullptr : markers.first();
}

void WaveMarkers::RemoveAll(bool storeMarkers)
{
    if (storeMarkers) {
        DeleteStored();
        remembered = current;
    }
    while (!markers.isEmpty()) {
        current = markers.first();
        RemoveCurrent(false, storeMarkers);
    }
}

void WaveMarkers::DeleteStored()
{
    for (const QVector<WaveMarker*>& kept : store)
        qDeleteAll(kept);
    store.clear();
    remembered = nullptr;
}

bool WaveMarkers::Restore()
{
    if (store.isEmpty())
        return !markers.isEmpty();
    const QVector<WaveMarker*> kept = store.first();
    store.clear();
    WaveMarker* firstRestored = nullptr;
    bool rememberedRestored = false;
    for (WaveMarker* marker : kept) {
        marker->SetRange(firstSample, lastSample);
        if (marker->Sample() > lastSample) {
            delete marker;
            continue;
        }
        marker->SetDrawingRect(drawingRect);
        marker->UpdatePosition();
        marker->SetShown(true);
        markers.append(marker);
        AddRows(marker);
        if (!firstRestored)
            firstRestored = marker;
        if (marker == remembered)
            rememberedRestored = true;
    }
    // The marker that was current, when it came back; else the first one
    // that did; with none back the bar keeps what it had.
    if (rememberedRestored)
        current = remembered;
    else if (firstRestored)
        current = firstRestored;
    remembered = nullptr;
    return !markers.isEmpty();
}

void WaveMarkers::DeleteCurrentMarker()
{
    RunOnGui([this] { RemoveCurrent(true, false); });
}

void WaveMarkers::ClearMarkers(bool storeMarkers)
{
    RunOnGui([this, storeMarkers] { RemoveAll(storeMarkers); });
}

bool WaveMarkers::RestoreStoredMarkers()
{
    bool success = false;
    RunOnGui([&] { success = Restore(); });
    return success;
}

void WaveMarkers::SetMarkersVisible(bool visible)
{
    if (hidden == !visible)
        return;
    hidden = !visible;
    for (WaveMarker* marker : markers)
        marker->SetShown(visible);
}

void WaveMarkers::ActionSetRange(quint64 first, quint64 last)
{
    firstSample = first;
    lastSample = last;
    range = last - first;
    for (WaveMarker* marker : markers) {
        marker->SetRange(first, last);
        marker->UpdatePosition();
    }
}

void WaveMarkers::SetDrawingRect(const QRect& rect)
{
    drawingRect = rect;
    for (WaveMarker* marker : markers) {
        marker->SetDrawingRect(rect);
        marker->UpdatePosition();
    }
    RunOnGui([this, rect] {
        // Over the waves, below the capture ruler, and above the columns'
        // own widgets.
        setGeometry(rect);
        raise();
    });
}

void WaveMarkers::SetWavesCfg(WavesCfg* configuration)
{
    cfg = configuration;
    RunOnGui([this] { DeleteStored(); });
    for (WaveMarker* marker : markers)
        marker->SetWavesCfg(configuration);
}

void WaveMarkers::MoveNearestMarker(qint32 pos)
{
    WaveMarker* nearest = NearestTo(SampleAtPixel(pos));
    if (!nearest)
        return;
    current = nearest;
    nearest->MarkerMovePos(pos);
}

void WaveMarkers::MoveCurrentToPos(qint32 pos)
{
    if (current)
        current->MarkerMovePos(pos);
}

void WaveMarkers::MoveCurrentToSample(quint64 sample)
{
    if (current)
        current->MarkerMoveSample(sample);
}

void WaveMarkers::ToggleCurrentLock()
{
    if (current)
        current->ToggleLock();
}

WaveMarker* WaveMarkers::NextMarker()
{
    if (!current)
        return nullptr;
    QVector<quint64> samples;
    for (const WaveMarker* marker : markers)
        samples.append(marker->Sample());
    const int index = WaveMarkerRules::Neighbour(samples, current->Sample(), true);
    return index < 0 ? nullptr : markers.at(index);
}

WaveMarker* WaveMarkers::PreviousMarker()
{
    if (!current)
        return nullptr;
    QVector<quint64> samples;
    for (const WaveMarker* marker : markers)
        samples.append(marker->Sample());
    const int index = WaveMarkerRules::Neighbour(samples, current->Sample(), false);
    return index < 0 ? nullptr : markers.at(index);
}

void WaveMarkers::SnapToTransition(qint64 previous, qint64 next)
{
    if (!current || current->IsLocked())
        return;
    qint32 cursorX = 0;
    if (!cursorSource || !cursorSource(&cursorX))
        cursorX = current->Pointer() ? current->Pointer()->X() : 0;
    const quint64 target =
        WaveMarkerRules::SnapTarget(previous, next, cursorX, drawingRect.width(), firstSample, lastSample, current->Sample());
    if (target != current->Sample())
        current->MarkerMoveSample(target);
}

void WaveMarkers::MakeCurrent(QPoint pos)
{
    if (WaveMarker* nearest = NearestTo(SampleAtPixel(pos.x())))
        current = nearest;
}

void WaveMarkers::ShowContextMenu()
{
    qint32 cursorX = 0;
    if (!cursorSource || !cursorSource(&cursorX))
        cursorX = mapFromGlobal(QCursor::pos()).x();
    WaveMarker* nearest = NearestTo(SampleAtPixel(cursorX));
    if (nearest)
        current = nearest;
    menu->locked = current && current->IsLocked();
    menu->removable = markers.size() > 1;
    menu->Rebuild();
    if (QAction* chosen = menuRunner(*menu))
        ContextMenuAction(chosen);
}

void WaveMarkers::ContextMenuAction(QAction* action)
{
    auto* marker = new UserActionMarker(UserActionSource::WaveArea, UserActionType::MarkerMenu);
    marker->fromMarkerMenu = true;
    switch (action->data().toUInt()) {
    case 1:
        marker->addNew = true;
        break;
    case 2:
        marker->lockUnlock = true;
        break;
    case 3:
        marker->remove = true;
        break;
    default:
        delete marker;
        return;
    }
    Q_EMIT UserActionEvent(marker);
}

void WaveMarkers::RequestUpdate(qint32 pos)
{
    auto* marker = new UserActionMarker(UserActionSource::WaveArea, UserActionType::MarkerMenu);
    marker->moved = true;
    marker->position = pos;
    Q_EMIT UserActionEvent(marker);
}

void WaveMarkers::paintEvent(QPaintEvent* event)
{
    if (hidden) {
        event->accept();
        return;
    }
    QPainter painter(this);
    const int rowsTop = waveLayout ? waveLayout->geometry().top() - y() : height();
    for (int k = 0; k < markers.size(); ++k) {
        WaveMarker* marker = markers.at(k);
        WaveMarkerPointer* pointer = marker->Pointer();
        if (!pointer)
            continue;
        const bool isCurrent = marker == current;
        painter.setPen(MarkerPen(cfg, isCurrent, marker->IsLocked(), isCurrent ? 2 : 1));
        const int x = pointer->SampleX();
        if (x >= 0)
            painter.drawLine(x, 0, x, rowsTop + MarkerRowHeight * k);
    }
    // Each row draws the lines of the markers below it, and the distances
    // to them.
    for (int k = 0; k < markers.size(); ++k) {
        QVector<WaveMarkerInfo> following;
        for (int j = k + 1; j < markers.size(); ++j) {
            WaveMarker* other = markers.at(j);
            WaveMarkerInfo info;
            info.sample = other->Sample();
            info.sampleX = other->Pointer() ? other->Pointer()->SampleX() : -1;
            info.current = other == current;
            info.locked = other->IsLocked();
            following.append(info);
        }
        // A row asked for a paint from here would paint this bar again (its
        // rows lie on it): only a row whose list changed is asked, the others
        // are painted with the bar where they lie in its painted area.
        WaveMarkerPointer* pointer = markers.at(k)->Pointer();
        if (pointer && pointer->SetFollowing(following))
            pointer->update();
    }
}

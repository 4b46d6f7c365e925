#include "DragAndDrop.h"

#include "viewer/model/CfgObject.h"
#include "DrawingWidget.h"
#include "viewer/model/ObjectReorder.h"
#include "viewer/model/UserAction.h"
#include "WaveLabelView.h"
#include "viewer/model/WavePanelRefresh.h"
#include "viewer/model/WavesCfg.h"

#include <QApplication>
#include "DragOverlay.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>

const QString DragAndDrop::MoveMime = QStringLiteral("Syrinth_v2/Waves/Move");
const QString DragAndDrop::CopyMime = QStringLiteral("Syrinth_v2/Waves/Copy");
const QString DragAndDrop::AddSignalsMime = QStringLiteral("Syrinth_v2/Waves/AddSignals");

DragAndDrop::DragAndDrop(WavesCfg* cfg, WaveNameView* nameView, ObjectReorder* reorder, QRecursiveMutex* labelLock,
                         WavePanelRefresh* refresh)
    : QWidget(nameView), cfg(cfg), nameView(nameView), reorder(reorder), labelLock(labelLock), refresh(refresh)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    QPalette transparent = palette();
    transparent.setColor(QPalette::Window, Qt::transparent);
    setPalette(transparent);
    if (QWidget* surface = nameView->Drawing()) {
        surface->setAcceptDrops(true);
        surface->installEventFilter(this);
    }
    resize(nameView->size());
    raise();
}

DragAndDrop::~DragAndDrop() = default;

WaveDropPlace DragAndDrop::PlaceAt(int y)
{
    QMutexLocker lock(labelLock);
    dropY = y;
    // The display list, not the rows painted last: those may still name
    // objects that a tree edit has deleted until the next refresh.
    place = DropPlaceAt(cfg->DisplayList(), y, Offset());
    return place;
}

void DragAndDrop::paintEvent(QPaintEvent*)
{
    QMutexLocker lock(labelLock);
    if (size() != nameView->size())
        resize(nameView->size());
    if (!dragActive)
        return;
    PlaceAt(dropY);
    const int top = nameView->Drawing() ? nameView->Drawing()->y() : 0;
    QPainter painter(this);
    painter.setPen(QColor(255, 255, 255, 255));
    painter.drawLine(place.line.x(), top + place.line.y(), width(), top + place.line.y());
}

bool DragAndDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        const QMimeData* mime = enter->mimeData();
        if (mime->hasFormat(MoveMime) || mime->hasFormat(CopyMime) || mime->hasFormat(AddSignalsMime))
            enter->acceptProposedAction();
        return true;
    }
    case QEvent::DragMove:
        DragMove(static_cast<QDragMoveEvent*>(event));
        return true;
    case QEvent::Drop:
        DragDrop(static_cast<QDropEvent*>(event));
        return true;
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        pressed = press->button() == Qt::LeftButton;
        pressPosition = press->pos();
        return false;
    }
    case QEvent::MouseButtonRelease:
        pressed = false;
        return false;
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        if (!pressed || !(move->buttons() & Qt::LeftButton) ||
            (move->pos() - pressPosition).manhattanLength() < QApplication::startDragDistance())
            return false;
        pressed = false;
        // The press must be on a row; an unselected row is dragged alone.
        CfgObject* row = nameView->ObjectAt(pressPosition);
        if (!row)
            return false;
        if (!row->Selected()) {
            WaveRefreshLocker lock(*refresh);
            for (CfgObject* object : cfg->DisplayList())
                object->SetSelected(object == row);
        }
        auto* drag = new UserActionDragAndDrop(UserActionSource::NameColumn, UserActionType::DragAndDrop,
                                               UserActionThread::Gui);
        drag->startDrag = true;
        const Qt::KeyboardModifiers modifiers = move->modifiers();
        drag->controlModifier = modifiers == Qt::ControlModifier;
        drag->noModifier = modifiers == Qt::NoModifier;
        Q_EMIT UserActionEvent(drag);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void DragAndDrop::DragMove(QDragMoveEvent* event)
{
    event->acceptProposedAction();
    dropY = event->pos().y();
    update();
}

void DragAndDrop::StartDrag(bool moveDrag, bool copyDrag)
{
    if (!cfg || !nameView || (!moveDrag && !copyDrag) || currentDrag)
        return;
    draggedRows = cfg->SelectedObjects();
    if (draggedRows.isEmpty())
        return;
    dragNumber = QRandomGenerator::global()->generate64() | 1;
    auto* mime = new QMimeData;
    mime->setData(copyDrag ? CopyMime : MoveMime, QByteArray::number(dragNumber));

    QImage image;
    {
        QMutexLocker lock(labelLock);
        const QVector<QImage> labels = nameView->LabelImages(draggedRows);
        int width = 0;
        int height = 0;
        for (const QImage& label : labels) {
            width = qMax(width, label.width());
            height += label.height();
        }
        if (width > 0 && height > 0) {
            image = QImage(width, height, QImage::Format_RGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            int y = 0;
            for (const QImage& label : labels) {
                painter.drawImage(0, y, label);
                y += label.height();
            }
        }
    }
    dragActive = true;
    currentDrag = new QDrag(this);
    currentDrag->setMimeData(mime);
    if (!image.isNull()) {
        const QPixmap pixmap = QPixmap::fromImage(image);
        DragOverlay::SetDragPixmap(currentDrag, pixmap, QPoint(pixmap.width() / 2, pixmap.height() / 2));
    }
    currentDrag->exec(copyDrag ? Qt::CopyAction : Qt::MoveAction);
    DragOverlay::Hide();
    delete currentDrag;
    dragNumber = 0;
    dragActive = false;
    draggedRows.clear();
    update();
}

void DragAndDrop::StartExternalDrag()
{
    dragActive = true;
    update();
}

void DragAndDrop::StopExternalDrag()
{
    dragActive = false;
    update();
    Changed();
}

bool DragAndDrop::OwnPayload(const QMimeData* mime, const QString& type) const
{
    bool ok = false;
    const quint64 number = mime->data(type).toULongLong(&ok);
    return ok && dragNumber != 0 && number == dragNumber;
}

void DragAndDrop::DragDrop(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    dropY = event->pos().y();
    if (!mime->data(MoveMime).isEmpty()) {
        if (OwnPayload(mime, MoveMime)) {
            QVector<CfgObject*> rows = draggedRows;
            DropMoveWave(rows);
            event->acceptProposedAction();
        }
    } else if (!mime->data(CopyMime).isEmpty()) {
        if (OwnPayload(mime, CopyMime)) {
            DropCopyWave(draggedRows);
            event->acceptProposedAction();
        }
    } else if (!mime->data(AddSignalsMime).isEmpty()) {
        const QString text = QString::fromUtf8(mime->data(AddSignalsMime));
        PlaceAt(dropY);
        DropAddSignals(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        event->acceptProposedAction();
    }
}

void DragAndDrop::DropMoveWave(QVector<CfgObject*>& cfgObjects)
{
    QVector<CfgObject*> kept;
    for (CfgObject* object : cfgObjects)
        // Members of a bus stay in it.
        if (!object->Parent() || object->Parent()->Type() != CfgObject::Wave)
            kept.append(object);
    if (kept.isEmpty())
        return;
    const WaveDropPlace at = PlaceAt(dropY);
    if (at.target && kept.contains(at.target))
        return;
    {
        WaveRefreshLocker lock(*refresh);
        reorder->MoveObjects(at.before, at.target, kept);
        cfg->UpdatePositions();
    }
    Changed();
}

void DragAndDrop::DropCopyWave(QVector<CfgObject*>& cfgObjects)
{
    if (DropOverlap(cfgObjects))
        return;
    {
        WaveRefreshLocker lock(*refresh);
        reorder->CopyTo(place.before, place.target, cfgObjects);
        cfg->UpdatePositions();
    }
    Changed();
}

bool DragAndDrop::DropOverlap(const QVector<CfgObject*>& cfgObjects)
{
    const WaveDropPlace at = PlaceAt(dropY);
    if (!at.target)
        return false;
    for (const CfgObject* object : cfgObjects)
        if (object->Id() == at.target->Id())
            return true;
    return false;
}

void DragAndDrop::DropAddSignals(const QStringList& signalNames)
{
    {
        WaveRefreshLocker lock(*refresh);
        reorder->DropSignals(place.before, place.target, signalNames);
        cfg->UpdatePositions();
    }
    Changed();
}

void DragAndDrop::Changed()
{
    Q_EMIT UserActionEvent(new UserAction(UserActionSource::NameColumn, UserActionType::StoreWavesAndRefresh,
                                          UserActionThread::Worker));
}

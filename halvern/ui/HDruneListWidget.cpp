#include "HDruneListWidget.h"

#include "HDruneActions.h"
#include "HDruneWidget.h"

#include "halvern/HalvernCfg.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QVBoxLayout>

HDruneListWidget::HDruneListWidget(QWidget* parent) : QWidget(parent)
{
    cardLayout = new QVBoxLayout(this);
    cardLayout->setSpacing(0);
    cardLayout->addStretch();
    setMouseTracking(true);
    setAcceptDrops(true);
    connect(&emitter, &HActionEmit::Action, this, &HDruneListWidget::Action);
}

HDruneListWidget::~HDruneListWidget()
{
    DetachEditors();
}

void HDruneListWidget::DetachEditors()
{
    for (int i = 0; i < cardLayout->count(); ++i) {
        if (HDruneWidget* card = CardAt(i))
            card->DetachEditors();
    }
}

void HDruneListWidget::SetDruneList(QList<HDrune*>* list)
{
    drunes = list;
    Rebuild();
}

bool HDruneListWidget::Contains(const QString& name, int* position) const
{
    if (position)
        *position = -1;
    if (!drunes)
        return false;
    for (int i = 0; i < drunes->size(); ++i) {
        if (drunes->at(i)->Name() == name) {
            if (position)
                *position = i;
            return true;
        }
    }
    return false;
}

HDrune* HDruneListWidget::DruneAt(int position) const
{
    if (!drunes || position < 0 || position >= drunes->size())
        return nullptr;
    return drunes->at(position);
}

HDrune* HDruneListWidget::DruneByAddress(const QHostAddress& address) const
{
    if (!drunes)
        return nullptr;
    for (HDrune* drune : *drunes) {
        if (drune->Address() == address)
            return drune;
    }
    return nullptr;
}

HDruneWidget* HDruneListWidget::CardAt(int position) const
{
    if (position < 0 || position >= cardLayout->count())
        return nullptr;
    QLayoutItem* item = cardLayout->itemAt(position);
    return item && item->widget() ? qobject_cast<HDruneWidget*>(item->widget()) : nullptr;
}

HDruneWidget* HDruneListWidget::CardByName(const QString& name, int* position) const
{
    for (int i = 0; i < cardLayout->count(); ++i) {
        HDruneWidget* card = CardAt(i);
        if (card && card->Drune() && card->Drune()->Name() == name) {
            if (position)
                *position = i;
            return card;
        }
    }
    if (position)
        *position = -1;
    return nullptr;
}

HDruneWidget* HDruneListWidget::CardByDrune(const HDrune* drune, int* position) const
{
    for (int i = 0; i < cardLayout->count(); ++i) {
        HDruneWidget* card = CardAt(i);
        if (card && card->Drune() == drune) {
            if (position)
                *position = i;
            return card;
        }
    }
    if (position)
        *position = -1;
    return nullptr;
}

HDruneWidget* HDruneListWidget::CreateCard(HDrune* drune)
{
    auto* card = new HDruneWidget(project,
                                  listId == HDruneListId::Selected ? HDruneWidget::SelectedCard
                                                                   : HDruneWidget::AvailableCard,
                                  this);
    connect(card, &HDruneWidget::Action, this, &HDruneListWidget::Action);
    connect(card, &HDruneWidget::Log, this, &HDruneListWidget::Log);
    connect(card, &HDruneWidget::GetListId, this, &HDruneListWidget::GetListId, Qt::DirectConnection);
    connect(card, &HDruneWidget::GetItemIndex, this, &HDruneListWidget::GetItemIndex, Qt::DirectConnection);
    card->SetDrune(drune);
    return card;
}

void HDruneListWidget::InsertDrune(int position, HDrune* drune)
{
    if (!drunes || drunes->contains(drune))
        return;
    HDruneWidget* card = CreateCard(drune);
    if (position < 0 || position >= drunes->size()) {
        drunes->append(drune);
        cardLayout->insertWidget(cardLayout->count() - 1, card);
    } else {
        drunes->insert(position, drune);
        cardLayout->insertWidget(position, card);
    }
}

HDrune* HDruneListWidget::AddDrune(const QString& name, const QHostAddress& address)
{
    if (!drunes)
        return nullptr;
    auto* drune = new HDrune(true);
    drune->SetName(name);
    drune->SetAddress(address);
    InsertDrune(-1, drune);
    return drune;
}

HDrune* HDruneListWidget::AddEmptyDrune()
{
    return AddDrune(QString(), QHostAddress());
}

void HDruneListWidget::RemoveDrune(HDrune* drune)
{
    int position = -1;
    HDruneWidget* card = CardByDrune(drune, &position);
    if (!card)
        return;
    cardLayout->removeWidget(card);
    card->hide();
    card->deleteLater();
    if (drunes && position >= 0 && position < drunes->size())
        drunes->removeAt(position);
}

void HDruneListWidget::RemoveDruneByName(const QString& name)
{
    HDruneWidget* card = CardByName(name);
    if (card)
        RemoveDrune(card->Drune());
}

void HDruneListWidget::MoveDrune(HDrune* drune, int target)
{
    int position = -1;
    HDruneWidget* card = target < 0 ? nullptr : CardByDrune(drune, &position);
    if (!card || !drunes)
        return;
    QLayoutItem* item = cardLayout->takeAt(position);
    drunes->removeAt(position);
    if (position < target)
        --target;
    target = qBound(0, target, drunes->size());
    cardLayout->insertItem(target, item);
    drunes->insert(target, drune);
    card->updateGeometry();
    cardLayout->invalidate();
}

void HDruneListWidget::RenameCard(const QString& name, const QString& newName)
{
    if (HDruneWidget* card = CardByName(name))
        card->SetName(newName);
}

void HDruneListWidget::SetCardAddress(const QString& name, const QHostAddress& address)
{
    if (HDruneWidget* card = CardByName(name))
        card->SetAddress(address);
}

void HDruneListWidget::Rebuild()
{
    // Every card goes; the trailing stretch stays.
    for (int i = cardLayout->count() - 1; i >= 0; --i) {
        QLayoutItem* item = cardLayout->itemAt(i);
        if (!item->widget())
            continue;
        cardLayout->takeAt(i);
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    if (!drunes)
        return;
    for (HDrune* drune : *drunes)
        cardLayout->insertWidget(cardLayout->count() - 1, CreateCard(drune));
}

void HDruneListWidget::ShowAllIps()
{
    for (int i = 0; i < cardLayout->count(); ++i) {
        if (HDruneWidget* card = CardAt(i))
            card->ShowIps();
    }
}

void HDruneListWidget::HideAllIps()
{
    for (int i = 0; i < cardLayout->count(); ++i) {
        if (HDruneWidget* card = CardAt(i))
            card->HideIps();
    }
}

void HDruneListWidget::OfferToCards(HAction* action)
{
    for (int i = 0; i < cardLayout->count() && !action->Done(); ++i) {
        if (HDruneWidget* card = CardAt(i))
            card->HandleIpAction(action);
    }
}

void HDruneListWidget::GetListId(qint32* id)
{
    if (id)
        *id = listId;
}

void HDruneListWidget::GetItemIndex(HDrune* mDrune, qint32* index)
{
    if (index)
        *index = drunes ? qint32(drunes->indexOf(mDrune)) : -1;
}

void HDruneListWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/plain")))
        event->acceptProposedAction();
}

void HDruneListWidget::dragMoveEvent(QDragMoveEvent* event)
{
    event->accept();
}

void HDruneListWidget::dropEvent(QDropEvent* event)
{
    if (Drop(event->mimeData(), event->pos(), event->source()))
        event->acceptProposedAction();
}

bool HDruneListWidget::Drop(const QMimeData* mime, const QPoint& pos, QObject* source)
{
    return mime && mime->text() == HDruneDrag::Text() && DropDruneAction(mime, pos, source);
}

bool HDruneListWidget::DropDruneAction(const QMimeData* mime, const QPoint& pos, QObject* source)
{
    // The drag data are list positions of this window's lists: a drop from
    // anywhere but one of its unit cards (another program's drag has no
    // source here) would move the wrong units.
    if (!qobject_cast<HDruneWidget*>(source))
        return false;
    const QByteArray data = mime->data(HDruneDrag::Format());
    auto* action = new HDruneAction(HDruneKind::Drag);
    if (data.isEmpty() || !HDruneDrag::Decode(data, *action)) {
        delete action;
        return false;
    }
    action->second = listId;
    action->target = DropPosition(pos);
    action->SetRunInGuiThread(true);
    if (action->column == HDruneListId::Selected)
        action->SetType(listId == HDruneListId::Selected ? HDruneKind::Reorder : HDruneKind::Deselect);
    emitter.EmitAction(action, false);
    return true;
}

int HDruneListWidget::DropPosition(const QPoint& pos) const
{
    QWidget* child = childAt(pos);
    if (child) {
        QWidget* widget = child;
        while (widget && !qobject_cast<HDruneWidget*>(widget))
            widget = widget->parentWidget();
        auto* card = qobject_cast<HDruneWidget*>(widget);
        return card && drunes ? qint32(drunes->indexOf(card->Drune())) : -1;
    }
    int height = 0;
    for (int i = 0; i < cardLayout->count(); ++i) {
        if (QWidget* widget = cardLayout->itemAt(i)->widget())
            height += widget->height();
    }
    if (pos.y() > height)
        return cardLayout->count() - 1;
    return -1;
}

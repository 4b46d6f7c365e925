// The unit panel ("System Configuration"): the Available and Selected unit
// lists (HDruneListWidget, one card per unit) and the probe box. The lists
// never change themselves on a drop: every drop becomes an HDruneAction on
// the queue, and the unit action handler calls back the list operations.
#pragma once

#include "halvern/HAction.h"

#include "common/ZarLog.h"

#include <QHostAddress>
#include <QList>
#include <QWidget>

class HalvernCfg;
class HDrune;
class HDruneAction;
class HDruneWidget;
class QDropEvent;
class QMimeData;
class QVBoxLayout;

class HDruneListWidget : public QWidget
{
    Q_OBJECT
public:
    explicit HDruneListWidget(QWidget* parent = nullptr);
    ~HDruneListWidget() override;
    void DetachEditors();

    qint32 ListId() const { return listId; }
    void SetListId(qint32 id) { listId = id; }
    HalvernCfg* Project() const { return project; }
    void SetProject(HalvernCfg* value) { project = value; }
    // The project's unit list shown (Available or Selected); rebuilds.
    void SetDruneList(QList<HDrune*>* list);
    QList<HDrune*>* DruneList() const { return drunes; }

    bool Contains(const QString& name, int* position = nullptr) const;
    HDrune* DruneAt(int position) const;
    HDrune* DruneByAddress(const QHostAddress& address) const;
    HDruneWidget* CardByName(const QString& name, int* position = nullptr) const;
    HDruneWidget* CardByDrune(const HDrune* drune, int* position = nullptr) const;
    // The card in layout position i (that of list entry i), or null.
    HDruneWidget* CardAt(int position) const;

    void InsertDrune(int position, HDrune* drune);
    HDrune* AddDrune(const QString& name, const QHostAddress& address);
    HDrune* AddEmptyDrune();
    void RemoveDrune(HDrune* drune);
    void RemoveDruneByName(const QString& name);
    void MoveDrune(HDrune* drune, int target);
    void RenameCard(const QString& name, const QString& newName);
    void SetCardAddress(const QString& name, const QHostAddress& address);
    void Rebuild();
    void ShowAllIps();
    void HideAllIps();
    void OfferToCards(HAction* action);

    // The list position a drop at pos (widget coordinates) aims at: the
    // card under it, the end below the last card, else -1.
    int DropPosition(const QPoint& pos) const;
    // What a drop of mime at pos does; source is the drag's source widget
    // (null for a drag from another program). True when an action left.
    bool Drop(const QMimeData* mime, const QPoint& pos, QObject* source);

Q_SIGNALS:
    void Action(HAction* action);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    void GetListId(qint32* id);
    void GetItemIndex(HDrune* mDrune, qint32* index);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    HDruneWidget* CreateCard(HDrune* drune);
    bool DropDruneAction(const QMimeData* mime, const QPoint& pos, QObject* source);

    qint32 listId = -1;
    HalvernCfg* project = nullptr;
    QList<HDrune*>* drunes = nullptr;
    HActionEmit emitter;
    QVBoxLayout* cardLayout;
};

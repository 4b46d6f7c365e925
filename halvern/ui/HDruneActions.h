// The actions of the unit panel: list moves of unit cards (HDruneAction of
// the engine, with their drag encoding), the state recheck and its
// announcements, and the two requests with which the probe box borrows
// widgets of the probe's cards.
#pragma once

#include "halvern/HProjectActions.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The unit-list kinds; their values travel inside drag data.
namespace HDruneKind {
enum : qint32 {
    Drag = 0,
    Select = 64,
    SyncName = 65,
    SyncAddress = 66,
    RelocateForProbe = 67,
    Deselect = 68,
    Reorder = 69,
    Close = 70,
    CheckState = 71,
    StateChanged = 72,
};
}

// The two unit lists.
namespace HDruneListId {
enum : qint32 { Available = 0, Selected = 1 };
}

// The drag data of a unit card: mime format and text.
namespace HDruneDrag {
inline QString Format() { return QStringLiteral("Drune action"); }
inline QString Text() { return QStringLiteral("Halvern/AllDrunesList/Drune"); }
// Five big-endian 32-bit integers: kind, source list, destination list,
// item index, target index.
QByteArray Encode(const HDruneAction& action);
// False (action untouched) when the bytes hold fewer than five integers.
bool Decode(const QByteArray& data, HDruneAction& action);
}  // namespace HDruneDrag

// Recheck the state of every unit of the Available list; runs on the
// queue's worker.
class HDruneActionCheckState : public HAction
{
public:
    HDruneActionCheckState() : HAction(HDruneKind::CheckState) {}
};

// The state text of the unit at address changed: its cards show it again.
class HDruneActionStateChanged : public HAction
{
public:
    HDruneActionStateChanged(const QHostAddress& address = QHostAddress(), bool running = false)
        : HAction(HDruneKind::StateChanged), address(address), running(running)
    {
    }

    QHostAddress address;
    bool running;
};

// Hands out the state label of the named unit's card in the Available list.
class HDruneRelocateForProbe : public HAction
{
public:
    HDruneRelocateForProbe() : HAction(HDruneKind::RelocateForProbe) {}

    QString druneName;
    QLabel** label = nullptr;
};

// Hands out the project-file editor and its browse button of the first IP
// card of the named unit in the Selected list.
class HIpRelocateForProbe : public HAction
{
public:
    HIpRelocateForProbe() : HAction(HActionType::IpRelocateForProbe) {}

    QString druneName;
    QLineEdit** lineEdit = nullptr;
    QPushButton** button = nullptr;
};

// Registers the pictures of the unit panel and the log dialogs
// (":/resources/images/..."); cheap after the first call.
void HInitUnitImages();

// The actions that open, save and close the project, load an IP's design
// project, report a tab change, and name units and IPs for the API.
#pragma once

#include "HAction.h"

#include <QHostAddress>
#include <QString>

class HIp;

// One of load, save, save as, close (the first flag set, in that order).
class HAHalvernProject : public HAction
{
public:
    HAHalvernProject() : HAction(HActionType::HalvernProject) {}

    bool load = false;
    QString fileName;
    qint32 mode = 0;
    bool save = false;
    bool saveAs = false;
    bool close = false;
};

// Load the design project of ip; with loaded set, the notice after it.
class HADpfProject : public HAction
{
public:
    HADpfProject() : HAction(HActionType::DpfProject) {}

    HIp* ip = nullptr;
    bool loaded = false;
};

class HATabWidgetChanged : public HAction
{
public:
    HATabWidgetChanged() : HAction(HActionType::TabWidgetChanged) {}

    qint32 previousIndex = -1;
    qint32 currentIndex = -1;
};

// A named unit request of the API (types 73-79); address and text belong
// to the requester.
class HADrune : public HAction
{
public:
    enum Request : qint32 { Add = 73, Remove = 74, Rename = 75, GetAddress = 76, SetAddress = 77, GetState = 78,
                            RecheckState = 79 };
    explicit HADrune(qint32 type) : HAction(type) {}

    qint32 column = 0;
    QString druneName;
    QString newName;
    QHostAddress* address = nullptr;
    QString* text = nullptr;
};

// A named IP request of the API (types 80-88).
class HAIp : public HAction
{
public:
    enum Request : qint32 { Add = 80, Remove = 81, Rename = 82, GetProjectFile = 83, SetProjectFile = 84,
                            GetSlot = 85, SetSlot = 86, GetConnector = 87, SetConnector = 88 };
    explicit HAIp(qint32 type) : HAction(type) {}

    QString druneName;
    QString ipName;
    QString newIpName;
    QString projectFile;
    qint32 slotNr = -1;
    qint32 connectorNr = -1;
    QString* text = nullptr;
};

// A unit-list request of the window (types 64-70): the unit at index of the
// list column names (0 All, 1 Selected).
class HDruneAction : public HAction
{
public:
    explicit HDruneAction(qint32 type) : HAction(type) {}

    qint32 column = -1;
    qint32 second = -1;
    qint32 index = -1;
    // Where in the second list the unit goes; -1 is the end (or, for a
    // reorder, no move).
    qint32 target = -1;
};

// An IP request of the window (types 192, 193).
class HIpAction : public HAction
{
public:
    explicit HIpAction(qint32 type) : HAction(type) {}

    qint32 value = -1;
    HIp* ip = nullptr;
    // The unit card the request is meant for (a widget of the window).
    QObject* card = nullptr;
};

// The unit client's configuration record: the units it knows, which of them
// is current, and the client's own settings (the contents of the client
// configuration file).
#pragma once

#include <QList>
#include <QString>

class DcCfgDrune;
class DcCfgSession;

class DcCfgList
{
public:
    DcCfgList() = default;
    DcCfgList(const DcCfgList&) = delete;
    DcCfgList& operator=(const DcCfgList&) = delete;
    ~DcCfgList();

    // The current unit, its name and its current session; null or empty
    // when there is none.
    DcCfgDrune* Current() const { return current; }
    QString CurrentName() const;
    DcCfgSession* CurrentSession() const { return currentSession; }
    void SetCurrent(DcCfgDrune* drune, DcCfgSession* session = nullptr);

    // Takes ownership.
    void AddDrune(DcCfgDrune* drune);
    const QList<DcCfgDrune*>& Drunes() const { return drunes; }

    // Whether the project file on the unit is deleted when the connection
    // closes.
    bool deleteRemoteProject = false;

private:
    QList<DcCfgDrune*> drunes;  // owned, in order
    DcCfgDrune* current = nullptr;
    DcCfgSession* currentSession = nullptr;
};

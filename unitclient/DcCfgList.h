// The unit client's configuration record: the units it knows, which of them
// is current, and the client's own settings. The units with their cards and
// links are kept in the client configuration file (DruneClient.cfg in the
// per-user folder of the edition); sessions, accounts and the connection
// state come from the units at run time and are not stored. No password or
// password digest is ever written to that file.
#pragma once

#include "common/ZarRes.h"

#include <QList>
#include <QString>

class DcCfgDrune;
class DcCfgLink;
class DcCfgLogicalUnit;
class DcCfgSession;

// The per-user folder of the edition (the application data location of the
// application's name), where the client configuration and the saved
// accounts are kept.
QString DcClientFolder();

class DcCfgList
{
public:
    static constexpr int FileVersion = 1;

    DcCfgList() = default;
    DcCfgList(const DcCfgList&) = delete;
    DcCfgList& operator=(const DcCfgList&) = delete;
    ~DcCfgList();

    // DruneClient.cfg in the per-user folder.
    static QString DefaultFilePath();

    // The current unit, its name and its current session; null or empty
    // when there is none. The current logical unit is the session's first.
    DcCfgDrune* Current() const { return current; }
    QString CurrentName() const;
    DcCfgSession* CurrentSession() const { return currentSession; }
    DcCfgLogicalUnit* CurrentLogicalUnit() const;
    void SetCurrent(DcCfgDrune* drune, DcCfgSession* session = nullptr);

    // Takes ownership; a unit with the same non-empty name is replaced.
    void AddDrune(DcCfgDrune* drune);
    // Removes and deletes the unit (the current one is cleared with it).
    void RemoveDrune(DcCfgDrune* drune);
    // Removes and deletes the link; a unit left without any link goes with
    // it, since the client knows a unit only through its links.
    void RemoveLink(DcCfgLink* link);
    // Whether the record still holds this link (commands carry link
    // pointers that may have been removed meanwhile).
    bool Contains(const DcCfgLink* link) const;
    bool Contains(const DcCfgDrune* drune) const;
    QList<DcCfgLink*> Links() const;
    // A link uuid that no link of the record has yet (never 0).
    quint32 NewLinkUuid() const;

    const QList<DcCfgDrune*>& Drunes() const { return drunes; }
    QList<DcCfgDrune*>& Drunes() { return drunes; }
    void Clear();

    // Reads the units, cards and links of the file into the record (what it
    // held before is dropped). A missing file leaves the record empty and
    // is no error; an unreadable or damaged one leaves it empty with an
    // error entry.
    ZarRes Load(const QString& path);
    // Writes the units, cards and links atomically (the old file stays
    // until the new one is complete).
    ZarRes Save(const QString& path) const;

    // Whether the project file on the unit is deleted when the connection
    // closes. Not stored in the file: the program sets it from its own
    // settings.
    bool deleteRemoteProject = false;

private:
    QList<DcCfgDrune*> drunes;  // owned, in order
    DcCfgDrune* current = nullptr;
    DcCfgSession* currentSession = nullptr;
};

// One probe signal of one data group, the ordered signal lists of a project
// (with their elements "SelectedSignals" and "TriggerSignals" in the project
// file), and the placeholder a signal reference is read into until the IPs'
// own signals are loaded.
#pragma once

#include "common/ZarRes.h"

#include <QList>
#include <QString>

#include <memory>

class HDataGroup;
class HIp;
class Trigger;
class QXmlStreamReader;
class QXmlStreamWriter;

class HSignal
{
public:
    explicit HSignal(HDataGroup* dataGroup);
    virtual ~HSignal();
    HSignal(const HSignal&) = delete;
    HSignal& operator=(const HSignal&) = delete;

    HDataGroup* DataGroup() const { return dataGroup; }
    // The IP through data group and capture unit; null for a placeholder.
    HIp* Ip() const;
    // The id the project file names the signal's IP by; -1 when unknown.
    virtual qint32 IpId() const;
    // The names of the signal's capture unit and data group: a probe that
    // sits in two data groups of an IP's project is one sigId twice, told
    // apart by these. Empty for a placeholder read from a file that names
    // neither.
    virtual QString CaptureUnitName() const;
    virtual QString DataGroupName() const;
    // Whether the two names above say where the signal is.
    virtual bool NamesGroup() const { return dataGroup != nullptr; }

    QString Name() const { return name; }
    void SetName(const QString& value) { name = value; }
    qint32 DataOnly() const { return dataOnly; }
    void SetDataOnly(qint32 value) { dataOnly = value; }
    qint32 SigId() const { return sigId; }
    void SetSigId(qint32 value) { sigId = value; }
    qint32 Width() const { return width; }
    void SetWidth(qint32 value) { width = value; }
    qint32 BitOffset() const { return bitOffset; }
    void SetBitOffset(qint32 value) { bitOffset = value; }
    bool Selected() const { return selected; }
    void SetSelected(bool value) { selected = value; }

    bool HasTrigger() const { return trigger != nullptr; }
    // On: creates the default trigger record unless one is there; off:
    // deletes it.
    void SetTrigger(bool on);
    Trigger* GetTrigger() const { return trigger.get(); }
    // Hands the trigger record over (the placeholder replacement).
    std::unique_ptr<Trigger> TakeTrigger();
    void PutTrigger(std::unique_ptr<Trigger> record);

private:
    HDataGroup* dataGroup;
    QString name;
    qint32 dataOnly = 0;
    qint32 sigId = -1;
    qint32 width = -1;
    qint32 bitOffset = -1;
    bool selected = false;
    std::unique_ptr<Trigger> trigger;
};

class HDummySignal : public HSignal
{
public:
    HDummySignal() : HSignal(nullptr) {}

    qint32 IpId() const override { return ip; }
    void SetIpId(qint32 value) { ip = value; }
    QString CaptureUnitName() const override { return captureUnit; }
    QString DataGroupName() const override { return dataGroup; }
    bool NamesGroup() const override { return namesGroup; }
    void SetGroupNames(const QString& unit, const QString& group)
    {
        captureUnit = unit;
        dataGroup = group;
        namesGroup = true;
    }

    // With the reader on a "Signal" element: its "ip", "sigId",
    // "captureUnit" and "dataGroup" and a "Trigger" child; stops at the first end element met. The trigger's
    // own result is not passed on.
    ZarRes ReadXml(QXmlStreamReader& reader);
    // A "Trigger" element becomes the trigger record, which is dropped
    // again when it fails to read.
    ZarRes ReadTrigger(QXmlStreamReader& reader);

private:
    qint32 ip = -1;
    QString captureUnit;
    QString dataGroup;
    bool namesGroup = false;
};

class HSignalList
{
public:
    explicit HSignalList(bool ownsItems);
    ~HSignalList();
    HSignalList(const HSignalList&) = delete;
    HSignalList& operator=(const HSignalList&) = delete;

    // Copies items, owns flag and name.
    void Assign(const HSignalList& other);
    // Deletes the signals when the list owns them (first to last, each
    // taken out before it is deleted); a list that does not own them is
    // left unchanged.
    void DeleteItems();
    // Empties the list without deleting anything.
    void Clear() { items.clear(); }

    QString Name() const { return name; }
    void SetName(const QString& value) { name = value; }
    bool OwnsItems() const { return ownsItems; }
    const QList<HSignal*>& Items() const { return items; }
    QList<HSignal*>& Items() { return items; }
    int Count() const { return items.size(); }
    HSignal* At(int index) const { return items.at(index); }
    void Append(HSignal* signal) { items.append(signal); }

    // The first signal with this sigId whose IP has this id; null if none.
    HSignal* Find(qint32 sigId, qint32 ipId) const;
    // The signal a placeholder names: of its sigId and IP, the one of the
    // capture unit and data group it names when there is one, else the first;
    // signals in taken are passed over. Null when none is left.
    HSignal* FindFor(const HSignal& placeholder, const QList<HSignal*>& taken) const;
    // Takes out, without deleting, every signal of the IP's capture units.
    void RemoveIpSignals(const HIp* ip);

    // The list element (its name is the list's name); each "Signal" child
    // becomes a placeholder; reading stops at the first that fails.
    ZarRes Read(QXmlStreamReader& reader);
    // Trigger records are written only in the list named "TriggerSignals".
    ZarRes Write(QXmlStreamWriter& writer) const;

private:
    QList<HSignal*> items;
    bool ownsItems;
    QString name;
};

// A placeholder that did not come back as the signal the file named.
struct HUnresolvedSignal
{
    enum Reason {
        NotInReference,  // dropped: the reference holds no such signal
        Twice,           // dropped: the list names the signal a second time
        OtherGroup,      // kept: the named data group no longer holds it, another does
    };
    Reason reason = NotInReference;
    qint32 ipId = -1;
    qint32 sigId = -1;
    QString captureUnit;  // as the file names them
    QString dataGroup;
    QString trigger;      // the dropped trigger condition, empty for none
    HSignal* takenInstead = nullptr;  // OtherGroup: the signal taken
};

// Replaces the placeholders a project file's list was read into by the
// reference's signals that they name (HSignalList::FindFor), in order: each
// found signal takes over the placeholder's trigger record; a placeholder
// without match is dropped, and so is one naming a signal the list already
// holds. Placeholders are deleted. Returns what did not come back as named,
// for the log. Nothing happens when the list is empty or its first element
// is a real signal.
QList<HUnresolvedSignal> ResolveDummySignals(HSignalList& list, const HSignalList& reference);

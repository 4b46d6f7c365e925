// The probe remapping file (".pcf", JSON): renames, bus groupings and
// restores recorded once and replayed onto a project through the probe
// remapping dialog. The file comes from outside: it is read whole and
// checked before anything is replayed, so a damaged file changes nothing.
// The suite reads this format and never writes it.
//
//   {"probe_actions": [{"reset": true},
//                      {"rename": {"probe": "cu0_dg0_Data[0]", "name": "valid"}},
//                      {"make_bus": {"first_probe": "d0", "last_probe": "d7", "name": "data"}}]}
//
// applies to the dialog's current data group;
//
//   {"capture_units": [{"name": "Capture Unit 1",
//                       "data_groups": [{"name": "Data Group 1", "probe_actions": [...]}]}]}
//
// selects its targets itself by display name.
#pragma once

#include "common/ZarRes.h"
#include "debugging/RemapDataGroupTable.h"

#include <QJsonArray>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class CfgDB;
class CfgDBCaptureUnits;
class DataProbesRemapping;
class QJsonObject;
class QJsonValue;

class RemapCfgFile
{
public:
    // Larger files are refused unread: a remapping of every probe of the
    // widest capture unit stays far below.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

    enum ActionType { SelectCaptureUnitType = 1, SelectDataGroupType = 2, ResetType = 3, RenameType = 4, MakeBusType = 5 };

    class Action
    {
    public:
        explicit Action(int type) : type(type) {}
        virtual ~Action();
        const int type;
    };

    class SelectCaptureUnit : public Action
    {
    public:
        explicit SelectCaptureUnit(const QString& name) : Action(SelectCaptureUnitType), name(name) {}
        const QString name;
    };

    class SelectDataGroup : public Action
    {
    public:
        explicit SelectDataGroup(const QString& name) : Action(SelectDataGroupType), name(name) {}
        const QString name;
    };

    // An action of a run on the current data group. The entry list mirrors
    // the table's rows (a position is a row number) and the cursor is where
    // the next name lookup starts.
    class ProbeAction : public Action
    {
    public:
        using Action::Action;
        // Adds its faults to result.
        virtual void Apply(ZarRes& result, RemapCfgFile& reader, QVector<RemapProbeEntry>& entries, int& cursor,
                           RemapDataGroupTable& table) const = 0;
    };

    class Reset : public ProbeAction
    {
    public:
        Reset() : ProbeAction(ResetType) {}
        void Apply(ZarRes& result, RemapCfgFile& reader, QVector<RemapProbeEntry>& entries, int& cursor,
                   RemapDataGroupTable& table) const override;
        const bool value = true;
    };

    class Rename : public ProbeAction
    {
    public:
        Rename(const QString& probe, const QString& name) : ProbeAction(RenameType), probe(probe), name(name) {}
        void Apply(ZarRes& result, RemapCfgFile& reader, QVector<RemapProbeEntry>& entries, int& cursor,
                   RemapDataGroupTable& table) const override;
        const QString probe;
        const QString name;
    };

    class MakeBus : public ProbeAction
    {
    public:
        MakeBus(const QString& firstProbe, const QString& lastProbe, const QString& name)
            : ProbeAction(MakeBusType), firstProbe(firstProbe), lastProbe(lastProbe), name(name)
        {
        }
        void Apply(ZarRes& result, RemapCfgFile& reader, QVector<RemapProbeEntry>& entries, int& cursor,
                   RemapDataGroupTable& table) const override;
        const QString firstProbe;
        const QString lastProbe;
        const QString name;
    };

    RemapCfgFile();
    ~RemapCfgFile();
    RemapCfgFile(const RemapCfgFile&) = delete;
    RemapCfgFile& operator=(const RemapCfgFile&) = delete;

    // Reads and checks the whole file into the action list; an empty
    // result on success. Reading stops at the first fault, so a failed
    // read names one fault.
    ZarRes Read(const QString& path);
    // The same for the file's bytes.
    ZarRes Parse(const QByteArray& bytes);
    // Replays the actions on the dialog, whose copy is projectCopy; stops at
    // the first fault, leaving what the actions before it did.
    ZarRes Apply(CfgDB* projectCopy, DataProbesRemapping* dialog);

    const std::vector<std::unique_ptr<Action>>& Actions() const { return actions; }
    // The names of the dialog's current capture unit and data group, for
    // messages.
    QString CurrentCaptureUnitName() const;
    QString CurrentDataGroupName() const;

private:
    void ReadCaptureUnits(const QJsonArray& array, ZarRes& result);
    void ReadCaptureUnit(const QJsonValue& value, ZarRes& result);
    void ReadDataGroups(const QJsonArray& array, ZarRes& result);
    void ReadDataGroup(const QJsonValue& value, ZarRes& result);
    void ReadProbeActions(const QJsonArray& array, ZarRes& result);
    void ReadProbeAction(const QJsonValue& value, ZarRes& result);
    // The string members of a rename or make_bus object, in the order of
    // fields; false after reporting the first fault.
    bool ReadStringMembers(const QJsonValue& value, const QString& action, const QStringList& fields,
                           QStringList& values, ZarRes& result);
    // Runs the probe actions from position first on while they last;
    // returns the position after the run.
    size_t ApplyRun(size_t first, ZarRes& result);

    std::vector<std::unique_ptr<Action>> actions;
    // While applying.
    CfgDBCaptureUnits* captureUnits = nullptr;  // not owned
    DataProbesRemapping* dialog = nullptr;      // not owned
};

// Reads the file and, only when it was read without an error, replays it on
// the dialog's copy of the project. What the dialog's "Read Cfg" and the
// data group scripts call.
ZarRes ReadAndApplyRemapFile(DataProbesRemapping* dialog, const QString& path);

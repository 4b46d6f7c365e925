#include "RemapCfgFile.h"

#include "DataProbesRemapping.h"
#include "RemapCodes.h"

#include "common/RegularFile.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

void RemapError(ZarRes& result, quint32 code, const QString& text)
{
    result.AddEntry(code, text, ZarRes::SevError);
}

QString RemapJsonTypeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("boolean");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::String:
        return QStringLiteral("string");
    case QJsonValue::Array:
        return QStringLiteral("array");
    case QJsonValue::Object:
        return QStringLiteral("object");
    default:
        return QStringLiteral("unknown");
    }
}

// The position where a lookup starts: past the last entry means the first.
int RemapScanStart(int cursor, int count)
{
    return count > 0 && cursor >= 0 ? cursor % count : 0;
}

}  // namespace

RemapCfgFile::Action::~Action() = default;

RemapCfgFile::RemapCfgFile() = default;
RemapCfgFile::~RemapCfgFile() = default;

// --- reading ---

ZarRes RemapCfgFile::Read(const QString& path)
{
    ZarRes result;
    actions.clear();
    if (!QFileInfo::exists(path)) {
        RemapError(result, RemapCode::FileNotFound, QStringLiteral("File %1 not found.").arg(path));
        return result;
    }
    // Only a regular file: a pipe would hold the open until a writer came,
    // a device (/dev/zero) would read without end.
    QFile file;
    QString why;
    if (!ZarOpenRegularFile(file, path, QIODevice::NotOpen, &why)) {
        RemapError(result, RemapCode::FileNotFound, QStringLiteral("File %1 could not be read: %2").arg(path, why));
        return result;
    }
    // Read at most one byte past the limit: a file that grows while it is
    // read cannot keep the reader busy.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        RemapError(result, RemapCode::FileNotFound,
                   QStringLiteral("File %1 could not be read: %2").arg(path, file.errorString()));
        return result;
    }
    if (bytes.size() > MaxFileBytes) {
        RemapError(result, RemapCode::InvalidJson,
                   QStringLiteral("The probe remapping file %1 is larger than %2 bytes.")
                       .arg(path, QString::number(MaxFileBytes)));
        return result;
    }
    return Parse(bytes);
}

ZarRes RemapCfgFile::Parse(const QByteArray& bytes)
{
    ZarRes result;
    actions.clear();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        // The parser may count one past the last byte of a file that ends too
        // soon: the offset named is a byte of the file, its end at most.
        const int offset = qBound(0, error.offset, bytes.size());
        RemapError(result, RemapCode::InvalidJson,
                   QStringLiteral("Invalid JSON file.\n\nError : %1\nOffset : %2")
                       .arg(error.errorString(), QString::number(offset)));
        return result;
    }
    // A top-level array is accepted and holds nothing to do.
    if (!document.isObject())
        return result;
    const QJsonObject root = document.object();
    if (root.size() != 1) {
        RemapError(result, RemapCode::KeyCount, QStringLiteral("The probe remapping file must contain exactly one key."));
        return result;
    }
    const QString key = root.begin().key();
    const QJsonValue value = root.begin().value();
    if (key == QLatin1String("capture_units")) {
        if (value.isArray())
            ReadCaptureUnits(value.toArray(), result);
        else
            RemapError(result, RemapCode::InvalidFormat,
                       QStringLiteral("The type for the \"capture_units\" key must be an array."));
    } else if (key == QLatin1String("probe_actions")) {
        if (value.isArray())
            ReadProbeActions(value.toArray(), result);
        else
            RemapError(result, RemapCode::InvalidFormat,
                       QStringLiteral("The type for the \"probe_actions\" key must be an array."));
    } else {
        RemapError(result, RemapCode::InvalidFormat,
                   QStringLiteral("Invalid file format.\nThe first key must either be \"capture_units\" or "
                                  "\"probe_actions\"."));
    }
    // Nothing of a faulty file is kept: it must never apply in part.
    if (result.HasError())
        actions.clear();
    return result;
}

void RemapCfgFile::ReadCaptureUnits(const QJsonArray& array, ZarRes& result)
{
    for (const QJsonValue& element : array) {
        if (result.HasError())
            return;
        ReadCaptureUnit(element, result);
    }
}

void RemapCfgFile::ReadCaptureUnit(const QJsonValue& value, ZarRes& result)
{
    if (!value.isObject()) {
        RemapError(result, RemapCode::InvalidFormat, QStringLiteral("The capture unit value must be an object."));
        return;
    }
    const QJsonObject object = value.toObject();
    if (object.size() != 2) {
        RemapError(result, RemapCode::InvalidFormat,
                   QStringLiteral("The capture unit value must contain two keys, \"name\" and \"data_groups\"."));
        return;
    }
    QString name;
    QJsonArray groups;
    // QJsonObject keeps its keys sorted: "data_groups" comes before "name".
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == QLatin1String("data_groups")) {
            if (!it.value().isArray()) {
                RemapError(result, RemapCode::InvalidFormat,
                           QStringLiteral("The type of the \"data_groups\" key for a capture unit must be an array."));
                return;
            }
            groups = it.value().toArray();
        } else if (it.key() == QLatin1String("name")) {
            if (!it.value().isString()) {
                RemapError(result, RemapCode::InvalidFormat,
                           QStringLiteral("The type of the \"name\" key for a capture unit must be a string."));
                return;
            }
            name = it.value().toString();
        } else {
            RemapError(result, RemapCode::InvalidFormat,
                       QStringLiteral("Unkown key \"%1\" for element of the \"capture_units\" array.").arg(it.key()));
            return;
        }
    }
    if (name.isEmpty()) {
        RemapError(result, RemapCode::InvalidFormat,
                   QStringLiteral("No \"name\" key found for one of the capture units."));
        return;
    }
    if (groups.isEmpty()) {
        RemapError(result, RemapCode::InvalidFormat,
                   QStringLiteral("No \"data_groups\" key found for one of the capture units."));
        return;
    }
    actions.push_back(std::make_unique<SelectCaptureUnit>(name));
    ReadDataGroups(groups, result);
}

void RemapCfgFile::ReadDataGroups(const QJsonArray& array, ZarRes& result)
{
    for (const QJsonValue& element : array) {
        if (result.HasError())
            return;
        ReadDataGroup(element, result);
    }
}

void RemapCfgFile::ReadDataGroup(const QJsonValue& value, ZarRes& result)
{
    if (!value.isObject()) {
        RemapError(result, RemapCode::InvalidFormat, QStringLiteral("The data group value must be an object."));
        return;
    }
    const QJsonObject object = value.toObject();
    if (object.size() != 2) {
        RemapError(result, RemapCode::InvalidFormat,
                   QStringLiteral("The data group value must contain two keys, \"name\" and \"probe_actions\"."));
        return;
    }
    QString name;
    QJsonArray probeActions;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == QLatin1String("name")) {
            if (!it.value().isString()) {
                RemapError(result, RemapCode::InvalidFormat,
                           QStringLiteral("The type of the \"name\" key for a data group must be a string."));
                return;
            }
            name = it.value().toString();
        } else if (it.key() == QLatin1String("probe_actions")) {
            if (!it.value().isArray()) {
                RemapError(result, RemapCode::InvalidFormat,
                           QStringLiteral("The type of the \"probe_actions\" key for a data group must be an array."));
                return;
            }
            probeActions = it.value().toArray();
        } else {
            RemapError(result, RemapCode::InvalidFormat,
                       QStringLiteral("Unkown key \"%1\" for element of the \"data_groups\" array.").arg(it.key()));
            return;
        }
    }
    if (name.isEmpty()) {
        RemapError(result, RemapCode::InvalidFormat, QStringLiteral("No \"name\" key found for one of the data groups."));
        return;
    }
    if (probeActions.isEmpty()) {
        RemapError(result, RemapCode::InvalidFormat,
                   QStringLiteral("No \"probe_actions\" key found for one of the data groups."));
        return;
    }
    actions.push_back(std::make_unique<SelectDataGroup>(name));
    ReadProbeActions(probeActions, result);
}

void RemapCfgFile::ReadProbeActions(const QJsonArray& array, ZarRes& result)
{
    for (const QJsonValue& element : array) {
        if (result.HasError())
            return;
        ReadProbeAction(element, result);
    }
}

void RemapCfgFile::ReadProbeAction(const QJsonValue& value, ZarRes& result)
{
    // Elements that are not objects, and empty objects, are skipped.
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    if (object.isEmpty())
        return;
    if (object.size() > 1) {
        RemapError(result, RemapCode::KeyCount,
                   QStringLiteral("Array elements should only containt 1 action.\n") +
                       QStringLiteral("Found one element with %1 actions (").arg(object.size()) +
                       object.keys().join(QStringLiteral(", ")) + QStringLiteral(")."));
        return;
    }
    const QString key = object.begin().key();
    const QJsonValue action = object.begin().value();
    if (key == QLatin1String("reset")) {
        if (!action.isBool()) {
            RemapError(result, RemapCode::ResetNotBoolean,
                       QStringLiteral("Reset action requires a boolean value, but got '%1'.")
                           .arg(action.isString() ? action.toString() : QString()));
            return;
        }
        if (action.toBool())
            actions.push_back(std::make_unique<Reset>());
    } else if (key == QLatin1String("rename")) {
        QStringList values;
        if (ReadStringMembers(action, QStringLiteral("rename"), {QStringLiteral("probe"), QStringLiteral("name")},
                              values, result))
            actions.push_back(std::make_unique<Rename>(values.at(0), values.at(1)));
    } else if (key == QLatin1String("make_bus")) {
        QStringList values;
        if (ReadStringMembers(action, QStringLiteral("make_bus"),
                              {QStringLiteral("first_probe"), QStringLiteral("last_probe"), QStringLiteral("name")},
                              values, result))
            actions.push_back(std::make_unique<MakeBus>(values.at(0), values.at(1), values.at(2)));
    } else {
        RemapError(result, RemapCode::InvalidCommand, QStringLiteral("Invalid probe ramapping command %1.").arg(key));
    }
}

bool RemapCfgFile::ReadStringMembers(const QJsonValue& value, const QString& action, const QStringList& fields,
                                     QStringList& values, ZarRes& result)
{
    if (!value.isObject()) {
        RemapError(result, RemapCode::ActionNotObject, QStringLiteral("Expected JSON object for action '%1'.").arg(action));
        return false;
    }
    values.clear();
    for (int i = 0; i < fields.size(); ++i)
        values.append(QString());
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The type is checked first: a number under an unknown key is
        // reported as a number.
        if (!it.value().isString()) {
            RemapError(result, RemapCode::MemberNotString,
                       QStringLiteral("Expected string type for key %1, but got type %2.")
                           .arg(it.key(), RemapJsonTypeName(it.value())));
            return false;
        }
        const int field = fields.indexOf(it.key());
        if (field < 0) {
            RemapError(result, RemapCode::InvalidMember,
                       QStringLiteral("Invalid key '%1' for action %2.").arg(it.key(), action));
            return false;
        }
        values[field] = it.value().toString();
    }
    for (int i = 0; i < fields.size(); ++i) {
        if (values.at(i).isEmpty()) {
            RemapError(result, RemapCode::MissingField,
                       QStringLiteral("Missing value for field '%1' in action '%2'.").arg(fields.at(i), action));
            return false;
        }
    }
    return true;
}

// --- replay ---

QString RemapCfgFile::CurrentCaptureUnitName() const
{
    return dialog ? dialog->CurrentCaptureUnitName() : QString();
}

QString RemapCfgFile::CurrentDataGroupName() const
{
    return dialog ? dialog->CurrentDataGroupName() : QString();
}

ZarRes RemapCfgFile::Apply(CfgDB* projectCopy, DataProbesRemapping* remapping)
{
    ZarRes result;
    if (!projectCopy || !remapping)
        return result;
    captureUnits = projectCopy->CoreInsertion()->CaptureUnits();
    dialog = remapping;
    size_t next = 0;
    while (next < actions.size() && !result.HasError()) {
        const Action* action = actions.at(next).get();
        if (action->type == SelectCaptureUnitType) {
            const QString& name = static_cast<const SelectCaptureUnit*>(action)->name;
            const int index = captureUnits->IndexOfCaptureUnit(name);
            if (index < 0)
                RemapError(result, RemapCode::CaptureUnitNotFound,
                           QStringLiteral("Capture unit \"%1\" not found.").arg(name));
            else
                dialog->SetCurrentCaptureUnit(index);
            ++next;
        } else if (action->type == SelectDataGroupType) {
            const QString& name = static_cast<const SelectDataGroup*>(action)->name;
            const QString unitName = dialog->CurrentCaptureUnitName();
            const int index = unitName.isEmpty() ? -1 : dialog->CurrentCaptureUnit()->IndexOfDataGroup(name);
            if (unitName.isEmpty())
                RemapError(result, RemapCode::NoCurrentCaptureUnit,
                           QStringLiteral("Data group \"%1\" could not be selected because no capture unit is "
                                          "currently selected.")
                               .arg(name));
            else if (index < 0)
                RemapError(result, RemapCode::DataGroupNotInUnit,
                           QStringLiteral("Data group \"%1\" not found for capture unit \"%2\".").arg(name, unitName));
            else
                dialog->SetCurrentDataGroup(index);
            ++next;
        } else {
            next = ApplyRun(next, result);
        }
    }
    captureUnits = nullptr;
    dialog = nullptr;
    return result;
}

size_t RemapCfgFile::ApplyRun(size_t first, ZarRes& result)
{
    size_t end = first;
    while (end < actions.size() && actions.at(end)->type != SelectCaptureUnitType &&
           actions.at(end)->type != SelectDataGroupType)
        ++end;
    RemapDataGroupTable* table = dialog->CurrentTable();
    if (!table) {
        // A capture unit without data groups has no table to work on.
        RemapError(result, RemapCode::NoDataGroup,
                   QStringLiteral("Capture unit \"%1\" has no data group for the probe actions.")
                       .arg(dialog->CurrentCaptureUnitName()));
        return end;
    }
    QVector<RemapProbeEntry> entries;
    table->ProbeEntries(entries);
    int cursor = 0;
    for (size_t i = first; i < end && !result.HasError(); ++i)
        static_cast<const ProbeAction*>(actions.at(i).get())->Apply(result, *this, entries, cursor, *table);
    return end;
}

void RemapCfgFile::MakeBus::Apply(ZarRes& result, RemapCfgFile& reader, QVector<RemapProbeEntry>& entries,
                                  int& cursor, RemapDataGroupTable& table) const
{
    const int count = entries.size();
    int firstPos = -1;
    int lastPos = -1;
    cursor = RemapScanStart(cursor, count);
    for (int visited = 0; visited < count && (firstPos < 0 || lastPos < 0); ++visited) {
        const int position = cursor;
        cursor = (cursor + 1) % count;
        const QString& entryName = entries.at(position).name;
        if (entryName == firstProbe) {
            firstPos = position;
        } else if (entryName == lastProbe) {
            if (firstPos < 0) {
                RemapError(result, RemapCode::RangeBackwards,
                           QStringLiteral("The last probe \"%1\" was found before the first probe \"%2\" for data "
                                          "group \"%3\" in capture unit \"%4\".")
                               .arg(lastProbe, firstProbe, reader.CurrentDataGroupName(),
                                    reader.CurrentCaptureUnitName()));
                return;
            }
            lastPos = position;
        }
    }
    const QString notFound = QStringLiteral("Probe '%1' not found for data group \"%2\" in capture unit \"%3\".");
    if (firstPos < 0) {
        RemapError(result, RemapCode::ProbeNotFound,
                   notFound.arg(firstProbe, reader.CurrentDataGroupName(), reader.CurrentCaptureUnitName()));
        return;
    }
    if (lastPos < 0) {
        RemapError(result, RemapCode::ProbeNotFound,
                   notFound.arg(lastProbe, reader.CurrentDataGroupName(), reader.CurrentCaptureUnitName()));
        return;
    }
    if (lastPos < firstPos) {
        RemapError(result, RemapCode::RangeBackwards,
                   QStringLiteral("The last probe \"%1\" was found before the first probe \"%2\" for data group "
                                  "\"%3\" in capture unit \"%4\".")
                       .arg(lastProbe, firstProbe, reader.CurrentDataGroupName(), reader.CurrentCaptureUnitName()));
        return;
    }
    if (entries.at(firstPos).trigger && !entries.at(lastPos).trigger) {
        RemapError(result, RemapCode::MixedBus,
                   QStringLiteral("Probe \"%1\" is a trigger while \"%2\" is a data-only probe. All probes used in a "
                                  "bus must either be trigger probes, either data-only probes.")
                       .arg(firstProbe, lastProbe));
        return;
    }
    const int rowCount = lastPos - firstPos + 1;
    const quint32 code = table.MakeBusAt(firstPos, rowCount, name);
    if (code != RemapCode::Ok) {
        // The rows stay as they were, and so does the entry list.
        const QString reason = code == RemapCode::RangeHoldsBus ? QStringLiteral("one of them is a bus already")
                                                                : QStringLiteral("they are not rows of the data group");
        RemapError(result, code,
                   QStringLiteral("Probes \"%1\" to \"%2\" of data group \"%3\" in capture unit \"%4\" cannot "
                                  "make a bus: %5.")
                       .arg(firstProbe, lastProbe, reader.CurrentDataGroupName(), reader.CurrentCaptureUnitName(),
                            reason));
        return;
    }
    entries[firstPos].name = name;
    entries[firstPos].width = rowCount;
    entries.remove(firstPos + 1, rowCount - 1);
    cursor = firstPos + 1;
}

void RemapCfgFile::Rename::Apply(ZarRes& result, RemapCfgFile& reader, QVector<RemapProbeEntry>& entries,
                                 int& cursor, RemapDataGroupTable& table) const
{
    const int count = entries.size();
    cursor = RemapScanStart(cursor, count);
    for (int visited = 0; visited < count; ++visited) {
        const int position = cursor;
        cursor = (cursor + 1) % count;
        if (entries.at(position).name == probe) {
            entries[position].name = name;
            table.RenameAt(position, name);
            return;
        }
    }
    RemapError(result, RemapCode::ProbeNotFound,
               QStringLiteral("Probe '%1' not found for data group \"%2\" in capture unit \"%3\".")
                   .arg(probe, reader.CurrentDataGroupName(), reader.CurrentCaptureUnitName()));
}

void RemapCfgFile::Reset::Apply(ZarRes&, RemapCfgFile&, QVector<RemapProbeEntry>& entries, int&,
                                RemapDataGroupTable& table) const
{
    table.RestoreAll();
    // Taken from the table itself: its rows are what later actions name, in
    // whatever order the group holds trigger and data-only probes.
    table.ProbeEntries(entries);
}

ZarRes ReadAndApplyRemapFile(DataProbesRemapping* dialog, const QString& path)
{
    ZarRes result;
    RemapCfgFile file;
    result.AddMessages(file.Read(path));
    if (!result.HasError() && dialog)
        result.AddMessages(file.Apply(dialog->ProjectCopy(), dialog));
    return result;
}

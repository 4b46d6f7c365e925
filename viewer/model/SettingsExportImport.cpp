#include "SettingsExportImport.h"

#include "KeyMap.h"
#include "SyrinthPersistentSettings.h"
#include "UserAction.h"
#include "common/RegularFile.h"
#include "common/ZarFile.h"
#include "common/ZarSaveFile.h"
#include "common/ZarZipArchive.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QtGui/private/qzipwriter_p.h>

namespace {

const QString FileErrorTitle = QStringLiteral("File Error");
const QString WavesTitle = QStringLiteral("Waves Configuration");

// Keys that stay as they are on this machine when a bundle is imported.
const QString LocalOnlyKeys = QStringLiteral("ExportImport");

// Settings, shortcuts and wave layouts are small; a member that claims more
// is damaged, and reading it would only exhaust memory.
constexpr qint64 MaxMemberBytes = 256LL * 1024 * 1024;

QString AfterLastSlash(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// "Global.cfg" holds what the settings store gives: texts, numbers, lists
// and maps of them, and a few small value types. Its lists and maps are
// read here, with their counts checked against the bytes left and their
// nesting bounded; every other value is one of the plain types below,
// which QDataStream reads without trusting a count (texts and byte arrays
// are read a megabyte at a time).
constexpr int MaxSettingsNesting = 16;
// A value's type id and null flag.
constexpr qint64 MinValueBytes = 5;
// A text's length.
constexpr qint64 MinTextBytes = 4;

bool IsPlainSettingsType(quint32 type)
{
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QUrl:
    case QMetaType::QUuid:
    case QMetaType::QRect:
    case QMetaType::QRectF:
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QColor:
        return true;
    default:
        return false;
    }
}

qint64 BytesLeft(const QDataStream& in)
{
    return in.device()->size() - in.device()->pos();
}

// A count that the bytes left can hold, each element taking at least
// elementBytes.
bool ReadCount(QDataStream& in, qint64 elementBytes, quint32* count)
{
    in >> *count;
    return in.status() == QDataStream::Ok && qint64(*count) <= BytesLeft(in) / elementBytes;
}

// One value as QDataStream writes a QVariant: type id, null flag, content.
bool ReadSettingsValue(QDataStream& in, int depth, QVariant* value)
{
    const qint64 start = in.device()->pos();
    quint32 type = 0;
    qint8 isNull = 0;
    in >> type >> isNull;
    if (in.status() != QDataStream::Ok)
        return false;
    quint32 count = 0;
    switch (type) {
    case QMetaType::QVariantList: {
        if (depth >= MaxSettingsNesting || !ReadCount(in, MinValueBytes, &count))
            return false;
        QVariantList list;
        for (quint32 i = 0; i < count; ++i) {
            QVariant element;
            if (!ReadSettingsValue(in, depth + 1, &element))
                return false;
            list.append(element);
        }
        *value = list;
        return true;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        if (depth >= MaxSettingsNesting || !ReadCount(in, MinTextBytes + MinValueBytes, &count))
            return false;
        QVariantMap map;
        QVariantHash hash;
        for (quint32 i = 0; i < count; ++i) {
            QString key;
            QVariant element;
            in >> key;
            if (in.status() != QDataStream::Ok || !ReadSettingsValue(in, depth + 1, &element))
                return false;
            if (type == QMetaType::QVariantMap)
                map.insert(key, element);
            else
                hash.insert(key, element);
        }
        *value = type == QMetaType::QVariantMap ? QVariant(map) : QVariant(hash);
        return true;
    }
    case QMetaType::QStringList: {
        if (!ReadCount(in, MinTextBytes, &count))
            return false;
        QStringList list;
        for (quint32 i = 0; i < count; ++i) {
            QString text;
            in >> text;
            if (in.status() != QDataStream::Ok)
                return false;
            list.append(text);
        }
        *value = list;
        return true;
    }
    default:
        if (!IsPlainSettingsType(type))
            return false;
        in.device()->seek(start);
        in >> *value;
        return in.status() == QDataStream::Ok;
    }
}

}  // namespace

const QString SettingsExportImport::GlobalMember = QStringLiteral("Global.cfg");
const QString SettingsExportImport::WaveCfgMember = QStringLiteral("WavesConfiguration.cfg");
const QString SettingsExportImport::ShortcutsMember = QStringLiteral("KeyMap.cfg");
const QString SettingsExportImport::NoteMember = QStringLiteral("Note.txt");

SettingsBundleWaves::~SettingsBundleWaves() = default;

qint32 SettingsBundleWaves::ShownCfg(QByteArray* bytes, QString* why)
{
    bytes->clear();
    qint32 error = -1;
    std::unique_ptr<ZarFile> file = OpenCfgFile(&error);
    if (!file) {
        *why = QStringLiteral("Failed to read %1 file.").arg(SettingsExportImport::WaveCfgMember);
        return error != 0 ? error : -1;
    }
    if (!file->open(QIODevice::ReadOnly | QIODevice::Text)) {
        *why = QStringLiteral("Failed to read %1 file.").arg(AfterLastSlash(file->fileName()));
        // The system's reason, where the file can give one.
        if (auto* local = dynamic_cast<QFile*>(file.get()))
            *why += QLatin1Char('\n') + local->errorString();
        return -1;
    }
    *bytes = file->readAll();
    file->close();
    return 0;
}

SettingsExportImportUi::~SettingsExportImportUi() = default;

SettingsExportImport::SettingsExportImport(SyrinthPersistentSettings* settings, SettingsBundleWaves* waves,
                                           SettingsExportImportUi* ui, QObject* parent)
    : QObject(parent), settings(settings), waves(waves), ui(ui)
{
}

SettingsExportImport::~SettingsExportImport() = default;

QString SettingsExportImport::WithBundleSuffix(const QString& fileName)
{
    if (QFileInfo(fileName).suffix() == QLatin1String("sef"))
        return fileName;
    return fileName + QStringLiteral(".sef");
}

QString SettingsExportImport::SelectFile(FileMode mode)
{
    const QString chosen = ui->AskFileName(mode == SaveFile, settings->ExportImportFileName());
    // A cancelled dialog leaves the remembered name alone.
    if (chosen.isEmpty())
        return QString();
    const QString fileName = WithBundleSuffix(chosen);
    settings->SetExportImportFileName(fileName);
    return fileName;
}

void SettingsExportImport::FileError(const QString& text)
{
    ui->Inform(FileErrorTitle, text);
}

void SettingsExportImport::PostReset()
{
    Q_EMIT UserActionEvent(
        new UserAction(UserActionSource::Window, UserActionType::ResetSettings, UserActionThread::Gui));
}

// ---------------------------------------------------------------- export

QByteArray SettingsExportImport::GlobalSettingsBytes(const QList<QPair<QString, QVariant>>& values,
                                                     const QString& openDatabase)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (const auto& pair : values) {
        // The open database is this machine's own; another has its own.
        if (!openDatabase.isEmpty() && pair.second.toString() == openDatabase)
            continue;
        out << pair.first << pair.second;
    }
    return bytes;
}

qint32 SettingsExportImport::Export()
{
    SettingsBundleDialogState state;
    state.exportMode = true;
    ui->RunDialog(state);
    if (!state.accepted) {
        if (state.resetRequested)
            PostReset();
        return 0;
    }

    const QString fileName = SelectFile(SaveFile);
    if (fileName.isEmpty())
        return 0;

    // Written beside the target and put in its place only when complete.
    ZarSaveFile target(fileName);
    if (!target.open(QIODevice::WriteOnly)) {
        FileError(QStringLiteral("Failed write to file %1").arg(fileName));
        return -1;
    }
    // The archive is built in memory (a bundle is small): the zip writer
    // closes its device at the end, which the saved file must not see.
    QBuffer archive;
    archive.open(QIODevice::WriteOnly);
    QZipWriter writer(&archive);

    qint32 result = 0;
    if (settings->ExportImportGlobal())
        result = WriteGlobal(writer);
    if (result == 0 && settings->ExportImportWaveCfg())
        result = WriteWaveCfg(writer);
    if (result == 0 && settings->ExportImportShortcuts())
        result = WriteShortcuts(writer);
    if (result != 0) {
        target.cancelWriting();
        return result;
    }
    writer.addFile(NoteMember, state.note.toLatin1());
    writer.close();
    if (writer.status() != QZipWriter::NoError) {
        target.cancelWriting();
        FileError(QStringLiteral("Failed write to file %1").arg(fileName));
        return -1;
    }
    // Every write is checked before the bundle replaces an earlier one: a
    // full disk leaves that file whole and says why.
    QString why;
    target.write(archive.data());
    if (!target.Commit(&why)) {
        FileError(QStringLiteral("Failed write to file %1\n%2").arg(fileName, why));
        return -1;
    }
    return 0;
}

qint32 SettingsExportImport::WriteGlobal(QZipWriter& writer)
{
    const QString openDatabase = waves ? waves->DataBase() : QString();
    writer.addFile(GlobalMember, GlobalSettingsBytes(settings->AllValues(), openDatabase));
    return 0;
}

qint32 SettingsExportImport::WriteWaveCfg(QZipWriter& writer)
{
    if (!waves || waves->DataBase().isEmpty()) {
        ui->Inform(WavesTitle, QStringLiteral("The waves configuration could not be exported, because no "
                                              "waves are currently displayed."));
        return -1;
    }
    QByteArray bytes;
    QString why;
    const qint32 result = waves->ShownCfg(&bytes, &why);
    if (result != 0) {
        FileError(why);
        return result;
    }
    writer.addFile(WaveCfgMember, bytes);
    return 0;
}

qint32 SettingsExportImport::WriteShortcuts(QZipWriter& writer)
{
    const QString path = KeyMap::UserFilePath();
    // Without a file of their own the user has the built-in sets only.
    if (!QFile::exists(path))
        return 0;
    // No larger than the import takes back, and never a pipe or a device.
    QByteArray bytes;
    QString why;
    if (!ZarReadRegularFile(path, MaxMemberBytes, &bytes, &why, QIODevice::Text)) {
        FileError(ZarWithReason(QStringLiteral("Failed to read file %1").arg(path), why));
        return -1;
    }
    writer.addFile(ShortcutsMember, bytes);
    return 0;
}

// ---------------------------------------------------------------- import

bool SettingsExportImport::ReadGlobalSettings(const QByteArray& bytes, QList<QPair<QString, QVariant>>* values)
{
    QDataStream in(bytes);
    QList<QPair<QString, QVariant>> read;
    while (!in.atEnd()) {
        QString key;
        QVariant value;
        in >> key;
        if (in.status() != QDataStream::Ok || !ReadSettingsValue(in, 0, &value))
            return false;
        read.append(qMakePair(key, value));
    }
    *values = read;
    return true;
}

bool SettingsExportImport::ReadMember(const QString& name, QByteArray* bytes) const
{
    if (!reader || !reader->Contains(name))
        return false;
    QString problem;
    *bytes = reader->Entry(name, MaxMemberBytes, &problem);
    return problem.isEmpty();
}

qint32 SettingsExportImport::Import()
{
    waveCfgImported = false;
    const QString fileName = SelectFile(OpenFile);
    if (!fileName.isEmpty()) {
        reader = std::make_unique<ZarZipArchive>(fileName);
        // Every bundle holds at least its note.
        if (!reader->IsSound() || reader->Names().isEmpty()) {
            // Why, where the archive could tell (a file that does not open,
            // a pipe or a device, a damaged archive), as a sentence.
            QString why = reader->IsSound() ? QString() : reader->Problem();
            if (!why.isEmpty())
                why = why.left(1).toUpper() + why.mid(1) + QLatin1Char('.');
            FileError(ZarWithReason(QStringLiteral("Failed read from file %1").arg(fileName), why));
            reader.reset();
        }
    }

    SettingsBundleDialogState state;
    state.exportMode = false;
    state.readable = reader != nullptr;
    if (reader) {
        bool plausible = true;
        state.globalAvailable = state.waveCfgAvailable = state.shortcutsAvailable = false;
        for (const QString& name : reader->Names()) {
            const bool ours =
                name == GlobalMember || name == WaveCfgMember || name == ShortcutsMember || name == NoteMember;
            if (ours && reader->StatedSize(name) > MaxMemberBytes)
                plausible = false;
            state.globalAvailable = state.globalAvailable || name == GlobalMember;
            state.waveCfgAvailable = state.waveCfgAvailable || name == WaveCfgMember;
            state.shortcutsAvailable = state.shortcutsAvailable || name == ShortcutsMember;
        }
        QByteArray note;
        if (plausible && ReadMember(NoteMember, &note))
            state.note = QString::fromLatin1(note);
        if (!plausible) {
            FileError(QStringLiteral("Failed read from file %1").arg(fileName));
            reader.reset();
            state = SettingsBundleDialogState();
            state.exportMode = false;
            state.readable = false;
        }
    }
    ui->RunDialog(state);

    qint32 result = 0;
    if (state.accepted && reader) {
        if (state.globalAvailable && settings->ExportImportGlobal())
            result = ImportGlobal();
        if (result == 0 && state.waveCfgAvailable && settings->ExportImportWaveCfg())
            result = ImportWaveCfg();
        if (result == 0 && state.shortcutsAvailable && settings->ExportImportShortcuts())
            result = ImportShortcuts();
        settings->Read();
    } else if (state.resetRequested) {
        PostReset();
    }
    reader.reset();
    return result;
}

qint32 SettingsExportImport::ImportGlobal()
{
    QByteArray bytes;
    QList<QPair<QString, QVariant>> values;
    // A damaged member changes nothing rather than half the settings.
    if (!ReadMember(GlobalMember, &bytes) || !ReadGlobalSettings(bytes, &values)) {
        FileError(QStringLiteral("Failed to read %1 file.").arg(GlobalMember));
        return -1;
    }
    for (const auto& pair : values)
        if (!pair.first.contains(LocalOnlyKeys))
            settings->StoreValue(pair.first, pair.second);
    return 0;
}

bool SettingsExportImport::WriteCfgFile(ZarFile& file, const QByteArray& bytes)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    const bool written = file.write(bytes.constData(), bytes.size()) == bytes.size();
    file.close();
    return written;
}

qint32 SettingsExportImport::ImportWaveCfg()
{
    if (!waves || waves->DataBase().isEmpty()) {
        ui->Inform(WavesTitle, QStringLiteral("The waves configuration could not be imported, because no waves "
                                              "are durrelty displayed."));
        return 0;
    }
    qint32 error = -1;
    std::unique_ptr<ZarFile> file = waves->OpenCfgFile(&error);
    if (!file) {
        FileError(QStringLiteral("Failed to read %1 file.").arg(WaveCfgMember));
        return error != 0 ? error : -1;
    }
    const QString name = AfterLastSlash(file->fileName());

    // The current file, to put back when the bundle's is refused. A database
    // without a configuration file yet has nothing to keep.
    const bool hadFile = file->exists();
    QByteArray backup;
    if (hadFile) {
        if (!file->open(QIODevice::ReadOnly | QIODevice::Text)) {
            FileError(QStringLiteral("Failed to read %1 file.").arg(name));
            return -1;
        }
        backup = file->readAll();
        file->close();
    }

    QByteArray member;
    if (!ReadMember(WaveCfgMember, &member) || member.isEmpty()) {
        FileError(QStringLiteral("Failed to read %1 file.").arg(WaveCfgMember));
        return -1;
    }
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        FileError(QStringLiteral("Failed to create %1 file.").arg(name));
        return -1;
    }
    const bool written = file->write(member.constData(), member.size()) == member.size();
    file->close();

    qint32 result = -1;
    if (!written) {
        FileError(QStringLiteral("Failed to create %1 file.").arg(name));
    } else {
        // Read back by a configuration of its own: one that does not read, or
        // holds no wave, is refused.
        result = waves->AdoptCfgFile();
        if (result == 0) {
            waveCfgImported = true;
            return 0;
        }
        FileError(QStringLiteral("Failed to read %1 file.").arg(WaveCfgMember));
    }
    file->remove();
    if (hadFile && !WriteCfgFile(*file, backup)) {
        FileError(QStringLiteral("Failed to revert current %1 file.").arg(name));
        return -1;
    }
    return result;
}

qint32 SettingsExportImport::ImportShortcuts()
{
    const QString target = KeyMap::UserFilePath();
    QByteArray member;
    // A member that cannot be read is no empty one: the user's sets stay.
    if (!ReadMember(ShortcutsMember, &member)) {
        FileError(QStringLiteral("Failed to read %1 file.").arg(ShortcutsMember));
        return -1;
    }
    if (member.isEmpty()) {
        // The bundle's user had no sets of their own: neither has this one now.
        if (QFile::exists(target) && !QFile::remove(target)) {
            FileError(QStringLiteral("Failed to delete current %1 file.").arg(target));
            return -1;
        }
        return 0;
    }
    // Replaced whole or not at all, so a failed write keeps the current sets.
    QString why;
    if (!ZarSaveFile::WriteWhole(target, member, QIODevice::Text, &why)) {
        FileError(QStringLiteral("Failed to create %1 file.\n%2").arg(target, why));
        return -1;
    }
    return 0;
}

// The settings bundle (.sef): the viewer's preferences, the wave layout of
// the open database and the user's shortcut sets in one zip file, to be
// loaded on another machine or later.
//
// Members: "Global.cfg" (every key of the viewer settings with its value, as
// a QDataStream of QString and QVariant pairs), "WavesConfiguration.cfg" (the
// open database's wave configuration file), "KeyMap.cfg" (the user's
// shortcut file) and "Note.txt" (the user's note, Latin-1), each but the
// note only when its option "ExportImport/..." is on.
//
// SettingsExportImport runs one export or one import. It asks its questions
// (the bundle dialog, the file dialog, the information boxes) through
// SettingsExportImportUi, which the window implements with widgets, and
// reaches the wave configuration through SettingsBundleWaves. A bundle is
// written whole or not at all: a failed export leaves an earlier file of
// that name as it was.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

#include <memory>

class QZipWriter;
class SyrinthPersistentSettings;
class UserAction;
class ZarFile;
class ZarZipArchive;

// What the bundle needs of the wave configuration of the open database.
class SettingsBundleWaves
{
public:
    virtual ~SettingsBundleWaves();
    // The path of the open database; empty when none is open.
    virtual QString DataBase() const = 0;
    // A new, unopened handle on the open database's configuration file
    // (local, or on the unit), or null with the error code in error.
    virtual std::unique_ptr<ZarFile> OpenCfgFile(qint32* error) = 0;
    // Reads the configuration file as it now stands into a configuration of
    // its own on the same database. When it reads and holds at least one
    // wave, stores it at once and returns 0; otherwise returns non-zero and
    // stores nothing.
    virtual qint32 AdoptCfgFile() = 0;
    // The configuration file's bytes for what the viewer shows: 0, or an
    // error code with the reason in why (the text of the box). Unless
    // overridden, the file as it stands (OpenCfgFile).
    virtual qint32 ShownCfg(QByteArray* bytes, QString* why);
};

// The bundle dialog's inputs and answers.
struct SettingsBundleDialogState
{
    bool exportMode = true;
    // Import only: false when the chosen bundle could not be read; the
    // dialog then offers nothing but Cancel and Reset Settings.
    bool readable = true;
    // Import only: which members the bundle holds.
    bool globalAvailable = true;
    bool waveCfgAvailable = true;
    bool shortcutsAvailable = true;
    QString note;  // shown; in export mode the note the user wrote

    bool accepted = false;        // closed by the action button
    bool resetRequested = false;  // closed by Reset Settings
};

class SettingsExportImportUi
{
public:
    virtual ~SettingsExportImportUi();
    // Runs the bundle dialog; its check boxes write the "ExportImport/..."
    // options themselves. Fills the answers (and the note in export mode).
    virtual void RunDialog(SettingsBundleDialogState& state) = 0;
    // The file dialog, starting at startName: a save dialog when forSave,
    // else an open dialog. Empty when cancelled.
    virtual QString AskFileName(bool forSave, const QString& startName) = 0;
    // An information box with an Ok button.
    virtual void Inform(const QString& title, const QString& text) = 0;
};

class SettingsExportImport : public QObject
{
    Q_OBJECT
public:
    enum FileMode { OpenFile, SaveFile };

    // None of the three is owned; waves may be null (no database open).
    SettingsExportImport(SyrinthPersistentSettings* settings, SettingsBundleWaves* waves,
                         SettingsExportImportUi* ui, QObject* parent = nullptr);
    ~SettingsExportImport() override;

    // 0 on success and when the user cancelled; -1 on failure (reported).
    qint32 Export();
    // 0 on success or when nothing was done; else the failing step's code.
    // The members are imported in the order global settings, wave
    // configuration, shortcuts, stopping at the first that fails; the
    // cached settings are read again afterwards.
    qint32 Import();
    // Whether the import replaced the wave configuration file.
    bool WaveCfgImported() const { return waveCfgImported; }

    // Asks for the bundle's file name, starting at "ExportImport/FileName";
    // a name whose suffix is not exactly "sef" gets ".sef" appended, and the
    // final name is remembered. Empty when cancelled.
    QString SelectFile(FileMode mode);

    static QString WithBundleSuffix(const QString& fileName);
    // The "Global.cfg" member: every pair but those whose value is the path
    // of the open database (empty: none is left out).
    static QByteArray GlobalSettingsBytes(const QList<QPair<QString, QVariant>>& values,
                                          const QString& openDatabase);
    // The pairs of a "Global.cfg" member; false when it is damaged. Counts
    // are checked against the bytes left and containers may nest only a few
    // levels, so a damaged member cannot exhaust memory or the stack; values
    // of types that settings never hold (images, fonts, user types) are
    // refused as damage too.
    static bool ReadGlobalSettings(const QByteArray& bytes, QList<QPair<QString, QVariant>>* values);

    static const QString GlobalMember;
    static const QString WaveCfgMember;
    static const QString ShortcutsMember;
    static const QString NoteMember;

Q_SIGNALS:
    // The reset of every viewer setting, asked for from the import dialog.
    void UserActionEvent(UserAction* action);

private:
    qint32 WriteGlobal(QZipWriter& writer);
    qint32 WriteWaveCfg(QZipWriter& writer);
    qint32 WriteShortcuts(QZipWriter& writer);

    // A member of the open bundle; false when absent, implausibly large or
    // not readable as the archive states it.
    bool ReadMember(const QString& name, QByteArray* bytes) const;
    qint32 ImportGlobal();
    qint32 ImportWaveCfg();
    qint32 ImportShortcuts();
    // Writes bytes over the configuration file in text mode.
    static bool WriteCfgFile(ZarFile& file, const QByteArray& bytes);

    void FileError(const QString& text);
    void PostReset();

    SyrinthPersistentSettings* settings;
    SettingsBundleWaves* waves;
    SettingsExportImportUi* ui;
    std::unique_ptr<ZarZipArchive> reader;
    bool waveCfgImported = false;
};

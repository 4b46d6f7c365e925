#include "ZarTest.h"

#include "ScratchFiles.h"
#include "TestZip.h"
#include "WavesCfgFixture.h"

#include "common/ZarFile.h"
#include "viewer/model/KeyMap.h"
#include "viewer/model/SettingsExportImport.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/UserAction.h"

#include <QtGui/private/qzipreader_p.h>
#include <QtGui/private/qzipwriter_p.h>

#include <sys/stat.h>

#include <memory>

namespace {

// Answers the bundle's questions as a user would, and keeps what it was asked.
class ScriptedUser : public SettingsExportImportUi
{
public:
    void RunDialog(SettingsBundleDialogState& state) override
    {
        dialogs.append(state);
        state.accepted = accept;
        state.resetRequested = reset;
        if (state.exportMode)
            state.note = note;
    }
    QString AskFileName(bool forSave, const QString& startName) override
    {
        saveDialogs.append(forSave);
        startNames.append(startName);
        return fileName;
    }
    void Inform(const QString& title, const QString& text) override { boxes.append(title + ": " + text); }

    bool accept = true;
    bool reset = false;
    QString note;
    QString fileName;

    QList<SettingsBundleDialogState> dialogs;
    QList<bool> saveDialogs;
    QStringList startNames;
    QStringList boxes;
};

// The wave configuration of an open database, as a plain local file; a
// configuration holds waves when it names one.
class FileWaves : public SettingsBundleWaves
{
public:
    QString DataBase() const override { return database; }
    std::unique_ptr<ZarFile> OpenCfgFile(qint32* error) override
    {
        if (cfgPath.isEmpty()) {
            *error = -1;
            return nullptr;
        }
        return std::make_unique<ZarFileLocal>(cfgPath);
    }
    qint32 AdoptCfgFile() override
    {
        QFile file(cfgPath);
        file.open(QIODevice::ReadOnly);
        return file.readAll().contains("<Wave ") ? 0 : -1;
    }

    QString database;
    QString cfgPath;
};

QMap<QString, QByteArray> Members(const QString& bundle)
{
    QZipReader reader(bundle);
    QMap<QString, QByteArray> members;
    for (const QZipReader::FileInfo& info : reader.fileInfoList())
        members.insert(info.filePath, reader.fileData(info.filePath));
    return members;
}

QString MakeBundle(const QMap<QString, QByteArray>& members)
{
    const QString path = FreshPath("made-%1.sef");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QZipWriter writer(&file);
    for (auto it = members.begin(); it != members.end(); ++it)
        writer.addFile(it.key(), it.value());
    writer.close();
    return path;
}

QByteArray GlobalMember(const QList<QPair<QString, QVariant>>& values)
{
    return SettingsExportImport::GlobalSettingsBytes(values, QString());
}

const QByteArray GoodCfg = "<SdbCfg><Wave Name=\"clk\"/></SdbCfg>\n";
const QByteArray OtherCfg = "<SdbCfg><Wave Name=\"data\"/></SdbCfg>\n";
const QByteArray NoWaveCfg = "<SdbCfg><Separator Name=\"-\"/></SdbCfg>\n";
const QByteArray UserSets = "[Mine]\n\"SC_ZOOM_IN\",\"Zoom in\",\"Ctrl+I\"\n";

}  // namespace

class SettingsBundleTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SyrinthPersistentSettings> settings;
    ScriptedUser user;
    FileWaves waves;

    // Every option on unless a case turns it off.
    void SetOptions(bool global, bool waveCfg, bool shortcuts)
    {
        settings->SetExportImportGlobal(global);
        settings->SetExportImportWaveCfg(waveCfg);
        settings->SetExportImportShortcuts(shortcuts);
    }

private Q_SLOTS:
    void init()
    {
        settings = std::make_unique<SyrinthPersistentSettings>(FreshPath("bundle-settings-%1.ini"));
        user = ScriptedUser();
        waves = FileWaves();
        QFile::remove(KeyMap::UserFilePath());
    }

    void cleanup()
    {
        QFile::remove(KeyMap::UserFilePath());
        settings.reset();
    }

    void bundleFileNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("used");
        QTest::newRow("no suffix") << "/b/x" << "/b/x.sef";
        QTest::newRow("the suffix") << "/b/x.sef" << "/b/x.sef";
        QTest::newRow("capitals are another suffix") << "/b/x.SEF" << "/b/x.SEF.sef";
        QTest::newRow("a dot in a folder name") << "/b.v2/x" << "/b.v2/x.sef";
        QTest::newRow("sef not last") << "/b/x.sef.bak" << "/b/x.sef.bak.sef";
    }
    void bundleFileNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, used);
        settings->SetExportImportFileName("/b/last.sef");
        user.fileName = chosen;
        SettingsExportImport bundle(settings.get(), nullptr, &user);
        QCOMPARE(bundle.SelectFile(SettingsExportImport::SaveFile), used);
        QCOMPARE(user.startNames, QStringList{"/b/last.sef"});
        QCOMPARE(user.saveDialogs, QList<bool>{true});
        QCOMPARE(settings->ExportImportFileName(), used);
    }

    void aCancelledFileDialogKeepsTheLastName()
    {
        settings->SetExportImportFileName("/b/last.sef");
        SettingsExportImport bundle(settings.get(), nullptr, &user);
        QCOMPARE(bundle.SelectFile(SettingsExportImport::OpenFile), QString());
        QCOMPARE(user.saveDialogs, QList<bool>{false});
        QCOMPARE(settings->ExportImportFileName(), QStringLiteral("/b/last.sef"));
    }

    void allOptionsOffGiveOnlyTheNote()
    {
        SetOptions(false, false, false);
        QVERIFY(WriteFile(KeyMap::UserFilePath(), UserSets));
        user.fileName = FreshPath("only-note-%1");
        user.note = QStringLiteral("Lab setup µ");
        SettingsExportImport bundle(settings.get(), &waves, &user);
        QCOMPARE(bundle.Export(), 0);
        const QMap<QString, QByteArray> members = Members(user.fileName + ".sef");
        QCOMPARE(members.keys(), QStringList{"Note.txt"});
        QCOMPARE(members["Note.txt"], QByteArray("Lab setup \xb5"));
        QVERIFY(user.dialogs.first().exportMode);
        QVERIFY(user.boxes.isEmpty());
    }

    void everyMemberAsItStands()
    {
        settings->SetWaveSpacing(6);
        settings->SetSdfFile("/c/run1.sdf");
        settings->SetExportFileName("/c/run1.sdf");
        settings->SetExportRadix("Hexadecimal");
        waves.database = "/c/run1.sdf";
        waves.cfgPath = FreshPath("run-%1.cfg");
        QVERIFY(WriteFile(waves.cfgPath, GoodCfg));
        QVERIFY(WriteFile(KeyMap::UserFilePath(), UserSets));
        user.fileName = FreshPath("all-%1.sef");
        SettingsExportImport bundle(settings.get(), &waves, &user);
        QCOMPARE(bundle.Export(), 0);

        const QMap<QString, QByteArray> members = Members(user.fileName);
        QCOMPARE(members.keys(), (QStringList{"Global.cfg", "KeyMap.cfg", "Note.txt", "WavesConfiguration.cfg"}));
        QCOMPARE(members["WavesConfiguration.cfg"], GoodCfg);
        QCOMPARE(members["KeyMap.cfg"], UserSets);
        QList<QPair<QString, QVariant>> values;
        QVERIFY(SettingsExportImport::ReadGlobalSettings(members["Global.cfg"], &values));
        QMap<QString, QString> byKey;
        for (const auto& pair : values)
            byKey.insert(pair.first, pair.second.toString());
        // Both keys naming the open database stay at home.
        QVERIFY(!byKey.contains("Files/Sdf file"));
        QVERIFY(!byKey.contains("Export/File Name"));
        QCOMPARE(byKey.value("Custom/Wave Spacing"), QStringLiteral("6"));
        QCOMPARE(byKey.value("Export/Radix"), QStringLiteral("Hexadecimal"));
        QCOMPARE(byKey.value("ExportImport/FileName"), user.fileName);
    }

    void withoutADatabaseNoKeyIsLeftOut()
    {
        const QList<QPair<QString, QVariant>> values{{"Files/Sdf file", "/c/run1.sdf"}, {"Color/Preset", 1}};
        QList<QPair<QString, QVariant>> read;
        QVERIFY(SettingsExportImport::ReadGlobalSettings(SettingsExportImport::GlobalSettingsBytes(values, ""), &read));
        QCOMPARE(read, values);
        QVERIFY(SettingsExportImport::ReadGlobalSettings(
            SettingsExportImport::GlobalSettingsBytes(values, "/c/run1.sdf"), &read));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().first, QStringLiteral("Color/Preset"));
    }

    void withoutAShortcutFileTheMemberIsLeftOut()
    {
        SetOptions(false, false, true);
        user.fileName = FreshPath("no-keymap-%1.sef");
        SettingsExportImport bundle(settings.get(), &waves, &user);
        QCOMPARE(bundle.Export(), 0);
        QCOMPARE(Members(user.fileName).keys(), QStringList{"Note.txt"});
    }

    // With the waves configuration asked for and no database open the export
    // fails at that step; the bundle is written whole or not at all, so an
    // earlier file of that name stays as it was.
    void aFailedExportLeavesTheEarlierFile()
    {
        SetOptions(true, true, true);
        user.fileName = FreshPath("kept-%1.sef");
        QVERIFY(WriteFile(user.fileName, "earlier bundle"));
        SettingsExportImport bundle(settings.get(), &waves, &user);
        QCOMPARE(bundle.Export(), -1);
        QCOMPARE(ReadFile(user.fileName), QByteArray("earlier bundle"));
        QCOMPARE(user.boxes, QStringList{"Waves Configuration: The waves configuration could not be exported, "
                                         "because no waves are currently displayed."});
        const QStringList left = QDir(ZarTest::ScratchDir()).entryList({QFileInfo(user.fileName).fileName() + "*"});
        QCOMPARE(left, QStringList{QFileInfo(user.fileName).fileName()});
    }

    void anUnreadableConfigurationFailsTheExport()
    {
        waves.database = "/c/run1.sdf";
        waves.cfgPath = FreshPath("absent-%1.cfg");
        user.fileName = FreshPath("nocfg-%1.sef");
        SettingsExportImport bundle(settings.get(), &waves, &user);
        QCOMPARE(bundle.Export(), -1);
        // The box says why, on a line of its own.
        QCOMPARE(user.boxes, QStringList{"File Error: Failed to read " + QFileInfo(waves.cfgPath).fileName() +
                                         " file.\nNo such file or directory"});
        QVERIFY(!QFile::exists(user.fileName));
    }

    void anUnwritableTargetIsReported()
    {
        SetOptions(false, false, false);
        user.fileName = ZarTest::ScratchDir() + "/no-such-folder/x.sef";
        SettingsExportImport bundle(settings.get(), &waves, &user);
        QCOMPARE(bundle.Export(), -1);
        QCOMPARE(user.boxes, QStringList{"File Error: Failed write to file " + user.fileName});
    }

    void aCancelledDialogExportsNothing()
    {
        user.accept = false;
        user.fileName = FreshPath("cancelled-%1.sef");
        SettingsExportImport bundle(settings.get(), &waves, &user);
        QCOMPARE(bundle.Export(), 0);
        QVERIFY(user.saveDialogs.isEmpty());
        QVERIFY(!QFile::exists(user.fileName));
    }

    void theImportKeepsTheLocalExportImportOptions()
    {
        settings->SetExportImportShortcuts(true);
        user.fileName = MakeBundle({{"Global.cfg", GlobalMember({{"ExportImport/Global", false},
                                                                  {"ExportImport/Shortcuts", false},
                                                                  {"ExportImport/FileName", "/other/x.sef"},
                                                                  {"Custom/Wave Spacing", 8},
                                                                  {"Color/Preset", 2}})},
                                    {"Note.txt", "from the lab"}});
        SettingsExportImport bundle(settings.get(), &waves, &user);
        QCOMPARE(bundle.Import(), 0);

        const SettingsBundleDialogState& shown = user.dialogs.first();
        QVERIFY(!shown.exportMode);
        QVERIFY(shown.readable);
        QVERIFY(shown.globalAvailable);
        QVERIFY(!shown.waveCfgAvailable);
        QVERIFY(!shown.shortcutsAvailable);
        QCOMPARE(shown.note, QStringLiteral("from the lab"));

        // The cached values were read again.
        QCOMPARE(settings->WaveSpacing(), 8);
        QCOMPARE(settings->WaveMargin(), 4);
        QCOMPARE(settings->ColorPreset(), 2);
        QVERIFY(settings->ExportImportGlobal());
        QVERIFY(settings->ExportImportShortcuts());
        QCOMPARE(settings->ExportImportFileName(), user.fileName);
        QVERIFY(!bundle.WaveCfgImported());
    }

    void aRoundTripThroughABundle()
    {
        settings->SetDefaultWaveHeight(30);
        settings->SetFont(QFont("Liberation Mono", 12));
        QVERIFY(WriteFile(KeyMap::UserFilePath(), UserSets));
        SetOptions(true, false, true);
        user.fileName = FreshPath("round-%1.sef");
        {
            SettingsExportImport bundle(settings.get(), &waves, &user);
            QCOMPARE(bundle.Export(), 0);
        }
        settings->SetDefaultWaveHeight(50);
        settings->SetFont(QFont("Arial", 8));
        QFile::remove(KeyMap::UserFilePath());

        SettingsExportImport bundle(settings.get(), &waves, &user);
        QCOMPARE(bundle.Import(), 0);
        QCOMPARE(settings->DefaultWaveHeight(), 30);
        QCOMPARE(settings->Font().family(), QStringLiteral("Liberation Mono"));
        QCOMPARE(ReadFile(KeyMap::UserFilePath()), UserSets);
    }

    // A bundle that does not read says why, at once: a pipe in its place
    // no longer holds the import until a writer comes, a device is not read
    // without end; the file stays as it was.
    void unreadableBundles_data()
    {
        QTest::addColumn<QByteArray>("content");  // null: no file at all
        QTest::addColumn<QString>("kind");         // what stands at the name instead of a file
        QTest::addColumn<QString>("reason");
        QTest::newRow("no zip at all") << QByteArray("this is not a settings bundle") << "" << "It is not a zip archive.";
        QTest::newRow("an empty file") << QByteArray("") << "" << "It is not a zip archive.";
        QTest::newRow("missing") << QByteArray() << "" << "It cannot be opened: No such file or directory.";
        QTest::newRow("a pipe") << QByteArray() << "fifo" << "It cannot be opened: It is a pipe, not a regular file.";
        QTest::newRow("a link to /dev/zero")
            << QByteArray() << "zero" << "It cannot be opened: It is a character device, not a regular file.";
        QTest::newRow("a folder") << QByteArray() << "folder"
                                  << "It cannot be opened: It is a folder, not a regular file.";
    }
    void unreadableBundles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString folder = FreshPath("unreadable-%1");
        QVERIFY(QDir().mkpath(folder));
        user.fileName = folder + QStringLiteral("/settings.sef");
        if (!content.isNull())
            QVERIFY(WriteFile(user.fileName, content));
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(user.fileName).constData(), 0600), 0);
        else if (kind == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), user.fileName));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(user.fileName));
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(folder);
        settings->SetDefaultWaveHeight(40);
        SettingsExportImport bundle(settings.get(), &waves, &user);
        // Even an accepted dialog imports nothing.
        QCOMPARE(bundle.Import(), 0);
        QCOMPARE(user.boxes, QStringList{"File Error: Failed read from file " + user.fileName + "\n" + reason});
        QVERIFY(!user.dialogs.first().readable);
        QCOMPARE(settings->DefaultWaveHeight(), 40);
        QCOMPARE(ZarTest::FolderTree(folder), before);
    }

    void aMemberClaimingGiantSizeMakesTheBundleUnreadable()
    {
        user.fileName = MakeBundle({{"Global.cfg", GlobalMember({{"Color/Preset", 2}})}, {"Note.txt", "n"}});
        // Claim 2 GB for every member, in the central directory and the local headers.
        QByteArray bytes = ReadFile(user.fileName);
        for (int at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 4))
            bytes.replace(at + 24, 4, QByteArray("\xff\xff\xff\x7f", 4));
        for (int at = bytes.indexOf("PK\x03\x04"); at >= 0; at = bytes.indexOf("PK\x03\x04", at + 4))
            bytes.replace(at + 22, 4, QByteArray("\xff\xff\xff\x7f", 4));
        QVERIFY(WriteFile(user.fileName, bytes));
        SettingsExportImport bundle(settings.get(), &waves, &user);
        QCOMPARE(bundle.Import(), 0);
        QCOMPARE(user.boxes, QStringList{"File Error: Failed read from file " + user.fileName});
        QVERIFY(!user.dialogs.first().readable);
        QCOMPARE(settings->ColorPreset(), 0);
    }

    // The fuzz target's kept inputs: a 263-byte bundle whose Global.cfg
    // declares a list of 2^31-1 values (once an abort), 30,000 nested lists
    // (once a stack overflow), a note whose compressed size reads
    // 0xFFFFFFFF (once a hang as soon as the file was chosen) and a 16-byte
    // member whose stream inflates to 8 MiB (once inflated whole).
    void damagedBundlesAreRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("box");  // %1: the bundle
        const QString global = "File Error: Failed to read Global.cfg file.";
        QTest::newRow("a list of 2^31-1 values") << "list-2g.sef" << true << -1 << global;
        QTest::newRow("30,000 nested lists") << "nested-lists.sef" << true << -1 << global;
        QTest::newRow("compressed size 0xFFFFFFFF")
            << "note-compressed-ffffffff.sef" << false << 0
            << "File Error: Failed read from file %1\nThe sizes given for \"Note.txt\" do not fit the archive.";
        QTest::newRow("16 bytes inflating to 8 MiB") << "member-inflates-big.sef" << true << -1 << global;
    }
    void damagedBundlesAreRefused()
    {
        QFETCH(QString, file);
        QFETCH(bool, readable);
        QFETCH(int, result);
        QFETCH(QString, box);
        user.fileName = FreshPath("damaged-%1.sef");
        QVERIFY(QFile::copy(ZarTest::SourceDir() + "/tests/viewer/data/fuzz-settings/" + file, user.fileName));
        settings->SetDefaultWaveHeight(40);
        QVERIFY(WriteFile(KeyMap::UserFilePath(), UserSets));
        SettingsExportImport bundle(settings.get(), &waves, &user);
        QCOMPARE(bundle.Import(), result);
        QCOMPARE(user.boxes, QStringList{box.arg(user.fileName)});
        QCOMPARE(user.dialogs.first().readable, readable);
        QCOMPARE(settings->DefaultWaveHeight(), 40);
        QCOMPARE(ReadFile(KeyMap::UserFilePath()), UserSets);
    }

    // A shortcut member that does not read as the archive states is no
    // empty one: the user's own sets stay.
    void aDamagedShortcutMemberKeepsTheUsersSets()
    {
        TestZip::Member keyMap("KeyMap.cfg", UserSets);
        keyMap.statedCrc = 1;
        const QString path = FreshPath("damaged-keymap-%1.sef");
        QVERIFY(WriteFile(path, TestZip::Archive({keyMap, TestZip::Member("Note.txt", "n", false)})));
        user.fileName = path;
        QVERIFY(WriteFile(KeyMap::UserFilePath(), "[Local]\n"));
        SettingsExportImport bundle(settings.get(), &waves, &user);
        QCOMPARE(bundle.Import(), -1);
        QCOMPARE(user.boxes, QStringList{"File Error: Failed to read KeyMap.cfg file."});
        QCOMPARE(ReadFile(KeyMap::UserFilePath()), QByteArray("[Local]\n"));
    }

    void globalValuesWithinBounds_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("read");
        QVariant nested = QVariantList{1};
        for (int level = 1; level < 16; ++level)
            nested = QVariantList{nested};
        QTest::newRow("lists 16 levels deep") << nested << true;
        QTest::newRow("lists 17 levels deep") << QVariant(QVariantList{nested}) << false;
        QTest::newRow("a map of texts and lists")
            << QVariant(QVariantMap{{"a", "x"}, {"b", QVariantList{1, 2.5, true}}, {"c", QStringList{"p", "q"}}})
            << true;
        QTest::newRow("a colour") << QVariant(QColor(10, 20, 30)) << true;
        QTest::newRow("a size") << QVariant(QSize(3, 4)) << true;
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02", 2)) << true;
        // Values the settings never hold, whose readers trust their counts.
        QTest::newRow("a font") << QVariant(QFont("Liberation Mono", 12)) << false;
        QTest::newRow("a polygon") << QVariant(QPolygon({QPoint(1, 2)})) << false;
    }
    void globalValuesWithinBounds()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, read);
        const QList<QPair<QString, QVariant>> values{{"Custom/Value", value}, {"Custom/Next", 7}};
        QList<QPair<QString, QVariant>> back;
        QCOMPARE(SettingsExportImport::ReadGlobalSettings(GlobalMember(values), &back), read);
        if (read)
            QCOMPARE(back, values);
    }

    void globalCountsBeyondTheBytesAreRefused_data()
    {
        QTest::addColumn<quint32>("type");
        QTest::newRow("a list") << quint32(QMetaType::QVariantList);
        QTest::newRow("a map") << quint32(QMetaType::QVariantMap);
        QTest::newRow("a hash") << quint32(QMetaType::QVariantHash);
        QTest::newRow("a list of texts") << quint32(QMetaType::QStringList);
    }
    void globalCountsBeyondTheBytesAreRefused()
    {
        QFETCH(quint32, type);
        // A count that the member's remaining bytes cannot hold: one element
        // fewer than it declares.
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QStringLiteral("Custom/Value") << type << qint8(0) << quint32(2);
        if (type == QMetaType::QVariantList)
            out << QVariant(1);
        else if (type == QMetaType::QStringList)
            out << QStringLiteral("one");
        else
            out << QStringLiteral("k") << QVariant(1);
        QList<QPair<QString, QVariant>> back{{"stale", 1}};
        QVERIFY(!SettingsExportImport::ReadGlobalSettings(bytes, &back));
        QCOMPARE(back.size(), 1);
        bytes.replace(bytes.indexOf(QByteArray("\0\0\0\x02", 4)), 4, QByteArray("\0\0\0\x01", 4));
        QVERIFY(SettingsExportImport::ReadGlobalSettings(bytes, &back));
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.first().first, QStringLiteral("Custom/Value"));
    }

    void aDamagedGlobalMemberChangesNothing()
    {
        QByteArray global = GlobalMember({{"Color/Preset", 2}, {"Custom/Wave Spacing", 8}});
        global.chop(3);
        user.fileName = MakeBundle({{"Global.cfg", global}, {"KeyMap.cfg", UserSets}, {"Note.txt", ""}});
        SettingsExportImport bundle(settings.get(), &waves, &user);
        QCOMPARE(bundle.Import(), -1);
        QCOMPARE(user.boxes, QStringList{"File Error: Failed to read Global.cfg file."});
        QCOMPARE(settings->ColorPreset(), 0);
        QVERIFY(!settings->contains("Color/Preset"));
        // The import stopped there.
        QVERIFY(!QFile::exists(KeyMap::UserFilePath()));
    }

    void theResetButtonPostsOneResetAction()
    {
        user.accept = false;
        user.reset = true;
        SettingsExportImport bundle(settings.get(), &waves, &user);
        QList<std::shared_ptr<UserAction>> posted;
        connect(&bundle, &SettingsExportImport::UserActionEvent,
                [&](UserAction* action) { posted.append(std::shared_ptr<UserAction>(action)); });
        // No file chosen: the dialog offers only Cancel and Reset Settings.
        QCOMPARE(bundle.Import(), 0);
        QVERIFY(!user.dialogs.first().readable);
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first()->getSource(), 0x10000000);
        QCOMPARE(posted.first()->getType(), 9);
        QCOMPARE(posted.first()->getThreadType(), 2);
    }

    // Without a database the waves configuration is not imported, but what
    // follows it still is.
    void aConfigurationWithoutADatabaseIsSkipped()
    {
        user.fileName = MakeBundle({{"WavesConfiguration.cfg", GoodCfg}, {"KeyMap.cfg", UserSets}, {"Note.txt", ""}});
        SettingsExportImport bundle(settings.get(), &waves, &user);
        QCOMPARE(bundle.Import(), 0);
        QCOMPARE(user.boxes, QStringList{"Waves Configuration: The waves configuration could not be imported, "
                                         "because no waves are durrelty displayed."});
        QVERIFY(!bundle.WaveCfgImported());
        QCOMPARE(ReadFile(KeyMap::UserFilePath()), UserSets);
    }

    void importedConfigurations_data()
    {
        QTest::addColumn<QByteArray>("current");  // null: no file yet
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("after");  // null: no file
        QTest::addColumn<QStringList>("boxes");
        const QStringList refused{"File Error: Failed to read WavesConfiguration.cfg file."};
        QTest::newRow("replaces the current one") << GoodCfg << OtherCfg << 0 << OtherCfg << QStringList();
        QTest::newRow("a database without a configuration file yet")
            << QByteArray() << OtherCfg << 0 << OtherCfg << QStringList();
        QTest::newRow("without a wave: refused, the current one restored")
            << GoodCfg << NoWaveCfg << -1 << GoodCfg << refused;
        QTest::newRow("refused, and no file as before") << QByteArray() << NoWaveCfg << -1 << QByteArray() << refused;
        QTest::newRow("an empty member: refused") << GoodCfg << QByteArray("") << -1 << GoodCfg << refused;
    }
    void importedConfigurations()
    {
        QFETCH(QByteArray, current);
        QFETCH(QByteArray, member);
        QFETCH(int, result);
        QFETCH(QByteArray, after);
        QFETCH(QStringList, boxes);
        waves.database = "/c/run1.sdf";
        waves.cfgPath = FreshPath("imported-%1.cfg");
        if (!current.isNull())
            QVERIFY(WriteFile(waves.cfgPath, current));
        user.fileName = MakeBundle({{"WavesConfiguration.cfg", member}, {"KeyMap.cfg", UserSets}, {"Note.txt", ""}});
        SettingsExportImport bundle(settings.get(), &waves, &user);
        QCOMPARE(bundle.Import(), result);
        QCOMPARE(user.boxes, boxes);
        QCOMPARE(bundle.WaveCfgImported(), result == 0);
        QCOMPARE(QFile::exists(waves.cfgPath), !after.isNull());
        if (!after.isNull())
            QCOMPARE(ReadFile(waves.cfgPath), after);
        // The shortcuts come after the configuration: only on its success.
        QCOMPARE(QFile::exists(KeyMap::UserFilePath()), result == 0);
    }

    // The configuration of an open database in the bundle's place: its
    // file goes out, an imported one is adopted, and a pending write of
    // the old state does not overwrite it afterwards.
    void theConfigurationOfAnOpenDatabaseTravelsInTheBundle()
    {
        const QString sdfPath = NewSdf();
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(sdfPath)), 0);
        WavesCfg cfg(&sdf);
        AddWave(cfg, &cfg, 2, QStringLiteral("old row"));
        cfg.StoreCfgFile(true);
        user.fileName = FreshPath("real-%1.sef");
        SettingsExportImport exported(settings.get(), &cfg, &user);
        QCOMPARE(exported.Export(), 0);
        QVERIFY(Members(user.fileName)["WavesConfiguration.cfg"].contains("old row"));

        const QString cfgPath = SdfIntf::WaveConfigPath(sdfPath);
        for (const QByteArray& refused : {QByteArray("<SdbCfg><Separator Name=\"-\"/></SdbCfg>"), QByteArray("<x")}) {
            user.fileName = MakeBundle({{"WavesConfiguration.cfg", refused}, {"Note.txt", ""}});
            SettingsExportImport bundle(settings.get(), &cfg, &user);
            QCOMPARE(bundle.Import(), -1);
            QVERIFY(ReadFile(cfgPath).contains("old row"));
        }

        cfg.FindWaveBySignalId(2)->SetName(QStringLiteral("pending row"));
        cfg.StoreCfgFile(false);
        user.fileName = MakeBundle({{"WavesConfiguration.cfg",
                                     CfgDocument(" <Wave Name=\"imported row\" SdfName=\"b\" SignalId=\"3\"/>\n")},
                                    {"Note.txt", ""}});
        SettingsExportImport bundle(settings.get(), &cfg, &user);
        QCOMPARE(bundle.Import(), 0);
        QVERIFY(bundle.WaveCfgImported());
        QVERIFY(!cfg.WriteCache().Pending());
        QCOMPARE(cfg.ReadCfgFile(), 0);
        QCOMPARE(cfg.Children().size(), 1);
        QCOMPARE(cfg.Children()[0]->Name(), QStringLiteral("imported row"));
    }

    void anUncheckedPartIsNotImported()
    {
        SetOptions(true, true, false);
        QVERIFY(WriteFile(KeyMap::UserFilePath(), "[Local]\n"));
        user.fileName = MakeBundle({{"KeyMap.cfg", UserSets}, {"Note.txt", ""}});
        SettingsExportImport bundle(settings.get(), &waves, &user);
        QCOMPARE(bundle.Import(), 0);
        QVERIFY(user.dialogs.first().shortcutsAvailable);
        QCOMPARE(ReadFile(KeyMap::UserFilePath()), QByteArray("[Local]\n"));
    }

    // A bundle made without shortcuts of the user's own leaves this user
    // with the built-in ones.
    void anEmptyShortcutMemberRemovesTheUsersFile()
    {
        QVERIFY(WriteFile(KeyMap::UserFilePath(), UserSets));
        user.fileName = MakeBundle({{"KeyMap.cfg", ""}, {"Note.txt", ""}});
        SettingsExportImport bundle(settings.get(), &waves, &user);
        QCOMPARE(bundle.Import(), 0);
        QVERIFY(!QFile::exists(KeyMap::UserFilePath()));
    }
};

ZAR_TEST(SettingsBundleTest)
#include "tst_settingsbundle.moc"

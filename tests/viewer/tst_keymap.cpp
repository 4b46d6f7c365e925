#include "FileSizeLimit.h"
#include "ZarTest.h"

#include "ScratchFiles.h"

#include "viewer/model/KeyMap.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// A user file of its own per case, absent until a case writes it.
QString FreshUserFile()
{
    return FreshPath(QStringLiteral("keymap-%1/KeyMap.cfg"));
}

QString WriteUserFile(const QByteArray& text)
{
    const QString path = FreshUserFile();
    WriteFile(path, text);
    return path;
}

QStringList SetNames(const KeyMap& map)
{
    QStringList names;
    for (int i = 0; i < map.Count(); ++i)
        names << map.SetAt(i)->Name();
    return names;
}

ShortcutEntry* EntryById(const ShortcutSet& set, const QString& id)
{
    for (int i = 0; i < set.Count(); ++i)
        if (set.EntryAt(i)->ActionId() == id)
            return set.EntryAt(i);
    return nullptr;
}

}  // namespace

class KeyMapTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void withoutAUserFileOnlyTheBuiltInSet()
    {
        const KeyMap map(FreshUserFile());
        QCOMPARE(SetNames(map), QStringList{"Default"});
        ShortcutSet* set = map.SetAt(0);
        QVERIFY(set->IsBuiltIn());
        QCOMPARE(set->Count(), 54);
        QCOMPARE(set->EntryAt(0)->ActionId(), QStringLiteral("SC_BUS_CREATE"));
        QCOMPARE(set->EntryAt(0)->Description(), QStringLiteral("Bus create"));
        QCOMPARE(set->EntryAt(53)->ActionId(), QStringLiteral("SC_ZOOM_LAST"));
        // The fixed vocabulary, spelling included.
        QVERIFY(EntryById(*set, "SC_SEPRATOR_ADD"));
        QCOMPARE(EntryById(*set, "SC_COLOR_ALL")->Description(), QStringLiteral("Color name, value, wave"));
        QCOMPARE(EntryById(*set, "SC_ZOOM_IN")->KeysText(), QStringLiteral("I, Z, +"));
        QCOMPARE(EntryById(*set, "SC_FIND_TRANSITION_ANY_EDGE_BACKWARDS")->KeysText(),
                 QStringLiteral("Ctrl+Shift+E"));
        QVERIFY(!set->CheckConflicts());
        QVERIFY(!map.SetAt(1));
        QVERIFY(!map.SetAt(-1));
    }

    // A shortcut file that is no regular file is not read (a pipe held
    // every viewer's start until a writer came, a device read lines without
    // end): the built-in set alone, at once, and the file stays.
    void aShortcutFileThatIsNoFileIsPassedOver_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a pipe") << "fifo";
        QTest::newRow("a link to /dev/zero") << "zero";
        QTest::newRow("a folder") << "folder";
    }
    void aShortcutFileThatIsNoFileIsPassedOver()
    {
        QFETCH(QString, kind);
        const QString path = FreshUserFile();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else
            QVERIFY(QDir().mkpath(path));
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(QFileInfo(path).absolutePath());
        const KeyMap map(path);
        QCOMPARE(SetNames(map), QStringList{"Default"});
        QCOMPARE(ZarTest::FolderTree(QFileInfo(path).absolutePath()), before);
    }

    void keyPressesOfTheBuiltInSet_data()
    {
        QTest::addColumn<QString>("actionId");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("matches");
        const int none = Qt::NoModifier;
        QTest::newRow("Z zooms in") << "SC_ZOOM_IN" << int(Qt::Key_Z) << none << true;
        QTest::newRow("Shift+Z zooms out") << "SC_ZOOM_OUT" << int(Qt::Key_Z) << int(Qt::ShiftModifier) << true;
        QTest::newRow("Shift+Z does not zoom in") << "SC_ZOOM_IN" << int(Qt::Key_Z) << int(Qt::ShiftModifier) << false;
        QTest::newRow("the third key of an entry") << "SC_ZOOM_IN" << int(Qt::Key_Plus) << none << true;
        QTest::newRow("keypad plus: keypad modifier ignored")
            << "SC_ZOOM_IN" << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Meta ignored") << "SC_ZOOM_IN" << int(Qt::Key_Z) << int(Qt::MetaModifier) << true;
        QTest::newRow("modifier order of the file does not matter")
            << "SC_FIND_TRANSITION_ANY_EDGE_BACKWARDS" << int(Qt::Key_E)
            << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
        QTest::newRow("three modifiers") << "SC_BUS_SPLIT" << int(Qt::Key_B)
                                         << int(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier) << true;
        QTest::newRow("PgUp") << "SC_MOVE_PAGE_UP" << int(Qt::Key_PageUp) << none << true;
        QTest::newRow("Del") << "SC_WAVE_DELETE" << int(Qt::Key_Delete) << none << true;
        QTest::newRow("F2") << "SC_WAVE_RENAME" << int(Qt::Key_F2) << none << true;
        QTest::newRow("Escape never matches") << "SC_ZOOM_IN" << int(Qt::Key_Escape) << none << false;
        QTest::newRow("Tab never matches") << "SC_MOVE_RIGHT" << int(Qt::Key_Tab) << none << false;
        QTest::newRow("Return never matches") << "SC_ZOOM_IN" << int(Qt::Key_Return) << none << false;
        QTest::newRow("a modifier alone never matches")
            << "SC_MOVE_UP_AND_SELECT" << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << false;
        QTest::newRow("an unknown action id") << "SC_ZOOM" << int(Qt::Key_Z) << none << false;
        QTest::newRow("ids are case-sensitive") << "sc_zoom_in" << int(Qt::Key_Z) << none << false;
    }
    void keyPressesOfTheBuiltInSet()
    {
        QFETCH(QString, actionId);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, matches);
        const KeyMap map(FreshUserFile());
        QCOMPARE(map.SetAt(0)->Matches(actionId, key, Qt::KeyboardModifiers(modifiers)), matches);
    }

    void sequencesOfEveryEntryWithTheId()
    {
        QBuffer input;
        input.setData("[Mine]\n"
                      "\"SC_ZOOM_IN\",\"Zoom in\",\"I\"\n"
                      "\"SC_WAVE_COPY\",\"Wave copy\",\"Ctrl+C\"\n"
                      "\"SC_ZOOM_IN\",\"Zoom in again\",\"Z, +\"\n");
        input.open(QIODevice::ReadOnly);
        KeyMap map(FreshUserFile());
        QCOMPARE(map.Parse(input), 0);
        const ShortcutSet* mine = map.FindSet("Mine");
        QCOMPARE(mine->SequencesOf("SC_ZOOM_IN"),
                 (QList<QKeySequence>{QKeySequence(Qt::Key_I), QKeySequence(Qt::Key_Z), QKeySequence(Qt::Key_Plus)}));
        QVERIFY(mine->SequencesOf("SC_ZOOM_OUT").isEmpty());
        // Both entries with the id are tried.
        QVERIFY(mine->Matches("SC_ZOOM_IN", Qt::Key_Plus, Qt::NoModifier));
    }

    void userFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("names");  // after "Default"
        QTest::addColumn<QList<bool>>("builtIn");
        QTest::addColumn<QList<int>>("entries");
        QTest::newRow("two user sets") << QByteArray("[A]\n\"SC_ZOOM_IN\",\"Zoom in\",\"I\"\n\n"
                                                     "[B]\n\"SC_ZOOM_OUT\",\"Zoom out\",\"O\"\n")
                                       << QStringList{"A", "B"} << QList<bool>{false, false} << QList<int>{1, 1};
        QTest::newRow("a set in braces is built-in") << QByteArray("{Mine}\n\"SC_ZOOM_IN\",\"Zoom in\",\"I\"\n")
                                                     << QStringList{"Mine"} << QList<bool>{true} << QList<int>{1};
        QTest::newRow("first line empty: the whole file is ignored")
            << QByteArray("\n[A]\n\"SC_ZOOM_IN\",\"Zoom in\",\"I\"\n") << QStringList() << QList<bool>()
            << QList<int>();
        QTest::newRow("first line not a header: ignored")
            << QByteArray("\"SC_ZOOM_IN\",\"Zoom in\",\"I\"\n[A]\n") << QStringList() << QList<bool>()
            << QList<int>();
        QTest::newRow("an empty file") << QByteArray() << QStringList() << QList<bool>() << QList<int>();
        QTest::newRow("header without closing bracket: empty name")
            << QByteArray("[Mine\n\"SC_ZOOM_IN\",\"Zoom in\",\"I\"\n") << QStringList{""} << QList<bool>{false}
            << QList<int>{1};
        QTest::newRow("a further closing brace stays in the name")
            << QByteArray("{a}b}\n") << QStringList{"a}b"} << QList<bool>{true} << QList<int>{0};
        QTest::newRow("header and entries indented") << QByteArray("  [A]  \n\"SC_ZOOM_IN\",\"Zoom in\",\"I\"\n")
                                                     << QStringList{"A"} << QList<bool>{false} << QList<int>{1};
        QTest::newRow("a set without its blank line is kept")
            << QByteArray("[A]\n\"SC_ZOOM_IN\",\"Zoom in\",\"I\"\n[B]\n\"SC_ZOOM_OUT\",\"Zoom out\",\"O\"\n")
            << QStringList{"A", "B"} << QList<bool>{false, false} << QList<int>{1, 1};
        QTest::newRow("entries outside a set are ignored")
            << QByteArray("[A]\n\n\"SC_ZOOM_IN\",\"Zoom in\",\"I\"\n[B]\n") << QStringList{"A", "B"}
            << QList<bool>{false, false} << QList<int>{0, 0};
        QTest::newRow("malformed entry lines are skipped")
            << QByteArray("[A]\n"
                          "\"SC_ZOOM_IN\",\"\",\"I\"\n"            // empty description
                          "\"SC_ZOOM_IN\",\"Zoom in\"\n"           // two fields
                          "\"SC_A\",\"a\",\"b\",\"c\"\n"           // four fields
                          "\"SC_ZOOM_OUT\",\"Zoom out\",\"O\"\r\n")  // kept
            << QStringList{"A"} << QList<bool>{false} << QList<int>{1};
    }
    void userFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, names);
        QFETCH(QList<bool>, builtIn);
        QFETCH(QList<int>, entries);
        const KeyMap map(WriteUserFile(text));
        QCOMPARE(SetNames(map), QStringList{"Default"} + names);
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(map.SetAt(i + 1)->IsBuiltIn(), builtIn[i]);
            QCOMPARE(map.SetAt(i + 1)->Count(), entries[i]);
        }
    }

    void anEmptyKeysFieldBindsNothingAndIsWrittenBack()
    {
        const QString path = WriteUserFile("[A]\n\"SC_ZOOM_IN\",\"Zoom in\",\"\"\n\"SC_ZOOM_OUT\",\"Zoom out\",\"\"\n");
        KeyMap map(path);
        ShortcutSet* set = map.FindSet("A");
        QCOMPARE(set->Count(), 2);
        QVERIFY(set->EntryAt(0)->Sequences().isEmpty());
        QVERIFY(!set->CheckConflicts());
        QCOMPARE(map.Save(), 0);
        QCOMPARE(ReadFile(path), QByteArray("[A]\n\"SC_ZOOM_IN\",\"Zoom in\",\"\"\n\"SC_ZOOM_OUT\",\"Zoom out\",\"\"\n"));
    }

    void twoSetsOfOneNameFindTheEarlier()
    {
        const KeyMap map(WriteUserFile("[A]\n\"SC_ZOOM_IN\",\"Zoom in\",\"I\"\n\n[A]\n"));
        QCOMPARE(map.FindSet("A"), map.SetAt(1));
        QVERIFY(!map.FindSet("a"));
    }

    void theActiveSet_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("index");
        QTest::newRow("empty setting: the first") << "" << 0;
        QTest::newRow("named set") << "Mine" << 1;
        QTest::newRow("unknown name: the first") << "Gone" << 0;
    }
    void theActiveSet()
    {
        QFETCH(QString, setting);
        QFETCH(int, index);
        const KeyMap map(WriteUserFile("[Mine]\n"));
        QCOMPARE(map.ActiveSet(setting), map.SetAt(index));
    }

    void onlyTheBuiltInSetLeftWritesAnEmptyFile()
    {
        const QString path = WriteUserFile("[A]\n\"SC_ZOOM_IN\",\"Zoom in\",\"I\"\n");
        KeyMap map(path);
        QCOMPARE(map.Count(), 2);
        map.RemoveAt(1);
        map.RemoveAt(5);  // out of range: nothing
        QCOMPARE(map.Count(), 1);
        QCOMPARE(map.Save(), 0);
        QVERIFY(QFile::exists(path));
        QCOMPARE(ReadFile(path), QByteArray());
        map.Load();
        QCOMPARE(SetNames(map), QStringList{"Default"});
    }

    void aSavedCloneReadsBackAsAUserSet()
    {
        const QString path = FreshUserFile();
        {
            KeyMap map(path);
            auto clone = std::make_unique<ShortcutSet>(*map.SetAt(0));
            clone->SetName("Mine");
            clone->SetBuiltIn(false);
            clone->EntryAt(0)->SetSequences({QKeySequence("Ctrl+T")});
            map.Append(std::move(clone));
            // A set of braces from the user's file goes back in braces.
            auto braces = std::make_unique<ShortcutSet>();
            braces->SetName("Theirs");
            braces->SetBuiltIn(true);
            map.Append(std::move(braces));
            QCOMPARE(map.Save(), 0);
        }
        const QByteArray text = ReadFile(path);
        QVERIFY(text.startsWith("[Mine]\n\"SC_BUS_CREATE\",\"Bus create\",\"Ctrl+T\"\n"));
        // Qt's portable text spells the modifiers in its own order.
        QVERIFY(text.contains("\"SC_FIND_TRANSITION_ANY_EDGE_BACKWARDS\",\"Find transition backwards, any edge\","
                              "\"Ctrl+Shift+E\"\n"));
        QVERIFY(text.endsWith("\"SC_ZOOM_LAST\",\"Zoom last\",\"L\"\n\n{Theirs}\n"));

        const KeyMap again(path);
        QCOMPARE(SetNames(again), (QStringList{"Default", "Mine", "Theirs"}));
        const ShortcutSet* mine = again.SetAt(1);
        QVERIFY(!mine->IsBuiltIn());
        QCOMPARE(mine->Count(), 54);
        QVERIFY(mine->Matches("SC_BUS_CREATE", Qt::Key_T, Qt::ControlModifier));
        QVERIFY(mine->Matches("SC_ZOOM_OUT", Qt::Key_Z, Qt::ShiftModifier));
        QVERIFY(again.SetAt(2)->IsBuiltIn());
    }

    void aFailedSaveKeepsTheFile()
    {
        // The file's place is taken by a folder: nothing can be written there.
        const QString path = FreshUserFile();
        QDir().mkpath(path);
        KeyMap map(path);
        QCOMPARE(map.Save(), -1);
        QVERIFY(QFileInfo(path).isDir());
    }

    // A save onto a full disk (a file size limit below the sets' size)
    // keeps the sets saved before.
    void aFullDiskKeepsTheSavedSets()
    {
        const QString path = FreshUserFile();
        QVERIFY(WriteFile(path, "[Mine]\n\"SC_ZOOM_IN\",\"Zoom in\",\"Ctrl+I\"\n"));
        const QByteArray before = ReadFile(path);
        KeyMap map(path);
        QVERIFY(map.FindSet("Mine"));
        auto big = std::make_unique<ShortcutSet>(*map.SetAt(0));
        big->SetName("Big");
        big->SetBuiltIn(false);
        map.Append(std::move(big));
        {
            ZarTest::FileSizeLimit limit(64);
            QCOMPARE(map.Save(), -1);
        }
        QCOMPARE(ReadFile(path), before);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList({QFileInfo(path).fileName() + "*"}, QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(path).fileName()});
    }

    void conflictsNameTheOtherAction()
    {
        KeyMap map(FreshUserFile());
        ShortcutSet set(*map.SetAt(0));
        ShortcutEntry* zoomIn = EntryById(set, "SC_ZOOM_IN");
        zoomIn->AddSequence(QKeySequence("Ctrl+T"));
        QVERIFY(set.CheckConflicts());
        QCOMPARE(zoomIn->ConflictText(),
                 QStringLiteral("Action \"Radix Signed (two's complement)\" contains the same shortcut \"Ctrl+T\".\n"));
        QCOMPARE(EntryById(set, "SC_RADIX_TWOS_COMPLEMENT")->ConflictText(),
                 QStringLiteral("Action \"Zoom in\" contains the same shortcut \"Ctrl+T\".\n"));
        QCOMPARE(EntryById(set, "SC_ZOOM_OUT")->ConflictText(), QString());

        // Two shared keys with one other action: one more line break between.
        zoomIn->AddSequence(QKeySequence("Ctrl+S"));
        ShortcutEntry both("SC_X", "Both");
        both.SetSequences({QKeySequence("Ctrl+S"), QKeySequence("Ctrl+T")});
        QCOMPARE(zoomIn->ConflictsWith(both), QStringLiteral("Action \"Both\" contains the same shortcut \"Ctrl+S\".\n"
                                                             "\nAction \"Both\" contains the same shortcut \"Ctrl+T\".\n"));
        // Entries of one action never conflict with each other.
        ShortcutEntry sameAction("SC_ZOOM_IN", "Zoom in too");
        sameAction.SetSequences({QKeySequence("Ctrl+T")});
        QCOMPARE(zoomIn->ConflictsWith(sameAction), QString());

        // Fixed again: the texts clear.
        zoomIn->SetSequences({QKeySequence("I")});
        QVERIFY(!set.CheckConflicts());
        QCOMPARE(EntryById(set, "SC_RADIX_TWOS_COMPLEMENT")->ConflictText(), QString());
    }

    void aCopiedEntryLeavesTheConflictBehind()
    {
        ShortcutEntry entry("SC_A", "A");
        entry.AddSequence(QKeySequence("F5"));
        entry.SetConflictText("conflict");
        const ShortcutEntry copy(entry);
        QCOMPARE(copy.ActionId(), QStringLiteral("SC_A"));
        QCOMPARE(copy.KeysText(), QStringLiteral("F5"));
        QCOMPARE(copy.ConflictText(), QString());
    }

    void aLongLineGoesOnAsTheNext()
    {
        // 1023 bytes are one piece; the rest of the line is read as a line of
        // its own (here a header, which opens a set).
        QByteArray text = "[A]\n\"SC_ZOOM_IN\",\"";
        text += QByteArray(1023 - text.size() + 4, 'x');
        text += "[B]\n";
        const KeyMap map(WriteUserFile(text));
        QCOMPARE(SetNames(map), (QStringList{"Default", "A", "B"}));
    }
};

ZAR_TEST(KeyMapTest)
#include "tst_keymap.moc"

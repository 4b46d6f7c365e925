// The project file as a user meets it: saved and opened through the
// window's File menu, over the remembered project file, with damaged and
// foreign files.
#include "FileSizeLimit.h"
#include "NerithFixture.h"
#include "UnknownElements.h"

#include "nerith/NerithCodes.h"
#include "nerith/NerithCommandLine.h"

#include <QXmlStreamReader>

using namespace NerithTest;

namespace {

const QByteArray Uuid = "5cc5eea6-85e2-417b-94f3-8c608c40c1e8";

// Where each tab sits: "<id>:<x>,<y> <width>x<height>/<position>", its
// area's place in the dock manager and its place among the area's tabs;
// "floating" for a tab in a floating window.
QStringList Layout(Nerith& window)
{
    QStringList places;
    ads::CDockManager* manager = window.DockManager();
    const QMap<QString, ads::CDockWidget*> tabs = manager->dockWidgetsMap();
    for (auto it = tabs.begin(); it != tabs.end(); ++it) {
        ads::CDockAreaWidget* area = it.value()->dockAreaWidget();
        const QRect r(area->mapTo(manager, QPoint(0, 0)), area->size());
        const QString where = it.value()->isInFloatingContainer()
                                  ? QStringLiteral("floating")
                                  : QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        places << QStringLiteral("%1:%2/%3").arg(it.key(), where).arg(area->dockWidgets().indexOf(it.value()));
    }
    return places;
}

// The splitters of the main container, as the library saved them.
QStringList Orientations(Nerith& window)
{
    QByteArray xml = qUncompress(window.DockManager()->saveState(0));
    QStringList found;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Splitter"))
            found << reader.attributes().value(QLatin1String("Orientation")).toString()
                         + reader.attributes().value(QLatin1String("Count")).toString();
    }
    return found;
}

struct ProjectFolder
{
    explicit ProjectFolder(const QString& name) : path(FreshFolder(name)) {}
    QString File(const QString& relative) const { return path + QLatin1Char('/') + relative; }
    QString path;
};

QString Document(const QByteArray& body)
{
    return QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Nerith uuid=\"" + Uuid + "\">\n" + body
                             + "</Nerith>\n");
}

}  // namespace

class NerithProjectTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        NerithSettings::SetProjectFile(QString());
        previousFolder = QDir::currentPath();
    }
    void cleanup() { QDir::setCurrent(previousFolder); }

    // A project saved without a change is the file it was read from, byte
    // for byte, also where the docking library spells the layout anew as
    // it restores it (the empty main area of tabs that all float); a change
    // after the load is saved as before.
    void anUnchangedProjectSavesTheBytesItWasReadFrom()
    {
        const ProjectFolder p(QStringLiteral("unchanged"));
        const QString project = p.File(QStringLiteral("floating.ner"));
        {
            Window w;
            QVERIFY(w.started);
            for (const char* name : {"data/foo.sdf", "data/bar.sdf"})
                w.Config().LoadSdf(MakeSdf(p.File(QString::fromLatin1(name))));
            QVERIFY(WaitLoaded(*w.window, 2));
            TabNamed(*w.window, QStringLiteral("bar"))->setFloating();
            TabNamed(*w.window, QStringLiteral("foo"))->setFloating();
            QVERIFY(ZarTest::WaitFor([&] { return w.window->DockManager()->floatingWidgets().size() == 2; }));
            w.AnswerFileDialog(project);
            Action(*w.window, "actionSave_Project_As")->trigger();
            QCOMPARE(w.Boxes(), QStringList());
        }
        const QByteArray written = ReadFile(project);
        QVERIFY(!written.isEmpty());

        Window w;
        QVERIFY(w.started);
        w.AnswerFileDialog(project);
        Action(*w.window, "actionLoad_Project_or_Waves")->trigger();
        QVERIFY(WaitLoaded(*w.window, 2));
        QVERIFY(ZarTest::WaitFor([&] { return !w.Config().LayoutSettling(); }));
        QCOMPARE(w.window->DockManager()->floatingWidgets().size(), 2);
        Action(*w.window, "actionSave_Project")->trigger();
        QCOMPARE(w.Boxes(), QStringList());
        QCOMPARE(ReadFile(project), written);
        // Saved again unchanged: still the same bytes.
        Action(*w.window, "actionSave_Project")->trigger();
        QCOMPARE(ReadFile(project), written);

        // The user docks one tab back: that is saved.
        w.window->DockManager()->addDockWidget(ads::CenterDockWidgetArea, TabNamed(*w.window, QStringLiteral("foo")));
        QVERIFY(ZarTest::WaitFor([&] { return w.window->DockManager()->floatingWidgets().size() == 1; }));
        Action(*w.window, "actionSave_Project")->trigger();
        QVERIFY(ReadFile(project) != written);
        const QByteArray docked = ReadFile(project);
        NerithSettings::SetProjectFile(QString());
        Window reopened;
        QVERIFY(reopened.started);
        reopened.AnswerFileDialog(project);
        Action(*reopened.window, "actionLoad_Project_or_Waves")->trigger();
        QVERIFY(WaitLoaded(*reopened.window, 2));
        QVERIFY(ZarTest::WaitFor([&] { return !reopened.Config().LayoutSettling(); }));
        QCOMPARE(reopened.window->DockManager()->floatingWidgets().size(), 1);
        Action(*reopened.window, "actionSave_Project")->trigger();
        QCOMPARE(ReadFile(project), docked);
    }

    // Three databases, one of them moved beside another: the project reopens
    // in a new window with the same tabs, files and layout.
    void threeTabsAndTheirLayoutReopen()
    {
        const ProjectFolder p(QStringLiteral("three"));
        const QString project = p.File(QStringLiteral("three.ner"));
        {
            Window w;
            QVERIFY(w.started);
            for (const char* name : {"data/foo.sdf", "data/bar.sdf", "baz.sdf"}) {
                w.Config().LoadSdf(MakeSdf(p.File(QString::fromLatin1(name))));
            }
            QVERIFY(WaitLoaded(*w.window, 3));
            ads::CDockManager* manager = w.window->DockManager();
            // Opened at the centre, the three lie one below the other;
            // the user puts baz to the right of foo.
            const QStringList opened = Layout(*w.window);
            manager->addDockWidget(ads::RightDockWidgetArea, TabNamed(*w.window, QStringLiteral("baz")),
                                   TabNamed(*w.window, QStringLiteral("foo"))->dockAreaWidget());
            savedLayout = Layout(*w.window);
            QVERIFY(savedLayout != opened);
            savedOrientations = Orientations(*w.window);
            QCOMPARE(savedOrientations.size(), 2);

            w.AnswerFileDialog(project);
            Action(*w.window, "actionSave_Project_As")->trigger();
            QCOMPARE(w.Boxes(), QStringList());
            QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith - ") + project);
            const QByteArray written = ReadFile(project);
            QVERIFY(written.contains("<Syrinth tabName=\"foo\" dataBase=\"data/foo.sdf\" id=\"1\"/>"));
            QVERIFY(written.contains("<Syrinth tabName=\"bar\" dataBase=\"data/bar.sdf\" id=\"2\"/>"));
            QVERIFY(written.contains("<Syrinth tabName=\"baz\" dataBase=\"baz.sdf\" id=\"3\"/>"));
        }
        NerithSettings::SetProjectFile(QString());
        Window w;
        QVERIFY(w.started);
        w.AnswerFileDialog(project);
        Action(*w.window, "actionLoad_Project_or_Waves")->trigger();
        QVERIFY(WaitLoaded(*w.window, 3));
        QCOMPARE(w.Boxes(), QStringList());
        QCOMPARE(TabNames(*w.window), (QStringList{"foo", "bar", "baz"}));
        QCOMPARE(Layout(*w.window), savedLayout);
        QCOMPARE(Orientations(*w.window), savedOrientations);
        QCOMPARE(NerithConfig::Viewer(TabNamed(*w.window, "foo"))->DataBase(), p.File("data/foo.sdf"));
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith - ") + project);
        QCOMPARE(NerithSettings::ProjectFile(), project);
        // Every restored area has its button.
        for (ads::CDockAreaWidget* area : w.window->DockManager()->openedDockAreas())
            QVERIFY(AddButton(area));
    }

    // Elements Nerith does not know, at each level of its project file, are
    // passed over: the tabs and the layout open as without them, and the
    // project saved after the load holds the same tabs and layout.
    void unknownElementsAtEveryLevelArePassedOver()
    {
        const ProjectFolder p(QStringLiteral("unknown"));
        const QString project = p.File(QStringLiteral("clean.ner"));
        {
            Window w;
            QVERIFY(w.started);
            for (const char* name : {"data/foo.sdf", "bar.sdf"})
                w.Config().LoadSdf(MakeSdf(p.File(QString::fromLatin1(name))));
            QVERIFY(WaitLoaded(*w.window, 2));
            w.window->DockManager()->addDockWidget(ads::RightDockWidgetArea, TabNamed(*w.window, "bar"),
                                                   TabNamed(*w.window, "foo")->dockAreaWidget());
            w.AnswerFileDialog(project);
            Action(*w.window, "actionSave_Project_As")->trigger();
            QCOMPARE(w.Boxes(), QStringList());
        }
        const QByteArray clean = ReadFile(project);
        // The project as a load and a save give it back: the reference.
        const auto reopenedAndSaved = [&](const QString& path, QStringList* layout) {
            NerithSettings::SetProjectFile(QString());
            Window w(NerithOptions{true, path});
            if (!w.started || !WaitLoaded(*w.window, 2))
                return QByteArray("(not opened)");
            *layout = Layout(*w.window);
            Action(*w.window, "actionSave_Project")->trigger();
            if (!w.Boxes().isEmpty())
                return w.Boxes().join(QLatin1Char('\n')).toUtf8();
            return ReadFile(path);
        };
        QStringList cleanLayout;
        const QByteArray expected = reopenedAndSaved(project, &cleanLayout);
        QVERIFY2(expected.contains("<Syrinth tabName=\"foo\""), expected.constData());
        for (int level = 2; level <= ZarTest::XmlDepth(clean) + 1; ++level) {
            const QString changed = p.File(QStringLiteral("level%1.ner").arg(level));
            QVERIFY(WriteFile(changed, ZarTest::WithUnknownElementsAt(clean, level, QStringLiteral("Other"), 2)));
            QVERIFY(ReadFile(changed).contains("ZzUnknown"));
            QStringList layout;
            QCOMPARE(reopenedAndSaved(changed, &layout), expected);
            QCOMPARE(layout, cleanLayout);
        }
    }

    // Stored relative to the project's folder, the files are found again
    // after the folder was moved as a whole.
    void aMovedProjectFolderStillFindsItsFiles()
    {
        const ProjectFolder p(QStringLiteral("moved"));
        MakeSdf(p.File(QStringLiteral("data/foo.sdf")));
        QVERIFY(WriteFile(p.File("p.ner"), Document("  <Syrinth tabName=\"foo\" dataBase=\"data/foo.sdf\" id=\"1\"/>\n"
                                                     "  <Syrinth tabName=\"gone\" dataBase=\"\" id=\"2\"/>\n")
                                               .toUtf8()));
        const QString moved = p.path + QStringLiteral("-moved");
        QDir().rename(p.path, moved);
        Window w(NerithOptions{true, moved + QStringLiteral("/p.ner")});
        QVERIFY(w.started);
        QVERIFY(WaitLoaded(*w.window, 1));
        // The tab without a file was not re-created.
        QCOMPARE(TabNames(*w.window), QStringList{"foo"});
        QCOMPARE(NerithConfig::Viewer(Tabs(*w.window).first())->DataBase(), moved + QStringLiteral("/data/foo.sdf"));
        QCOMPARE(Tabs(*w.window).first()->tabWidget()->toolTip(), QStringLiteral("data/foo.sdf"));
    }

    // Tabs with ids 1, 2 and 10: written in the order 1, 10, 2; the next
    // tab gets 11. A file outside the project's folder tree is stored
    // relative all the same (one drive), a tab without file with an empty
    // dataBase.
    void tabsAreWrittenInTheOrderOfTheirIdsAsText()
    {
        const ProjectFolder p(QStringLiteral("order"));
        MakeSdf(p.File(QStringLiteral("a.sdf")));
        MakeSdf(p.File(QStringLiteral("b.sdf")));
        QVERIFY(WriteFile(p.File("p.ner"), Document("  <Syrinth tabName=\"a\" dataBase=\"a.sdf\" id=\"1\"/>\n"
                                                     "  <Syrinth tabName=\"b\" dataBase=\"b.sdf\" id=\"2\"/>\n"
                                                     "  <Syrinth tabName=\"a :2\" dataBase=\"a.sdf\" id=\"10\"/>\n")
                                               .toUtf8()));
        Window w(NerithOptions{true, p.File(QStringLiteral("p.ner"))});
        QVERIFY(w.started);
        QVERIFY(WaitLoaded(*w.window, 3));
        QCOMPARE(TabIds(*w.window), (QStringList{"1", "10", "2"}));
        QCOMPARE(w.Config().NextTabId(), 11);
        AddButton(Tabs(*w.window).first()->dockAreaWidget())->click();
        QVERIFY(w.window->DockManager()->findDockWidget(QStringLiteral("11")));

        Action(*w.window, "actionSave_Project")->trigger();
        // Tabs a and a :2 share a's layout file: told as the project opened.
        QVERIFY(ZarTest::WaitFor([&w] { return !w.Boxes().isEmpty(); }));
        QCOMPARE(w.Boxes(), QStringList{SharedLayoutText({"a", "a :2"}, p.File(QStringLiteral("a.sdf")))});
        const QByteArray written = ReadFile(p.File(QStringLiteral("p.ner")));
        const QList<QByteArray> lines = written.split('\n');
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines[0], QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QCOMPARE(lines[1], "<Nerith uuid=\"" + Uuid + "\">");
        QCOMPARE(lines[2], QByteArray("  <Syrinth tabName=\"a\" dataBase=\"a.sdf\" id=\"1\"/>"));
        QCOMPARE(lines[3], QByteArray("  <Syrinth tabName=\"a :2\" dataBase=\"a.sdf\" id=\"10\"/>"));
        QCOMPARE(lines[4], QByteArray("  <Syrinth tabName=\"Empty\" dataBase=\"\" id=\"11\"/>"));
        QCOMPARE(lines[5], QByteArray("  <Syrinth tabName=\"b\" dataBase=\"b.sdf\" id=\"2\"/>"));
        QVERIFY(lines[6].startsWith("  <DockState state=\""));
        QCOMPARE(lines[7], QByteArray("</Nerith>"));
    }

    // The remembered name without the suffix "ner", exactly so, gets
    // ".ner" appended; the name written is remembered.
    void saveAppendsTheExtension_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix") << "C:/p/a" << "C:/p/a.ner";
        QTest::newRow("an upper-case suffix") << "C:/p/a.NER" << "C:/p/a.NER.ner";
        QTest::newRow("the suffix as it stands") << "C:/p/a.ner" << "C:/p/a.ner";
    }
    void saveAppendsTheExtension()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, written);
        // On this system "C:/p" is a folder below the working folder.
        QDir::setCurrent(FreshFolder(QStringLiteral("drive")));
        QDir().mkpath(QStringLiteral("C:/p"));
        NerithSettings::SetProjectFile(remembered);
        Window w;
        QVERIFY(w.started);
        Action(*w.window, "actionSave_Project")->trigger();
        QCOMPARE(w.Seen(), QStringList());
        QCOMPARE(NerithSettings::ProjectFile(), written);
        QCOMPARE(QDir(QStringLiteral("C:/p")).entryList(QDir::Files), QStringList{QFileInfo(written).fileName()});
        QVERIFY(ReadFile(written).contains("<Syrinth tabName=\"Empty\" dataBase=\"\" id=\"1\"/>"));
        // Saving does not name the project in the title.
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith"));
    }

    void theDockStateIsWrittenInLowerCaseHex()
    {
        const ProjectFolder p(QStringLiteral("hex"));
        NerithSettings::SetProjectFile(p.File(QStringLiteral("p.ner")));
        Window w;
        QVERIFY(w.started);
        Action(*w.window, "actionSave_Project")->trigger();
        const QByteArray written = ReadFile(p.File(QStringLiteral("p.ner")));
        const int start = written.indexOf("state=\"") + 7;
        const QByteArray hex = written.mid(start, written.indexOf('"', start) - start);
        QCOMPARE(hex, w.window->DockManager()->saveState(0).toHex());
        QVERIFY(!hex.isEmpty());
    }

    // A file of another kind: the tabs stay, the error is shown. The name is
    // remembered, the title does not change.
    void aForeignOrDamagedFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray tab = "<Syrinth tabName=\"x\" dataBase=\"x.sdf\" id=\"1\"/>";
        QTest::newRow("another uuid") << "<?xml version=\"1.0\"?>\n<Nerith uuid=\"2f0c6f4e-0d3c-4d9e-8e43-"
                                         "1df2c2e8f001\">"
                                             + tab + "</Nerith>\n";
        QTest::newRow("another root") << "<?xml version=\"1.0\"?>\n<Cfg>" + tab + "</Cfg>\n";
        QTest::newRow("a comment before the root")
            << "<?xml version=\"1.0\"?>\n<!-- x --><Nerith uuid=\"" + Uuid + "\">" + tab + "</Nerith>\n";
        QTest::newRow("cut short") << "<?xml version=\"1.0\"?>\n<Nerith uuid=\"" + Uuid + "\">" + tab + "<DockSt";
        QTest::newRow("a database file named .ner") << QByteArray("\x01\x5d\x13\x00\x00\x00garbage\xff\xfe", 15);
        QTest::newRow("an empty file") << QByteArray();
    }
    void aForeignOrDamagedFileChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        const ProjectFolder p(QStringLiteral("foreign"));
        MakeSdf(p.File(QStringLiteral("x.sdf")));
        const QString foo = MakeSdf(p.File(QStringLiteral("foo.sdf")));
        const QString bad = p.File(QStringLiteral("bad.ner"));
        QVERIFY(WriteFile(bad, bytes));
        Window w;
        QVERIFY(w.started);
        w.Config().LoadSdf(foo);
        AddButton(Tabs(*w.window).first()->dockAreaWidget())->click();
        QVERIFY(WaitLoaded(*w.window, 2));

        w.AnswerFileDialog(bad);
        Action(*w.window, "actionLoad_Project_or_Waves")->trigger();
        QCOMPARE(w.Boxes(), QStringList{QStringLiteral("The selected project file '%1' is not valid.").arg(bad)});
        QCOMPARE(TabNames(*w.window), (QStringList{"foo", "Empty"}));
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith"));
        QCOMPARE(NerithSettings::ProjectFile(), bad);
        QCOMPARE(ReadFile(bad), bytes);
    }

    // Read like a valid file, and reported all the same.
    void aRootWithoutUuidOpensItsTabsAndIsReported()
    {
        const ProjectFolder p(QStringLiteral("nouuid"));
        MakeSdf(p.File(QStringLiteral("x.sdf")));
        const QString project = p.File(QStringLiteral("p.ner"));
        QVERIFY(WriteFile(project, "<?xml version=\"1.0\"?>\n<Nerith><Syrinth tabName=\"x\" dataBase=\"x.sdf\" "
                                  "id=\"5\"/></Nerith>\n"));
        Window w(NerithOptions{true, project});
        QVERIFY(w.started);
        QVERIFY(WaitLoaded(*w.window, 1));
        QCOMPARE(w.Boxes(), QStringList{QStringLiteral("The selected project file '%1' is not valid.").arg(project)});
        // The load failed: the start-up fell back to one empty tab.
        QCOMPARE(TabNames(*w.window), QStringList{"Empty"});

        NerithCmd cmd;
        cmd.load = true;
        cmd.fileName = project;
        ZarRes res = w.window->Manager()->Handle(cmd);
        QVERIFY(WaitLoaded(*w.window, 1));
        QCOMPARE(res.Codes(), QList<quint32>{NerithCode::ProjectInvalid});
        QCOMPARE(TabNames(*w.window), QStringList{"x"});
        QCOMPARE(TabIds(*w.window), QStringList{"5"});
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith"));
    }

    // A project file that cannot be opened: every tab closed, one empty tab,
    // and both errors in one box.
    void aFileThatCannotBeOpenedLeavesOneEmptyTab()
    {
        const ProjectFolder p(QStringLiteral("missing"));
        const QString missing = p.File(QStringLiteral("missing.ner"));
        Window w;
        QVERIFY(w.started);
        AddButton(Tabs(*w.window).first()->dockAreaWidget())->click();
        NerithCmd cmd;
        cmd.load = true;
        cmd.fileName = missing;
        ZarRes res = w.window->Manager()->Handle(cmd);
        QCOMPARE(res.Codes(), (QList<quint32>{0x82001001u, 0x82001002u}));
        QCOMPARE(res.MessagesText(true), QStringLiteral("Failed to open project file '%1'.\n"
                                                        "No such file or directory\n"
                                                        "The selected project file '%1' is not valid.")
                                             .arg(missing));
        QCOMPARE(TabNames(*w.window), QStringList{"Empty"});
        QCOMPARE(TabIds(*w.window), QStringList{"1"});
    }

    // Two tabs of one id (or none) in a hand-edited file: each tab gets an
    // id of its own, so none drops out of the registry and the next save.
    void repeatedOrMissingIdsGetIdsOfTheirOwn()
    {
        const ProjectFolder p(QStringLiteral("ids"));
        MakeSdf(p.File(QStringLiteral("a.sdf")));
        MakeSdf(p.File(QStringLiteral("b.sdf")));
        MakeSdf(p.File(QStringLiteral("c.sdf")));
        const QString project = p.File(QStringLiteral("p.ner"));
        QVERIFY(WriteFile(project, Document("<Syrinth tabName=\"a\" dataBase=\"a.sdf\" id=\"4\"/>"
                                           "<Syrinth tabName=\"b\" dataBase=\"b.sdf\" id=\"4\"/>"
                                           "<Syrinth tabName=\"c\" dataBase=\"c.sdf\"/>")
                                      .toUtf8()));
        Window w(NerithOptions{true, project});
        QVERIFY(w.started);
        QVERIFY(WaitLoaded(*w.window, 3));
        QCOMPARE(TabIds(*w.window), (QStringList{"4", "5", "6"}));
        QCOMPARE(TabNames(*w.window), (QStringList{"a", "b", "c"}));
    }

    // Copies of one tab (its id and its database) in a file opened from the
    // command line: the tab opens once. Two tabs of one database under
    // their own ids stay two, as loading a file twice makes them.
    void copiesOfATabOpenOnce()
    {
        const ProjectFolder p(QStringLiteral("copies"));
        MakeSdf(p.File(QStringLiteral("a.sdf")));
        MakeSdf(p.File(QStringLiteral("b.sdf")));
        QByteArray body;
        for (int i = 0; i < 500; ++i)
            body += "<Syrinth tabName=\"a\" dataBase=\"a.sdf\" id=\"3\"/>";
        body += "<Syrinth tabName=\"a :2\" dataBase=\"" + p.File(QStringLiteral("a.sdf")).toUtf8() + "\" id=\"3\"/>";
        body += "<Syrinth tabName=\"b\" dataBase=\"b.sdf\" id=\"4\"/>";
        body += "<Syrinth tabName=\"a :2\" dataBase=\"a.sdf\" id=\"7\"/>";
        const QString project = p.File(QStringLiteral("p.ner"));
        QVERIFY(WriteFile(project, Document(body).toUtf8()));
        Window w(ParseNerithCommandLine({QStringLiteral("Nerith"), QStringLiteral("--project"), project}));
        QVERIFY(w.started);
        QVERIFY(WaitLoaded(*w.window, 3));
        QCOMPARE(TabIds(*w.window), (QStringList{"3", "4", "7"}));
        QCOMPARE(TabNames(*w.window), (QStringList{"a", "b", "a :2"}));
        // Of the copies nothing is said; of the two tabs of a, once.
        QVERIFY(ZarTest::WaitFor([&w] { return !w.Boxes().isEmpty(); }));
        QCOMPARE(w.Boxes(), QStringList{SharedLayoutText({"a", "a :2"}, p.File(QStringLiteral("a.sdf")))});
    }

    // A project names at most 1000 tabs: one that names more (here copies
    // of one tab, or tabs without files) is refused with the reason, read
    // no further than the bound, and the window keeps what it had: the
    // start's empty tab. 1000 are taken.
    void projectsBeyondTheTabBoundAreRefused_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("refused");
        QTest::newRow("100001 copies of one tab") << 100001 << true << true;
        QTest::newRow("1001 tabs without a file") << 1001 << false << true;
        QTest::newRow("999 copies and one more tab") << 999 << true << false;
    }
    void projectsBeyondTheTabBoundAreRefused()
    {
        QFETCH(int, copies);
        QFETCH(bool, withFile);
        QFETCH(bool, refused);
        const ProjectFolder p(QStringLiteral("bound"));
        MakeSdf(p.File(QStringLiteral("a.sdf")));
        MakeSdf(p.File(QStringLiteral("b.sdf")));
        const QByteArray tab = withFile ? "<Syrinth tabName=\"a\" dataBase=\"a.sdf\" id=\"1\"/>\n"
                                        : "<Syrinth tabName=\"none\" dataBase=\"\" id=\"1\"/>\n";
        QByteArray body = tab.repeated(copies);
        if (!refused)
            body += "<Syrinth tabName=\"b\" dataBase=\"b.sdf\" id=\"2\"/>\n";
        const QString project = p.File(QStringLiteral("p.ner"));
        const QByteArray bytes = Document(body).toUtf8();
        QVERIFY(WriteFile(project, bytes));
        Window w(ParseNerithCommandLine({QStringLiteral("Nerith"), QStringLiteral("--project"), project}));
        QVERIFY(w.started);
        if (refused) {
            QVERIFY(WaitLoaded(*w.window, 1));
            QCOMPARE(w.Boxes(), QStringList{QStringLiteral("The project file '%1' names more than 1000 tabs; Nerith "
                                                           "opens at most 1000.")
                                                .arg(project)});
            QCOMPARE(TabNames(*w.window), QStringList{"Empty"});
        } else {
            QVERIFY(WaitLoaded(*w.window, 2));
            QVERIFY(w.Boxes().isEmpty());
            QCOMPARE(TabNames(*w.window), (QStringList{"a", "b"}));
        }
        QCOMPARE(ReadFile(project), bytes);
    }

    void saveAsCancelledChangesNothing()
    {
        const ProjectFolder p(QStringLiteral("cancel"));
        const QString before = p.File(QStringLiteral("before.ner"));
        NerithSettings::SetProjectFile(before);
        Window w;
        QVERIFY(w.started);
        w.AnswerFileDialog(QString());
        Action(*w.window, "actionSave_Project_As")->trigger();
        QCOMPARE(w.Seen(), QStringList{"QFileDialog: Select Project File"});
        QCOMPARE(NerithSettings::ProjectFile(), before);
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith"));
        QVERIFY(!QFile::exists(before));
    }

    // Writing where no file can be made: the error, nothing on disk, and
    // after a failed Save As, Save Project still writes the project
    // remembered before.
    void aFailedSaveKeepsTheProject()
    {
        const ProjectFolder p(QStringLiteral("unwritable"));
        const QString before = p.File(QStringLiteral("before.ner"));
        NerithSettings::SetProjectFile(before);
        Window w;
        QVERIFY(w.started);
        Action(*w.window, "actionSave_Project")->trigger();
        const QByteArray saved = ReadFile(before);
        QVERIFY(saved.contains("<Syrinth tabName=\"Empty\""));

        const QString missingFolder = p.File(QStringLiteral("no-such-folder/x.ner"));
        NerithSettings::SetProjectFile(missingFolder);
        ZarRes res = w.Config().WriteProject();
        QCOMPARE(res.Codes(), QList<quint32>{NerithCode::ProjectOpen});
        QCOMPARE(res.Entry(0).text, QStringLiteral("Failed to open project file '%1'.").arg(missingFolder));
        QCOMPARE(NerithSettings::ProjectFile(), missingFolder);

        // The name chosen is x; x.ner, which would be written, is a folder.
        NerithSettings::SetProjectFile(before);
        QDir().mkpath(p.File(QStringLiteral("x.ner")));
        w.AnswerFileDialog(p.File(QStringLiteral("x")));
        Action(*w.window, "actionSave_Project_As")->trigger();
        QCOMPARE(w.Boxes(), QStringList{QStringLiteral("Failed to open project file '%1'.").arg(p.File("x.ner"))});
        QCOMPARE(NerithSettings::ProjectFile(), before);
        QCOMPARE(w.window->windowTitle(), QStringLiteral("Nerith"));
        QVERIFY(QFileInfo(p.File(QStringLiteral("x.ner"))).isDir());

        AddButton(Tabs(*w.window).first()->dockAreaWidget())->click();
        Action(*w.window, "actionSave_Project")->trigger();
        QVERIFY(ReadFile(before).contains("<Syrinth tabName=\"Empty :2\""));
        QCOMPARE(QDir(p.path).entryList(QDir::Files), QStringList{"before.ner"});
    }

    // Save Project onto a full disk (a file size limit below the project's
    // size): the error, and the project saved before stays whole.
    void aFullDiskKeepsTheSavedProject()
    {
        const ProjectFolder p(QStringLiteral("fulldisk"));
        const QString project = p.File(QStringLiteral("p.ner"));
        NerithSettings::SetProjectFile(project);
        Window w;
        QVERIFY(w.started);
        Action(*w.window, "actionSave_Project")->trigger();
        const QByteArray saved = ReadFile(project);
        QVERIFY(saved.contains("<Syrinth tabName=\"Empty\""));
        AddButton(Tabs(*w.window).first()->dockAreaWidget())->click();
        {
            ZarTest::FileSizeLimit limit(64);
            Action(*w.window, "actionSave_Project")->trigger();
        }
        QCOMPARE(w.Boxes(), QStringList{QStringLiteral("Failed to write project file '%1'.").arg(project)});
        QCOMPARE(ReadFile(project), saved);
        QCOMPARE(QDir(p.path).entryList(QDir::Files | QDir::Hidden), QStringList{"p.ner"});
    }

    void withoutTabsSavingWritesNothing()
    {
        const ProjectFolder p(QStringLiteral("notabs"));
        const QString project = p.File(QStringLiteral("p.ner"));
        NerithSettings::SetProjectFile(project);
        Window w;
        QVERIFY(w.started);
        w.Config().CloseAllTabs(false);
        QVERIFY(Tabs(*w.window).isEmpty());
        Action(*w.window, "actionSave_Project")->trigger();
        QCOMPARE(w.Seen(), QStringList());
        QVERIFY(!QFile::exists(project));
    }

    // Close Project, then Save Project: the remembered file holds the one
    // empty tab.
    void closeThenSaveWritesTheEmptyTab()
    {
        const ProjectFolder p(QStringLiteral("close"));
        const QString foo = MakeSdf(p.File(QStringLiteral("foo.sdf")));
        const QString project = p.File(QStringLiteral("p.ner"));
        NerithSettings::SetProjectFile(project);
        Window w;
        QVERIFY(w.started);
        w.Config().LoadSdf(foo);
        QVERIFY(WaitLoaded(*w.window, 1));
        Action(*w.window, "actionSave_Project")->trigger();
        QVERIFY(ReadFile(project).contains("dataBase=\"foo.sdf\""));
        Action(*w.window, "actionClose_Project")->trigger();
        QCOMPARE(TabNames(*w.window), QStringList{"Empty"});
        QCOMPARE(NerithSettings::ProjectFile(), project);
        Action(*w.window, "actionSave_Project")->trigger();
        const QByteArray written = ReadFile(project);
        QVERIFY(written.contains("<Syrinth tabName=\"Empty\" dataBase=\"\" id=\"1\"/>"));
        QVERIFY(!written.contains("foo"));
    }

    // A tab whose file could not be read keeps it in the project, so a
    // save does not drop it.
    void aTabWhoseFileFailedKeepsItInTheProject()
    {
        const ProjectFolder p(QStringLiteral("failed"));
        QVERIFY(WriteFile(p.File(QStringLiteral("net/later.sdf")), "not a signal database"));
        const QString project = p.File(QStringLiteral("p.ner"));
        QVERIFY(WriteFile(project, Document("<Syrinth tabName=\"later\" dataBase=\"net/later.sdf\" id=\"3\"/>")
                                      .toUtf8()));
        Window w(NerithOptions{true, project});
        QVERIFY(w.started);
        // The viewer reports the file in its own box.
        QVERIFY(ZarTest::WaitFor([&w] { return !w.Boxes().isEmpty(); }));
        QCOMPARE(TabNames(*w.window), QStringList{"later"});
        QCOMPARE(NerithConfig::Viewer(Tabs(*w.window).first())->DataBase(), QString());
        Action(*w.window, "actionSave_Project")->trigger();
        QVERIFY(ReadFile(project).contains("<Syrinth tabName=\"later\" dataBase=\"net/later.sdf\" id=\"3\"/>"));
    }

private:
    QString previousFolder;
    QStringList savedOrientations;
    QStringList savedLayout;
};

ZAR_TEST(NerithProjectTest)
#include "tst_nerithproject.moc"

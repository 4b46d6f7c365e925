#include "ZarTest.h"
#include "BoxWatcher.h"
#include "WidgetLook.h"

#include "app/LogWindow.h"
#include "app/RecentCfgFileDialog.h"
#include "app/RecentProjects.h"
#include "common/AppPersistentSettings.h"
#include "common/UserFeedback.h"
#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

// A project file in the scratch folder; created unless told otherwise.
QString Project(const QString& name, bool create = true)
{
    const QString path = QDir(ZarTest::ScratchDir()).filePath(name);
    if (create) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
    }
    return path;
}

// Runs fn on the dialog once its modal loop runs.
void WhenShown(const std::function<void(RecentCfgFileDialog*)>& fn)
{
    QTimer::singleShot(0, [fn] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<RecentCfgFileDialog*>(w))
                if (dialog->isVisible())
                    return fn(dialog);
        QFAIL("no recent projects dialog shown");
    });
}

}  // namespace

class RecentProjectsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        AppPersistentSettings().clear();
        ZarMsgBox::setGuiEnabled(true);
    }

    void storedUnderLetterKeys()
    {
        AppPersistentSettings settings;
        const QStringList paths{Project("a.dpf"), Project("b.dpf"), Project("c.dpf")};
        RecentProjects::Write(settings, paths);
        QCOMPARE(settings.value("RecentCfgFiles/File_a").toString(), paths.at(0));
        QCOMPARE(settings.value("RecentCfgFiles/File_c").toString(), paths.at(2));
        QCOMPARE(RecentProjects::Read(settings), paths);
        QCOMPARE(RecentProjects::Key(15), QStringLiteral("File_p"));

        // Write replaces the whole group.
        RecentProjects::Write(settings, {paths.at(1)});
        settings.beginGroup("RecentCfgFiles");
        QCOMPARE(settings.childKeys(), QStringList{"File_a"});
        settings.endGroup();
    }

    void addMovesToTheFront()
    {
        AppPersistentSettings settings;
        const QString a = Project("one.dpf"), b = Project("two.dpf"), c = Project("three.dpf");
        RecentProjects::Add(settings, a);
        RecentProjects::Add(settings, b);
        RecentProjects::Add(settings, c);
        QCOMPARE(RecentProjects::Read(settings), (QStringList{c, b, a}));
        RecentProjects::Add(settings, a);
        QCOMPARE(RecentProjects::Read(settings), (QStringList{a, c, b}));
        // Letter case and slash direction make other entries.
        const QString upper = Project("ONE.dpf");
        const QString backslashed = QDir::toNativeSeparators(a).replace('/', '\\');
        RecentProjects::Add(settings, upper);
        QCOMPARE(RecentProjects::Read(settings), (QStringList{upper, a, c, b}));
        // A path that is no file is stored but not read back.
        RecentProjects::Add(settings, backslashed);
        QCOMPARE(settings.value("RecentCfgFiles/File_a").toString(), backslashed);
        QCOMPARE(RecentProjects::Read(settings), (QStringList{upper, a, c, b}));
    }

    // The seventeenth distinct path drops the oldest.
    void keepsTheNewestSixteen()
    {
        AppPersistentSettings settings;
        QStringList added;
        for (int i = 0; i < 17; ++i) {
            added.prepend(Project(QStringLiteral("p%1.dpf").arg(i)));
            RecentProjects::Add(settings, added.first());
        }
        const QStringList read = RecentProjects::Read(settings);
        QCOMPARE(read.size(), 16);
        QCOMPARE(read, added.mid(0, 16));
        QVERIFY(!read.contains(Project("p0.dpf", false)));
        settings.beginGroup("RecentCfgFiles");
        QCOMPARE(settings.childKeys().size(), 16);
        settings.endGroup();
    }

    // A deleted file disappears from the list at once and from the store at
    // the next Add.
    void missingFilesDropOut()
    {
        AppPersistentSettings settings;
        const QString kept = Project("kept.dpf"), gone = Project("gone.dpf");
        RecentProjects::Write(settings, {gone, kept});
        settings.setValue("RecentCfgFiles/File_c", 42);
        QVERIFY(QFile::remove(gone));
        QCOMPARE(RecentProjects::Read(settings), QStringList{kept});
        QCOMPARE(settings.value("RecentCfgFiles/File_a").toString(), gone);
        const QString added = Project("added.dpf");
        RecentProjects::Add(settings, added);
        settings.beginGroup("RecentCfgFiles");
        QCOMPARE(settings.childKeys(), (QStringList{"File_a", "File_b"}));
        settings.endGroup();
        QCOMPARE(RecentProjects::Read(settings), (QStringList{added, kept}));
    }

    void dialogPicksARow()
    {
        RecentCfgFileDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("RecentCfgFileDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Recent Projects"));
        auto* list = dialog.findChild<QListWidget*>("recentFiles_listWidget");
        auto* select = dialog.findChild<QPushButton*>("select_pushButton");
        QVERIFY(list && select);
        QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);

        // Select with nothing listed keeps the path empty.
        dialog.show();
        select->click();
        QVERIFY(dialog.SelectedPath().isEmpty());
        QVERIFY(!dialog.isVisible());

        dialog.SetFiles({"/w/a.dpf", "/w/b.dpf", "/w/c.dpf"});
        QCOMPARE(list->currentRow(), 0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY2(WidgetLook::Clipped(&dialog).isEmpty(), qPrintable(WidgetLook::Clipped(&dialog).join('\n')));
        WidgetLook::Snapshot(&dialog, QStringLiteral("RecentCfgFileDialog"));
        select->click();
        QCOMPARE(dialog.SelectedPath(), QStringLiteral("/w/a.dpf"));
        QVERIFY(!dialog.isVisible());
    }

    void doubleClickAndCancel()
    {
        {
            RecentCfgFileDialog dialog;
            dialog.SetFiles({"/w/a.dpf", "/w/b.dpf"});
            auto* list = dialog.findChild<QListWidget*>("recentFiles_listWidget");
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            const QRect row = list->visualItemRect(list->item(1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
            QCOMPARE(dialog.SelectedPath(), QStringLiteral("/w/b.dpf"));
            QVERIFY(!dialog.isVisible());
        }
        {
            RecentCfgFileDialog dialog;
            dialog.SetFiles({"/w/a.dpf"});
            dialog.show();
            dialog.findChild<QPushButton*>("cancel_pushButton")->click();
            QVERIFY(dialog.SelectedPath().isEmpty());
            QVERIFY(!dialog.isVisible());
        }
    }

    // The Open Recent Project action up to the path to load.
    void chooseRecentProject()
    {
        ZarLogWidget view;
        view.timestamp = false;
        LogWindow window;
        window.SetLogWidget(&view);
        UserFeedback::Instance()->SetLogWindow(&window);

        // Every stored file is missing: a notice, and nothing asked.
        {
            AppPersistentSettings settings;
            RecentProjects::Write(settings, {Project("never.dpf", false)});
        }
        BoxWatcher boxes;
        bool asked = false;
        QVERIFY(RecentCfgFileDialog::ChooseRecentProject([&] { return asked = true; }).isEmpty());
        QVERIFY(ZarTest::WaitFor([&] { return !boxes.seen.isEmpty(); }));
        QCOMPARE(boxes.seen.first().text, QStringLiteral("No recent files found"));
        QCOMPARE(boxes.seen.first().icon, QMessageBox::Information);
        QCOMPARE(boxes.seen.first().title, UserFeedback::Instance()->DefaultTitle());
        QCOMPARE(view.toPlainText(), QStringLiteral("Info : No recent files found"));
        QVERIFY(!asked);

        const QString first = Project("first.dpf"), second = Project("second.dpf");
        {
            AppPersistentSettings settings;
            RecentProjects::Add(settings, first);
            RecentProjects::Add(settings, second);
        }
        // The project may not be left: no dialog, no path.
        QVERIFY(RecentCfgFileDialog::ChooseRecentProject([] { return false; }).isEmpty());

        QStringList listed;
        WhenShown([&](RecentCfgFileDialog* dialog) {
            auto* list = dialog->findChild<QListWidget*>("recentFiles_listWidget");
            for (int i = 0; i < list->count(); ++i)
                listed << list->item(i)->text();
            list->setCurrentRow(1);
            dialog->findChild<QPushButton*>("select_pushButton")->click();
        });
        QCOMPARE(RecentCfgFileDialog::ChooseRecentProject([] { return true; }), first);
        QCOMPARE(listed, (QStringList{second, first}));

        WhenShown([](RecentCfgFileDialog* dialog) { dialog->findChild<QPushButton*>("cancel_pushButton")->click(); });
        QVERIFY(RecentCfgFileDialog::ChooseRecentProject([] { return true; }).isEmpty());
        QCOMPARE(boxes.seen.size(), 1);
        UserFeedback::Instance()->SetLogWindow(nullptr);
    }
};

ZAR_TEST(RecentProjectsTest)
#include "tst_recentprojects.moc"

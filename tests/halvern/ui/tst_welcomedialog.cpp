// The welcome dialog and the Recent Projects menu, driven by mouse and keys.

#include "ZarTest.h"

#include "halvern/HProjectActions.h"
#include "halvern/HRecentProjects.h"
#include "halvern/HalvernSettings.h"
#include "halvern/ui/HWelcomeDialog.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace {

QString Touch(const QString& name)
{
    const QString path = ZarTest::ScratchDir() + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

QStringList Rows(HWelcomeDialog& dialog)
{
    QStringList rows;
    auto* list = dialog.findChild<QListWidget*>("RecentProjects_listWidget");
    for (int i = 0; i < list->count(); ++i)
        rows << QFileInfo(list->item(i)->data(HWelcomeDialog::PathRole).toString()).fileName() + " " +
                    ModeName(list->item(i)->data(HWelcomeDialog::ModeRole).toInt());
    return rows;
}

}  // namespace

class WelcomeDialogTest : public QObject
{
    Q_OBJECT

    QString a, b, gone;

private Q_SLOTS:
    void init()
    {
        MakeHalvernSettings()->clear();
        a = Touch("a.hvn");
        b = Touch("b.hvn");
        gone = Touch("gone.hvn");
        WriteRecentProjects({{gone, 1}, {b, 2}, {a, 1}});
    }

    void showsExistingRecentProjects()
    {
        QFile::remove(gone);
        HWelcomeDialog dialog;
        QCOMPARE(dialog.objectName(), QString("WelcomeDialog"));
        QCOMPARE(dialog.windowTitle(), QString("Welcome to Halvern"));
        QCOMPARE(Rows(dialog), QStringList({"b.hvn Probe", "a.hvn Drune"}));
        QVERIFY(dialog.findChild<QPushButton*>("browseButton")->isHidden());
    }

    void modeButtonChoosesAMode_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("mode");
        QTest::newRow("Drune") << "druneMode_button" << int(HalvernCfg::Drune);
        QTest::newRow("Probe") << "probeMode_button" << int(HalvernCfg::Probe);
    }
    void modeButtonChoosesAMode()
    {
        QFETCH(QString, button);
        QFETCH(int, mode);
        HWelcomeDialog dialog;
        int selected = 0;
        connect(&dialog, &HWelcomeDialog::ModeSelected, this, [&] { ++selected; });
        dialog.open();
        QTest::mouseClick(dialog.findChild<QToolButton*>(button), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(int(dialog.SelectedMode()), mode);
        QVERIFY(dialog.SelectedProject().isEmpty());
        QVERIFY(!dialog.Closed());
        QCOMPARE(selected, 1);
    }

    void openingARecentProjectMovesItToTheHead()
    {
        HWelcomeDialog dialog;
        QSignalSpy requested(&dialog, &HWelcomeDialog::ProjectOpenRequested);
        dialog.open();
        auto* list = dialog.findChild<QListWidget*>("RecentProjects_listWidget");
        list->setCurrentRow(2);
        QTest::mouseClick(dialog.findChild<QPushButton*>("openProject"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        HalvernCfg::Mode mode = HalvernCfg::Undefined;
        QCOMPARE(dialog.SelectedProject(&mode), a);
        QCOMPARE(mode, HalvernCfg::Drune);
        QCOMPARE(requested.count(), 1);
        QCOMPARE(LoadRecentProjects().first(), (RecentProject{a, 1}));
    }

    void doubleClickOnADeletedProjectRefreshesTheList()
    {
        HWelcomeDialog dialog;
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QFile::remove(gone);
        auto* list = dialog.findChild<QListWidget*>("RecentProjects_listWidget");
        QCOMPARE(list->count(), 3);
        QListWidgetItem* first = list->item(0);
        const QPoint at = list->visualItemRect(first).center();
        // A double click follows a press on the same row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(dialog.isVisible());
        QCOMPARE(Rows(dialog), QStringList({"b.hvn Probe", "a.hvn Drune"}));
        // The stored list is not changed.
        QCOMPARE(LoadRecentProjects().size(), 3);
    }

    void openWithoutRowDoesNothing()
    {
        HWelcomeDialog dialog;
        dialog.open();
        dialog.findChild<QListWidget*>("RecentProjects_listWidget")->setCurrentItem(nullptr);
        QTest::mouseClick(dialog.findChild<QPushButton*>("openProject"), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.SelectedProject().isEmpty());
    }

    void closingEndsEscapeRejects()
    {
        HWelcomeDialog closing;
        closing.open();
        QTest::mouseClick(closing.findChild<QPushButton*>("closeApplication"), Qt::LeftButton);
        QVERIFY(!closing.isVisible());
        QCOMPARE(closing.result(), int(QDialog::Accepted));
        QVERIFY(closing.Closed());

        HWelcomeDialog escaping;
        escaping.open();
        QVERIFY(QTest::qWaitForWindowActive(&escaping));
        QTest::keyClick(&escaping, Qt::Key_Escape);
        QVERIFY(!escaping.isVisible());
        QCOMPARE(escaping.result(), int(QDialog::Rejected));
        QVERIFY(!escaping.Closed());
    }

    void recentMenuLoadsTheProjectAsItIs()
    {
        HalvernCfg project;
        HRecentProjectsMenu menu(&project);
        QCOMPARE(menu.actions().size(), 3);
        QCOMPARE(menu.actions().at(1)->text(), QStringLiteral("&2 %1 (Probe)").arg(b));
        HAction* emitted = nullptr;
        connect(&menu, &HRecentProjectsMenu::Action, this, [&](HAction* action) { emitted = action; });
        menu.actions().at(1)->trigger();
        QVERIFY(emitted);
        auto* load = static_cast<HAHalvernProject*>(emitted);
        QVERIFY(load->load && load->RunInGuiThread());
        QCOMPARE(load->fileName, b);
        QCOMPARE(load->mode, int(HalvernCfg::Probe));
        QCOMPARE(project.FileName(), b);
        QCOMPARE(project.GetMode(), HalvernCfg::Probe);
        delete emitted;
    }
};

ZAR_TEST(WelcomeDialogTest)
#include "tst_welcomedialog.moc"

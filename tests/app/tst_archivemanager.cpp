#include "ZarTest.h"
#include "BoxWatcher.h"
#include "WidgetLook.h"

#include "app/ArchiveManagerDialog.h"
#include "common/ZarMsgBox.h"
#include "config/CfgDB.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

namespace {

// A project with one archive per name, each of its own IP (ECO id = its
// number), so that rows and archives can be told apart.
void AddArchives(CfgDB& project, const QStringList& names)
{
    for (const QString& name : names) {
        project.CoreInsertion()->SetUuid(QUuid::createUuid());
        project.CoreInsertion()->SetEcoId(quint16(project.Archives()->Count()));
        const int count = project.ArchiveCurrent(false);
        project.Archives()->At(count - 1)->SetName(name);
    }
}

QStringList ArchiveNames(const CfgDB& project)
{
    QStringList names;
    for (const CfgDBArchive* archive : project.Archives()->List())
        names << archive->Name();
    return names;
}

QStringList Column(QTreeWidget* tree, int column)
{
    QStringList texts;
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        texts << tree->topLevelItem(row)->text(column);
    return texts;
}

QStringList Numbers(int count)
{
    QStringList numbers;
    for (int i = 1; i <= count; ++i)
        numbers << QString::number(i);
    return numbers;
}

struct Fixture
{
    explicit Fixture(const QStringList& names, qint32 maxArchives = 100)
    {
        project.Archives()->SetMaxArchives(maxArchives);
        AddArchives(project, names);
        dialog.reset(new ArchiveManagerDialog(&project));
        dialog->Populate();
        tree = dialog->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
    }

    void Select(const QList<int>& rows)
    {
        tree->clearSelection();
        for (int row : rows)
            tree->topLevelItem(row)->setSelected(true);
    }

    void Press(const char* button)
    {
        dialog->findChild<QPushButton*>(QLatin1String(button))->click();
    }

    CfgDB project;
    std::unique_ptr<ArchiveManagerDialog> dialog;
    QTreeWidget* tree = nullptr;
};

}  // namespace

class ArchiveManagerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<ZarLog::MessageType>("ZarLog::MessageType"); }
    void init() { ZarMsgBox::setGuiEnabled(true); }
    void cleanup() { ZarMsgBox::setGuiEnabled(true); }

    void form()
    {
        Fixture f({QStringLiteral("before the ECO"), QString(), QStringLiteral("third")});
        CfgDBArchive* first = f.project.Archives()->At(0);
        first->SetDate(QDate(2024, 3, 7));
        first->SetTime(QTime(9, 5, 2));
        first->SetImplemented(true);
        f.dialog->Populate();

        QCOMPARE(f.dialog->windowTitle(), QStringLiteral("Project Archive Manager"));
        QCOMPARE(f.dialog->size(), QSize(900, 500));
        QVERIFY(!(f.dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
        // The main window's icon.
        QVERIFY(!f.dialog->windowIcon().isNull());
        QCOMPARE(f.tree->selectionMode(), QAbstractItemView::ExtendedSelection);
        QTreeWidgetItem* header = f.tree->headerItem();
        const QStringList headers = {"Nr", "Date & Time", "Inserted", "IP Uuid", "ECO Id", "Name"};
        const QStringList tips = {"", "Creation Date & Time.", "Inserted into target design.",
                                  "Universal Unique Identifier.", "", "User defined name."};
        for (int column = 0; column < headers.size(); ++column) {
            QCOMPARE(header->text(column), headers[column]);
            QCOMPARE(header->toolTip(column), tips[column]);
        }

        auto* box = f.dialog->findChild<QComboBox*>(QStringLiteral("maxArchives_comboBox"));
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items, (QStringList{"1", "5", "10", "15", "20", "25", "50", "100"}));
        QCOMPARE(box->currentText(), QStringLiteral("100"));
        for (auto* button : f.dialog->findChildren<QPushButton*>()) {
            QVERIFY(!button->isDefault());
            QVERIFY(!button->toolTip().isEmpty());
        }

        QCOMPARE(Column(f.tree, ArchiveManagerDialog::NrColumn), Numbers(3));
        QCOMPARE(f.tree->topLevelItem(0)->text(ArchiveManagerDialog::DateTimeColumn),
                 QStringLiteral("2024.03.07 - 09:05:02"));
        QCOMPARE(Column(f.tree, ArchiveManagerDialog::EcoIdColumn), (QStringList{"-", "1", "2"}));
        QCOMPARE(Column(f.tree, ArchiveManagerDialog::NameColumn), (QStringList{"before the ECO", "", "third"}));
        const QString uuid = f.tree->topLevelItem(2)->text(ArchiveManagerDialog::UuidColumn);
        QCOMPARE(uuid, f.project.Archives()->At(2)->CoreInsertion()->Uuid().toString());
        QVERIFY(uuid.startsWith('{'));
        QVERIFY(!f.tree->topLevelItem(0)->icon(ArchiveManagerDialog::InsertedColumn).isNull());
        // Implemented and not implemented show different pictures.
        QVERIFY(f.tree->topLevelItem(0)->icon(ArchiveManagerDialog::InsertedColumn).pixmap(16).toImage()
                != f.tree->topLevelItem(1)->icon(ArchiveManagerDialog::InsertedColumn).pixmap(16).toImage());
        QCOMPARE(f.tree->topLevelItem(0)->textAlignment(ArchiveManagerDialog::UuidColumn), int(Qt::AlignCenter));
        QCOMPARE(f.tree->topLevelItem(0)->textAlignment(ArchiveManagerDialog::NameColumn),
                 int(Qt::AlignLeft | Qt::AlignVCenter));

        f.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get()));
        f.Select({1});
        QVERIFY2(WidgetLook::Clipped(f.dialog.get()).isEmpty(),
                 qPrintable(WidgetLook::Clipped(f.dialog.get()).join('\n')));
        WidgetLook::Snapshot(f.dialog.get(), QStringLiteral("ArchiveManagerDialog"));
    }

    // The box shows the project's maximum when it is one of its items and
    // leaves any other value alone; every choice is stored.
    void maxArchives_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("an item") << 25 << "25";
        QTest::newRow("not an item") << 7 << "1";
        QTest::newRow("none kept") << 0 << "1";
    }
    void maxArchives()
    {
        QFETCH(int, stored);
        QFETCH(QString, shown);
        Fixture f({}, stored);
        auto* box = f.dialog->findChild<QComboBox*>(QStringLiteral("maxArchives_comboBox"));
        QCOMPARE(box->currentText(), shown);
        QCOMPARE(f.project.Archives()->MaxArchives(), stored);
        box->setCurrentText(QStringLiteral("50"));
        QCOMPARE(f.project.Archives()->MaxArchives(), 50);
        // Archives beyond a lower limit stay until the next archiving.
        f.project.Archives()->SetMaxArchives(100);
        AddArchives(f.project, {"a", "b", "c"});
        box->setCurrentText(QStringLiteral("1"));
        QCOMPARE(f.project.Archives()->Count(), 3);
    }

    void deleteSelectedRows_data()
    {
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("rows 1 and 3") << QList<int>{0, 2} << QStringList{"a2", "a4", "a5"};
        QTest::newRow("rows 3 and 1") << QList<int>{2, 0} << QStringList{"a2", "a4", "a5"};
        QTest::newRow("last row") << QList<int>{4} << QStringList{"a1", "a2", "a3", "a4"};
        QTest::newRow("all rows") << QList<int>{3, 1, 0, 4, 2} << QStringList{};
        QTest::newRow("none selected") << QList<int>{} << QStringList{"a1", "a2", "a3", "a4", "a5"};
    }
    void deleteSelectedRows()
    {
        QFETCH(QList<int>, selection);
        QFETCH(QStringList, left);
        Fixture f({"a1", "a2", "a3", "a4", "a5"});
        f.Select(selection);
        BoxWatcher boxes;
        boxes.answer = QMessageBox::Yes;
        f.Press("deleteArchive_ushButton");
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Information);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Confirm Delete"));
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Are you sure you want to delete the selected archives?."));
        QCOMPARE(boxes.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(ArchiveNames(f.project), left);
        QCOMPARE(Column(f.tree, ArchiveManagerDialog::NameColumn), left);
        QCOMPARE(Column(f.tree, ArchiveManagerDialog::NrColumn), Numbers(left.size()));
    }

    // Anything but Yes keeps every archive: No, and the Ok that a notice
    // gives while message boxes are off.
    void deleteNeedsYes()
    {
        const QStringList names = {"a1", "a2", "a3"};
        {
            Fixture f(names);
            f.Select({1});
            BoxWatcher boxes;
            boxes.answer = QMessageBox::No;
            f.Press("deleteArchive_ushButton");
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(ArchiveNames(f.project), names);
            QCOMPARE(f.tree->topLevelItemCount(), 3);
        }
        {
            Fixture f(names);
            f.Select({1});
            ZarMsgBox::setGuiEnabled(false);
            f.Press("deleteArchive_ushButton");
            QCOMPARE(ArchiveNames(f.project), names);
            QCOMPARE(f.tree->topLevelItemCount(), 3);
        }
    }

    void renameByKeys()
    {
        Fixture f({"a1", "a2", "a3"});
        f.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get()));
        f.tree->setFocus();

        // Not with two rows selected.
        f.Select({0, 1});
        QTest::keyClick(f.tree, Qt::Key_F2);
        QVERIFY(!f.dialog->NameEditor());

        f.Select({1});
        QTest::keyClick(f.tree, Qt::Key_F2);
        QLineEdit* editor = f.dialog->NameEditor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("a2"));
        QCOMPARE(f.dialog->RenamedItem(), f.tree->topLevelItem(1));
        QVERIFY(ZarTest::WaitFor([&] { return editor->hasFocus(); }));
        QVERIFY2(WidgetLook::Clipped(f.dialog.get()).isEmpty(),
                 qPrintable(WidgetLook::Clipped(f.dialog.get()).join('\n')));
        WidgetLook::Snapshot(f.dialog.get(), QStringLiteral("ArchiveManagerDialog-rename"));

        // Return takes the text and presses no button.
        QSignalSpy finished(f.dialog.get(), &QDialog::finished);
        QTest::keyClicks(editor, QStringLiteral("renamed"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!f.dialog->NameEditor());
        QCOMPARE(ArchiveNames(f.project), (QStringList{"a1", "renamed", "a3"}));
        QCOMPARE(f.tree->topLevelItem(1)->text(ArchiveManagerDialog::NameColumn), QStringLiteral("renamed"));
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(finished.count(), 0);

        // Escape drops the edit and keeps the dialog open; a second one
        // closes it.
        f.Select({2});
        QTest::keyClick(f.tree, Qt::Key_F2);
        editor = f.dialog->NameEditor();
        QVERIFY(editor);
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("lost"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!f.dialog->NameEditor());
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(ArchiveNames(f.project), (QStringList{"a1", "renamed", "a3"}));
        QCOMPARE(f.tree->topLevelItem(2)->text(ArchiveManagerDialog::NameColumn), QStringLiteral("a3"));
        // The removed editor going away ends no edit.
        QCoreApplication::processEvents();
        QCOMPARE(ArchiveNames(f.project), (QStringList{"a1", "renamed", "a3"}));

        QTest::keyClick(f.tree, Qt::Key_Escape);
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(finished.count(), 1);
    }

    void renameByDoubleClickAndMenu()
    {
        Fixture f({"a1", "a2"});
        f.dialog->ItemDoubleClicked(f.tree->topLevelItem(0), ArchiveManagerDialog::DateTimeColumn);
        QVERIFY(!f.dialog->NameEditor());
        f.dialog->ItemDoubleClicked(f.tree->topLevelItem(0), ArchiveManagerDialog::NameColumn);
        QVERIFY(f.dialog->NameEditor());
        QCOMPARE(f.dialog->RenamedItem(), f.tree->topLevelItem(0));
        // Another rename replaces the open one; leaving the field ends it.
        f.dialog->ItemDoubleClicked(f.tree->topLevelItem(1), ArchiveManagerDialog::NameColumn);
        QCOMPARE(f.dialog->RenamedItem(), f.tree->topLevelItem(1));
        f.dialog->NameEditor()->setText(QStringLiteral("second"));
        f.dialog->LineEditingFinished();
        QCOMPARE(ArchiveNames(f.project), (QStringList{"a1", "second"}));

        // The context menu offers "Edit Name" for exactly one selected row.
        QStringList menus;
        auto pickMenu = [&](bool choose) {
            QTimer::singleShot(0, [&menus, choose] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* menu = qobject_cast<QMenu*>(w))
                        if (menu->isVisible()) {
                            for (QAction* action : menu->actions())
                                menus << action->text();
                            if (choose)
                                menu->actions().first()->trigger();
                            menu->close();
                        }
            });
        };
        f.Select({0, 1});
        pickMenu(false);
        f.dialog->ShowContextMenu(QPoint(10, 10));
        QCoreApplication::processEvents();
        QVERIFY(menus.isEmpty());
        QVERIFY(!f.dialog->NameEditor());

        f.Select({0});
        pickMenu(true);
        f.dialog->ShowContextMenu(QPoint(10, 10));
        QCOMPARE(menus, QStringList{"Edit Name"});
        QCOMPARE(f.dialog->RenamedItem(), f.tree->topLevelItem(0));
    }

    void archiveCurrentWithOneKept()
    {
        Fixture f({"old"}, 1);
        f.project.CoreInsertion()->SetUuid(QUuid::createUuid());
        f.Press("archiveCurrent_pushButton");
        QCOMPARE(f.project.Archives()->Count(), 1);
        QCOMPARE(f.project.Archives()->At(0)->CoreInsertion()->Uuid(), f.project.CoreInsertion()->Uuid());
        QCOMPARE(f.tree->topLevelItemCount(), 1);
        QCOMPARE(Column(f.tree, ArchiveManagerDialog::NrColumn), QStringList{"1"});
        QCOMPARE(f.tree->topLevelItem(0)->text(ArchiveManagerDialog::UuidColumn),
                 f.project.CoreInsertion()->Uuid().toString());
        QCOMPARE(f.dialog->RenamedItem(), f.tree->topLevelItem(0));
        f.dialog->NameEditor()->setText(QStringLiteral("fresh"));
        f.dialog->LineEditingFinished();
        QCOMPARE(ArchiveNames(f.project), QStringList{"fresh"});
    }

    void archiveCurrentNameKeptOnClose_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close button") << "button";
        QTest::newRow("window closed") << "window";
        QTest::newRow("accepted") << "accept";
    }
    // The name typed for the new archive stays when the dialog closes with
    // its editor still open.
    void archiveCurrentNameKeptOnClose()
    {
        QFETCH(QString, how);
        Fixture f({"old"}, 5);
        f.dialog->show();
        f.dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.dialog.get()));
        QTest::mouseClick(f.dialog->findChild<QPushButton*>(QStringLiteral("archiveCurrent_pushButton")), Qt::LeftButton);
        QLineEdit* editor = f.dialog->NameEditor();
        QVERIFY(editor);
        QVERIFY(ZarTest::WaitFor([&] { return editor->hasFocus(); }));
        QTest::keyClicks(editor, QStringLiteral("typed"));
        if (how == QLatin1String("button"))
            QTest::mouseClick(f.dialog->findChild<QPushButton*>(QStringLiteral("close_pushButton")), Qt::LeftButton);
        else if (how == QLatin1String("window"))
            f.dialog->close();
        else
            f.dialog->accept();
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(ArchiveNames(f.project), (QStringList{"old", "typed"}));
    }

    // The new archive counts as inserted when an inserted archive holds the
    // same core insertion.
    void archiveCurrentMarksInserted_data()
    {
        QTest::addColumn<bool>("sameIp");
        QTest::addColumn<bool>("inserted");
        QTest::addColumn<bool>("marked");
        QTest::newRow("same IP, inserted") << true << true << true;
        QTest::newRow("same IP, not inserted") << true << false << false;
        QTest::newRow("other IP, inserted") << false << true << false;
    }
    void archiveCurrentMarksInserted()
    {
        QFETCH(bool, sameIp);
        QFETCH(bool, inserted);
        QFETCH(bool, marked);
        Fixture f({"a1", "a2"});
        f.project.Archives()->At(1)->SetImplemented(inserted);
        if (!sameIp)
            f.project.CoreInsertion()->SetUuid(QUuid::createUuid());
        f.Press("archiveCurrent_pushButton");
        QCOMPARE(f.project.Archives()->Count(), 3);
        QCOMPARE(f.project.Archives()->At(2)->Implemented(), marked);
        QCOMPARE(Column(f.tree, ArchiveManagerDialog::NrColumn), Numbers(3));
        QCOMPARE(f.dialog->RenamedItem(), f.tree->topLevelItem(2));
    }

    void archiveCurrentDropsTheOldest()
    {
        Fixture f({"a1", "a2", "a3"});
        auto* box = f.dialog->findChild<QComboBox*>(QStringLiteral("maxArchives_comboBox"));
        box->setCurrentText(QStringLiteral("5"));
        for (int i = 0; i < 4; ++i)
            f.Press("archiveCurrent_pushButton");
        QCOMPARE(f.project.Archives()->Count(), 5);
        QCOMPARE(Column(f.tree, ArchiveManagerDialog::NrColumn), Numbers(5));
        QCOMPARE(ArchiveNames(f.project).mid(0, 2), (QStringList{"a3", ""}));
        QCOMPARE(Column(f.tree, ArchiveManagerDialog::NameColumn).first(), QStringLiteral("a3"));

        box->setCurrentText(QStringLiteral("100"));
        for (int i = 0; i < 101; ++i)
            f.Press("archiveCurrent_pushButton");
        QCOMPARE(f.project.Archives()->Count(), 100);
        QCOMPARE(f.tree->topLevelItemCount(), 100);
        QCOMPARE(f.tree->topLevelItem(99)->text(ArchiveManagerDialog::NrColumn), QStringLiteral("100"));
    }

    // A project file may say that no archive is kept.
    void archiveCurrentKeepingNone()
    {
        Fixture f({"a1"}, 100);
        f.project.Archives()->SetMaxArchives(0);
        f.Press("archiveCurrent_pushButton");
        QCOMPARE(f.project.Archives()->Count(), 0);
        QCOMPARE(f.tree->topLevelItemCount(), 0);
        QVERIFY(!f.dialog->NameEditor());
    }

    void restoreNeedsOneRow_data()
    {
        QTest::addColumn<QList<int>>("selection");
        QTest::newRow("none") << QList<int>{};
        QTest::newRow("two") << QList<int>{0, 1};
    }
    void restoreNeedsOneRow()
    {
        QFETCH(QList<int>, selection);
        Fixture f({"a1", "a2"});
        const QUuid current = QUuid::createUuid();
        f.project.CoreInsertion()->SetUuid(current);
        f.Select(selection);
        QSignalSpy updates(f.dialog.get(), &ArchiveManagerDialog::UpdateCfg);
        QSignalSpy logs(f.dialog.get(), &ArchiveManagerDialog::Log);
        BoxWatcher boxes;
        f.Press("restoreArchive_pushButton");
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].title, QString());
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Please select a single archive to restore."));
        QCOMPARE(boxes.seen[0].buttons, QMessageBox::Ok);
        QCOMPARE(f.project.CoreInsertion()->Uuid(), current);
        QCOMPARE(updates.count(), 0);
        QCOMPARE(logs.count(), 0);
    }

    void restoreOne_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("named") << "before the ECO" << "Successfully restored archive \"before the ECO\", dated ";
        QTest::newRow("unnamed") << "" << "Successfully restored archive dated ";
    }
    void restoreOne()
    {
        QFETCH(QString, name);
        QFETCH(QString, prefix);
        Fixture f({"a1", name, "a3"});
        CfgDBArchive* archive = f.project.Archives()->At(1);
        archive->SetDate(QDate(2025, 12, 31));
        archive->SetTime(QTime(23, 59, 58));
        f.dialog->Populate();
        const QUuid uuid = archive->CoreInsertion()->Uuid();
        f.project.CoreInsertion()->SetUuid(QUuid::createUuid());

        f.dialog->show();
        f.Select({1});
        QSignalSpy updates(f.dialog.get(), &ArchiveManagerDialog::UpdateCfg);
        QSignalSpy logs(f.dialog.get(), &ArchiveManagerDialog::Log);
        f.Press("restoreArchive_pushButton");
        QCOMPARE(f.project.CoreInsertion()->Uuid(), uuid);
        QCOMPARE(f.project.CoreInsertion()->EcoId(), quint16(1));
        QCOMPARE(updates.count(), 1);
        QCOMPARE(logs.count(), 1);
        QCOMPARE(logs[0][0].toString(),
                 prefix + "2025.12.31 - 23:59:58 with IP uuid " + uuid.toString(QUuid::WithoutBraces) + ".");
        QCOMPARE(logs[0][1].value<ZarLog::MessageType>(), ZarLog::Info);
        QCOMPARE(logs[0][2].toBool(), true);
        QVERIFY(!f.dialog->isVisible());
        // The archives themselves stay.
        QCOMPARE(f.project.Archives()->Count(), 3);
    }
};

ZAR_TEST(ArchiveManagerTest)
#include "tst_archivemanager.moc"

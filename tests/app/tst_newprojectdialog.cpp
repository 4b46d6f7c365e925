#include "ZarTest.h"
#include "ZarTestFileDialog.h"
#include "BoxWatcher.h"
#include "WidgetLook.h"

#include "app/NewProjectDialog.h"
#include "common/ZarMsgBox.h"
#include "config/CfgDB.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace {

template <class T>
T* Child(QWidget* dialog, const char* name)
{
    T* child = dialog->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

QStringList Items(QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Runs fn once the dialog's modal loop runs.
void WhenRunning(NewProjectDialog* dialog, const std::function<void()>& fn)
{
    QTimer::singleShot(0, dialog, [dialog, fn] {
        QVERIFY(dialog->isVisible());
        fn();
    });
}

}  // namespace

class NewProjectDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        ZarMsgBox::setGuiEnabled(true);
        folder = ZarTest::ScratchDir() + QStringLiteral("/new-project");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
    }
    void cleanup() { ZarMsgBox::setGuiEnabled(true); }

    void form()
    {
        CfgDB project;
        NewProjectDialog dialog(&project);
        QCOMPARE(dialog.objectName(), QStringLiteral("NewProjectDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("New Project"));
        auto* platforms = Child<QComboBox>(&dialog, "targetPlatform_comboBox");
        QCOMPARE(Items(platforms), (QStringList{"ZP-1", "ZP-2", "ZP-3", "Drune"}));
        QCOMPARE(platforms->currentText(), QStringLiteral("ZP-2"));
        auto* types = Child<QComboBox>(&dialog, "projectType_comboBox");
        QCOMPARE(Items(types), (QStringList{"Netlist IP insertion", "RTL IP insertion"}));
        QCOMPARE(types->currentIndex(), 0);
        auto* pages = Child<QStackedWidget>(&dialog, "stackedWidget");
        QCOMPARE(pages->count(), 2);
        QCOMPARE(pages->currentIndex(), 0);
        const QString netlist = pages->widget(0)->findChild<QLabel*>()->text();
        QVERIFY(netlist.contains("<p>Implementation (place &amp; route) and bitstream generation can optionally be "
                                 "started from Zarnith Kernwell.</p>"));
        QCOMPARE(netlist.count("<p>"), 5);
        QCOMPARE(pages->widget(1)->findChild<QLabel*>()->text().count("<p>"), 3);
        QCOMPARE(Child<QLineEdit>(&dialog, "projecName_lineEdit")->text(), QStringLiteral("new_project"));
        QCOMPARE(Child<QLineEdit>(&dialog, "createIn_lineEdit")->text(), QDir::homePath());
        QCOMPARE(dialog.ProjectPath(), QDir::homePath() + QStringLiteral("/new_project"));
        QVERIFY(Child<QPushButton>(&dialog, "create_pushButton")->isDefault());
        QCOMPARE(Child<QPushButton>(&dialog, "browse_pushButton")->text(), QStringLiteral("Browse..."));

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(QApplication::focusWidget(), Child<QLineEdit>(&dialog, "projecName_lineEdit"));
        // Tab order: platform, type, name, folder, Create, Cancel, Browse.
        QStringList order;
        QWidget* w = platforms;
        for (int i = 0; i < 7; ++i, w = w->nextInFocusChain()) {
            while (w->focusPolicy() == Qt::NoFocus || !w->isVisible())
                w = w->nextInFocusChain();
            order << w->objectName();
        }
        QCOMPARE(order, (QStringList{"targetPlatform_comboBox", "projectType_comboBox", "projecName_lineEdit",
                                     "createIn_lineEdit", "create_pushButton", "cancel_pushButton",
                                     "browse_pushButton"}));
        for (int type : {1, 0}) {
            types->setCurrentIndex(type);
            QVERIFY2(WidgetLook::Clipped(&dialog).isEmpty(), qPrintable(WidgetLook::Clipped(&dialog).join('\n')));
            WidgetLook::Snapshot(&dialog, QStringLiteral("NewProjectDialog-%1").arg(type));
        }
    }

    void typeSwitchesTheDescription()
    {
        NewProjectDialog dialog(nullptr);
        auto* pages = Child<QStackedWidget>(&dialog, "stackedWidget");
        Child<QComboBox>(&dialog, "projectType_comboBox")->setCurrentIndex(1);
        QCOMPARE(pages->currentIndex(), 1);
        dialog.SetHint(0);
        QCOMPARE(pages->currentIndex(), 0);
    }

    void createFillsTheProject_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<int>("type");
        QTest::newRow("ZP-1, netlist") << 0 << 0;
        QTest::newRow("Drune, RTL") << 3 << 1;
    }
    void createFillsTheProject()
    {
        QFETCH(int, platform);
        QFETCH(int, type);
        CfgDB project;
        NewProjectDialog dialog(&project);
        Child<QComboBox>(&dialog, "targetPlatform_comboBox")->setCurrentIndex(platform);
        Child<QComboBox>(&dialog, "projectType_comboBox")->setCurrentIndex(type);
        Child<QLineEdit>(&dialog, "createIn_lineEdit")->setText(folder);
        Child<QLineEdit>(&dialog, "projecName_lineEdit")->setText(QStringLiteral("mine"));
        BoxWatcher boxes;
        WhenRunning(&dialog, [&] { Child<QPushButton>(&dialog, "create_pushButton")->click(); });
        QCOMPARE(dialog.exec(), 0);
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(dialog.ProjectPath(), folder + QStringLiteral("/mine"));
        QCOMPARE(project.VendorName(), QStringLiteral("AMD"));
        QCOMPARE(project.TargetPlatform(), platform);
        QCOMPARE(project.Flow(), type);
        // Nothing is written: the caller saves the project.
        QVERIFY(QDir(folder).isEmpty());
    }

    // A folder that does not exist is refused and everything stays.
    void missingFolderKeepsTheDialogOpen()
    {
        CfgDB project;
        NewProjectDialog dialog(&project);
        const QString missing = folder + QStringLiteral("/not-there");
        Child<QLineEdit>(&dialog, "createIn_lineEdit")->setText(missing);
        BoxWatcher boxes;
        bool stayedOpen = false;
        WhenRunning(&dialog, [&] {
            Child<QPushButton>(&dialog, "create_pushButton")->click();
            stayedOpen = dialog.isVisible();
            dialog.close();
        });
        QCOMPARE(dialog.exec(), 1);
        QVERIFY(stayedOpen);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Folder Does Not Exist"));
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Folder \"%1\" does not exist.").arg(missing));
        QCOMPARE(Child<QLineEdit>(&dialog, "createIn_lineEdit")->text(), missing);
        QCOMPARE(project.VendorName(), QString());
        QCOMPARE(project.TargetPlatform(), int(CfgDB::PlatformUndefined));
    }

    // A blank name would make the hidden file ".dpf": refused, dialog open.
    void emptyNameKeepsTheDialogOpen()
    {
        CfgDB project;
        NewProjectDialog dialog(&project);
        Child<QLineEdit>(&dialog, "createIn_lineEdit")->setText(folder);
        Child<QLineEdit>(&dialog, "projecName_lineEdit")->setText(QStringLiteral("  "));
        BoxWatcher boxes;
        bool stayedOpen = false;
        WhenRunning(&dialog, [&] {
            Child<QPushButton>(&dialog, "create_pushButton")->click();
            stayedOpen = dialog.isVisible();
            dialog.close();
        });
        QCOMPARE(dialog.exec(), 1);
        QVERIFY(stayedOpen);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Project Name Missing"));
        QCOMPARE(project.VendorName(), QString());
    }

    // A name with a folder in it would write the project outside the folder
    // chosen: refused, the dialog open, nothing written.
    void nameWithAFolderKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("above the folder") << "../escaped";
        QTest::newRow("below the folder") << "sub/inner";
        QTest::newRow("a Windows separator") << "..\\escaped";
    }
    void nameWithAFolderKeepsTheDialogOpen()
    {
        QFETCH(QString, name);
        CfgDB project;
        NewProjectDialog dialog(&project);
        Child<QLineEdit>(&dialog, "createIn_lineEdit")->setText(folder);
        Child<QLineEdit>(&dialog, "projecName_lineEdit")->setText(name);
        BoxWatcher boxes;
        bool stayedOpen = false;
        WhenRunning(&dialog, [&] {
            Child<QPushButton>(&dialog, "create_pushButton")->click();
            stayedOpen = dialog.isVisible();
            dialog.close();
        });
        QCOMPARE(dialog.exec(), 1);
        QVERIFY(stayedOpen);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Invalid Project Name"));
        QVERIFY(boxes.seen[0].text.contains(name));
        QCOMPARE(project.VendorName(), QString());
        QVERIFY(!QFileInfo::exists(QFileInfo(folder + QStringLiteral("/../escaped.dpf")).absoluteFilePath()));
    }

    // An existing project file is taken over only on Yes; a name that ends
    // with ".dpf" is checked as it is.
    void existingFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("boxesOn");
        QTest::addColumn<int>("result");
        QTest::newRow("no") << "proj" << "proj.dpf" << int(QMessageBox::No) << true << 1;
        QTest::newRow("yes") << "proj" << "proj.dpf" << int(QMessageBox::Yes) << true << 0;
        QTest::newRow("with extension") << "proj.dpf" << "proj.dpf" << int(QMessageBox::No) << true << 1;
        QTest::newRow("boxes off") << "proj" << "proj.dpf" << int(QMessageBox::No) << false << 0;
    }
    void existingFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(int, answer);
        QFETCH(bool, boxesOn);
        QFETCH(int, result);
        QFile existing(folder + '/' + file);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();

        CfgDB project;
        NewProjectDialog dialog(&project);
        Child<QLineEdit>(&dialog, "createIn_lineEdit")->setText(folder);
        Child<QLineEdit>(&dialog, "projecName_lineEdit")->setText(name);
        Child<QComboBox>(&dialog, "targetPlatform_comboBox")->setCurrentIndex(2);
        ZarMsgBox::setGuiEnabled(boxesOn);
        BoxWatcher boxes;
        boxes.answer = QMessageBox::StandardButton(answer);
        bool stayedOpen = false;
        WhenRunning(&dialog, [&] {
            Child<QPushButton>(&dialog, "create_pushButton")->click();
            stayedOpen = dialog.isVisible();
            if (stayedOpen)
                Child<QPushButton>(&dialog, "cancel_pushButton")->click();
        });
        QCOMPARE(dialog.exec(), result);
        QCOMPARE(stayedOpen, result == 1);
        QCOMPARE(boxes.seen.size(), boxesOn ? 1 : 0);
        if (boxesOn) {
            QCOMPARE(boxes.seen[0].icon, QMessageBox::Question);
            QCOMPARE(boxes.seen[0].title, QStringLiteral("File Already Exists"));
            QCOMPARE(boxes.seen[0].text, QStringLiteral("File \"%1\" already exists.\n"
                                                        "Press 'Yes' to continue, 'No' to cancel.")
                                             .arg(folder + '/' + file));
            QCOMPARE(boxes.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
        }
        QCOMPARE(Child<QLineEdit>(&dialog, "projecName_lineEdit")->text(), name);
        QCOMPARE(Child<QComboBox>(&dialog, "targetPlatform_comboBox")->currentIndex(), 2);
        QCOMPARE(project.TargetPlatform(), result == 0 ? 2 : int(CfgDB::PlatformUndefined));
    }

    void cancelOrCloseCreateNothing()
    {
        CfgDB project;
        {
            NewProjectDialog dialog(&project);
            Child<QLineEdit>(&dialog, "createIn_lineEdit")->setText(folder);
            WhenRunning(&dialog, [&] { Child<QPushButton>(&dialog, "cancel_pushButton")->click(); });
            QCOMPARE(dialog.exec(), 1);
        }
        {
            NewProjectDialog dialog(&project);
            Child<QLineEdit>(&dialog, "createIn_lineEdit")->setText(folder);
            WhenRunning(&dialog, [&] { dialog.close(); });
            QCOMPARE(dialog.exec(), 1);
        }
        QCOMPARE(project.VendorName(), QString());
    }

    void browseForTheFolder()
    {
        NewProjectDialog dialog(nullptr);
        auto* createIn = Child<QLineEdit>(&dialog, "createIn_lineEdit");
        const QString chosen = folder + QStringLiteral("/chosen");
        QVERIFY(QDir().mkpath(chosen));

        QString title;
        auto answerChooser = [&](bool choose) {
            QTimer::singleShot(0, [&title, chosen, choose] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* chooser = qobject_cast<QFileDialog*>(w))
                        if (chooser->isVisible()) {
                            title = chooser->windowTitle();
                            if (choose) {
                                QVERIFY(ZarTest::TypeFileName(chooser, chosen));
                                QMetaObject::invokeMethod(chooser, "accept");
                            } else {
                                chooser->reject();
                            }
                        }
            });
        };
        answerChooser(false);
        Child<QPushButton>(&dialog, "browse_pushButton")->click();
        QCOMPARE(title, QStringLiteral("Select Project Creation Folder"));
        QCOMPARE(createIn->text(), QDir::homePath());

        answerChooser(true);
        Child<QPushButton>(&dialog, "browse_pushButton")->click();
        QCOMPARE(QDir(createIn->text()).canonicalPath(), QDir(chosen).canonicalPath());
    }

private:
    QString folder;
};

ZAR_TEST(NewProjectDialogTest)
#include "tst_newprojectdialog.moc"

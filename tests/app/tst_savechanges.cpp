#include "ZarTest.h"
#include "WidgetLook.h"

#include "app/SaveChangesDialog.h"
#include "common/AppPersistentSettings.h"
#include "common/ZarMsgBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Runs fn on the dialog once its modal loop runs; counts the dialogs seen.
int shownCount = 0;
void WhenShown(const std::function<void(SaveChangesDialog*)>& fn)
{
    QTimer::singleShot(0, [fn] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<SaveChangesDialog*>(w))
                if (dialog->isVisible()) {
                    ++shownCount;
                    return fn(dialog);
                }
    });
}

QCheckBox* Box(SaveChangesDialog* dialog, const char* name)
{
    return dialog->findChild<QCheckBox*>(QLatin1String(name));
}

void Press(SaveChangesDialog* dialog, const char* name)
{
    dialog->findChild<QPushButton*>(QLatin1String(name))->click();
}

}  // namespace

class SaveChangesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        AppPersistentSettings().clear();
        ZarMsgBox::setGuiEnabled(true);
        shownCount = 0;
    }
    void cleanup() { ZarMsgBox::setGuiEnabled(true); }

    void form()
    {
        SaveChangesDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("SaveChangesDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Save Changes"));
        auto* icon = dialog.findChild<QLabel*>("icon_label");
        QVERIFY(!icon->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(icon->text().isEmpty());
        QVERIFY(!Box(&dialog, "saveProjectFile_checkBox")->isChecked());
        QVERIFY(!Box(&dialog, "dontAskAgain_checkBox")->isChecked());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(QApplication::focusWidget(), dialog.findChild<QPushButton*>("ok_pushButton"));
        QVERIFY2(WidgetLook::Clipped(&dialog).isEmpty(), qPrintable(WidgetLook::Clipped(&dialog).join('\n')));
        WidgetLook::Snapshot(&dialog, QStringLiteral("SaveChangesDialog"));
    }

    void showsTheStoredChoice_data()
    {
        QTest::addColumn<QVariant>("confirm");
        QTest::addColumn<QVariant>("save");
        QTest::addColumn<bool>("dontAsk");
        QTest::addColumn<bool>("saveChecked");
        QTest::newRow("absent") << QVariant() << QVariant() << false << false;
        QTest::newRow("ask, save") << QVariant(true) << QVariant(true) << false << true;
        QTest::newRow("don't ask, no save") << QVariant(false) << QVariant(false) << true << false;
    }
    void showsTheStoredChoice()
    {
        QFETCH(QVariant, confirm);
        QFETCH(QVariant, save);
        QFETCH(bool, dontAsk);
        QFETCH(bool, saveChecked);
        {
            AppPersistentSettings settings;
            if (confirm.isValid())
                settings.setValue("OnClose/Confirm", confirm);
            if (save.isValid())
                settings.setValue("OnClose/SaveProject", save);
        }
        SaveChangesDialog dialog;
        QCOMPARE(Box(&dialog, "dontAskAgain_checkBox")->isChecked(), dontAsk);
        QCOMPARE(dialog.SaveProjectChecked(), saveChecked);
    }

    // OK writes both keys, even unchanged; Cancel writes nothing.
    void okStoresCancelDoesNot()
    {
        {
            SaveChangesDialog dialog;
            WhenShown([](SaveChangesDialog* d) { Press(d, "cancel_pushButton"); });
            QCOMPARE(dialog.exec(), 1);
            QCOMPARE(shownCount, 1);
            AppPersistentSettings settings;
            QVERIFY(!settings.contains("OnClose/Confirm"));
            QVERIFY(!settings.contains("OnClose/SaveProject"));
        }
        {
            SaveChangesDialog dialog;
            WhenShown([](SaveChangesDialog* d) { Press(d, "ok_pushButton"); });
            QCOMPARE(dialog.exec(), 0);
            AppPersistentSettings settings;
            QCOMPARE(settings.value("OnClose/Confirm"), QVariant(true));
            QCOMPARE(settings.value("OnClose/SaveProject"), QVariant(false));
        }
        {
            SaveChangesDialog dialog;
            WhenShown([](SaveChangesDialog* d) {
                Box(d, "saveProjectFile_checkBox")->setChecked(true);
                Box(d, "dontAskAgain_checkBox")->setChecked(true);
                Press(d, "ok_pushButton");
            });
            QCOMPARE(dialog.exec(), 0);
            QVERIFY(dialog.SaveProjectChecked());
            AppPersistentSettings settings;
            QCOMPARE(settings.value("OnClose/Confirm").toBool(), false);
            QCOMPARE(settings.value("OnClose/SaveProject").toBool(), true);
        }
        QCOMPARE(shownCount, 3);
    }

    // The check before a project is left.
    void confirmLeave_data()
    {
        QTest::addColumn<bool>("pathSet");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QVariant>("confirm");
        QTest::addColumn<QVariant>("storedSave");
        QTest::addColumn<bool>("boxesOn");
        QTest::addColumn<QString>("press");  // empty: the dialog must not show
        QTest::addColumn<bool>("tickSave");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("saved");
        QTest::newRow("no project") << false << true << QVariant() << QVariant() << true << "" << false << true
                                    << false;
        QTest::newRow("unmodified") << true << false << QVariant() << QVariant() << true << "" << false << true
                                    << false;
        QTest::newRow("cancel keeps it open")
            << true << true << QVariant() << QVariant() << true << "cancel_pushButton" << true << false << false;
        QTest::newRow("ok without save")
            << true << true << QVariant() << QVariant() << true << "ok_pushButton" << false << true << false;
        QTest::newRow("ok with save")
            << true << true << QVariant() << QVariant() << true << "ok_pushButton" << true << true << true;
        QTest::newRow("not asked, saves silently")
            << true << true << QVariant(false) << QVariant(true) << true << "" << false << true << true;
        QTest::newRow("not asked, no save")
            << true << true << QVariant(false) << QVariant(false) << true << "" << false << true << false;
        QTest::newRow("not asked, save absent")
            << true << true << QVariant(false) << QVariant() << true << "" << false << true << false;
        QTest::newRow("boxes off, stored save")
            << true << true << QVariant(true) << QVariant(true) << false << "" << false << true << true;
        QTest::newRow("boxes off, no save")
            << true << true << QVariant() << QVariant() << false << "" << false << true << false;
    }
    void confirmLeave()
    {
        QFETCH(bool, pathSet);
        QFETCH(bool, modified);
        QFETCH(QVariant, confirm);
        QFETCH(QVariant, storedSave);
        QFETCH(bool, boxesOn);
        QFETCH(QString, press);
        QFETCH(bool, tickSave);
        QFETCH(bool, left);
        QFETCH(bool, saved);
        {
            AppPersistentSettings settings;
            if (confirm.isValid())
                settings.setValue("OnClose/Confirm", confirm);
            if (storedSave.isValid())
                settings.setValue("OnClose/SaveProject", storedSave);
        }
        ZarMsgBox::setGuiEnabled(boxesOn);
        // Closes a dialog that should not have shown, so that a fault fails
        // the count instead of hanging.
        WhenShown([press, tickSave](SaveChangesDialog* d) {
            Box(d, "saveProjectFile_checkBox")->setChecked(tickSave);
            Press(d, press.isEmpty() ? "cancel_pushButton" : qPrintable(press));
        });
        int saves = 0;
        QCOMPARE(SaveChangesDialog::ConfirmLeave(pathSet, modified, [&] { ++saves; }), left);
        QCOMPARE(shownCount, press.isEmpty() ? 0 : 1);
        QCOMPARE(saves, saved ? 1 : 0);
        QCoreApplication::processEvents();
    }
};

ZAR_TEST(SaveChangesTest)
#include "tst_savechanges.moc"

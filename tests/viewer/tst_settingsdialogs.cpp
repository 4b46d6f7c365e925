#include "ZarTest.h"

#include "ScratchFiles.h"

#include "tests/app/ModalWatcher.h"
#include "tests/insertion/ModalDialogs.h"

#include "viewer/widgets/GuiSettingsDialog.h"
#include "viewer/model/KeyMap.h"
#include "viewer/widgets/SettingsExportImportDialog.h"
#include "viewer/widgets/ShortcutEditDialog.h"
#include "viewer/widgets/ShortcutLineEdit.h"
#include "viewer/widgets/ShortcutsList.h"
#include "viewer/widgets/ShortcutsWidget.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/UserAction.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolTip>

#include <memory>

namespace {

template <typename T>
T* Child(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(QString::fromLatin1(name));
}

// Replaces the field's text as typed, one key at a time.
void Retype(QLineEdit* field, const QString& text)
{
    field->clear();
    QTest::keyClicks(field, text);
}

QStringList Rows(QTreeWidget* tree, int column = 0)
{
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        rows << tree->topLevelItem(i)->text(column);
    return rows;
}

QTreeWidgetItem* RowOf(QTreeWidget* tree, const QString& description)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == description)
            return tree->topLevelItem(i);
    return nullptr;
}

void DoubleClickRow(QTreeWidget* tree, QTreeWidgetItem* item)
{
    tree->scrollToItem(item);
    const QRect rect = tree->visualItemRect(item);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Accepts the next text input box with its preset text, or with text when given.
void AnswerNextInput(const QString& text = QString(), QString* title = nullptr, QString* label = nullptr,
                     QString* preset = nullptr)
{
    WhenShown<QInputDialog>([=](QInputDialog* dialog) {
        if (title)
            *title = dialog->windowTitle();
        if (label)
            *label = dialog->labelText();
        if (preset)
            *preset = dialog->textValue();
        if (!text.isNull())
            dialog->setTextValue(text);
        dialog->accept();
    });
}

}  // namespace

class GuiSettingsDialogTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SyrinthPersistentSettings> settings;

private Q_SLOTS:
    void init() { settings = std::make_unique<SyrinthPersistentSettings>(FreshPath("gui-settings-%1.ini")); }
    void cleanup() { settings.reset(); }

    void theFormAsBuilt()
    {
        GuiSettingsDialog dialog(settings.get(), nullptr, FreshPath("gui-keys-%1.cfg"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        auto* tabs = Child<QTabWidget>(&dialog, "settings_tabWidget");
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Global"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Keyboard"));
        QCOMPARE(tabs->currentIndex(), 0);
        auto* presets = Child<QComboBox>(&dialog, "colorPreset_comboBox");
        QCOMPARE(presets->count(), 3);
        QCOMPARE(presets->itemText(2), QStringLiteral("Printer Friendly (Black & White)"));
        QCOMPARE(Child<QPushButton>(&dialog, "resetSettings_pushButton")->text(), QStringLiteral("Reset Setttings"));
        QVERIFY(Child<QPushButton>(&dialog, "done_pushButton")->isDefault());
        QCOMPARE(Child<QLineEdit>(&dialog, "defaultWaveHeight_lineEdit")->toolTip(),
                 QStringLiteral("Value between 18 and 1024, default value is 18."));
        QCOMPARE(Child<QLineEdit>(&dialog, "waveSpacing_lineEdit")->toolTip(),
                 QStringLiteral("Value between 2 and 128, default value is 4."));
        QVERIFY(dialog.findChild<ShortcutsWidget*>());
        // Opening it writes nothing.
        QVERIFY(settings->allKeys().isEmpty());
    }

    void theHeightFieldKeepsItsValueWhenTheSpacingChanges()
    {
        GuiSettingsDialog dialog(settings.get(), nullptr, FreshPath("gui-keys-%1.cfg"));
        auto* height = Child<QLineEdit>(&dialog, "defaultWaveHeight_lineEdit");
        auto* spacing = Child<QLineEdit>(&dialog, "waveSpacing_lineEdit");
        QCOMPARE(height->text(), QStringLiteral("18"));
        QCOMPARE(spacing->text(), QStringLiteral("4"));
        Retype(spacing, "10");
        QCOMPARE(settings->WaveSpacing(), 10);
        QCOMPARE(settings->DefaultWaveHeight(), 24);
        QCOMPARE(height->text(), QStringLiteral("18"));

        qint32 oldHeight = 0, oldSpacing = 0;
        QVERIFY(dialog.WaveHeightChanged(oldHeight));
        QCOMPARE(oldHeight, 18);
        QVERIFY(dialog.WaveSpacingChanged(oldSpacing));
        QCOMPARE(oldSpacing, 4);
        QColor oldColor;
        QVERIFY(!dialog.WaveColorChanged(oldColor));
        QCOMPARE(oldColor, QColor(Qt::green));
        QVERIFY(dialog.SettingsChanged());
    }

    void numbersOutOfRangeAreRedAndNeverStored_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("spacing");
        // Stored before: height 20, spacing 6 (the height field shows 18).
        QTest::newRow("height 1: too small") << "defaultWaveHeight_lineEdit" << "1" << false << 20 << 6;
        QTest::newRow("height 100: stored with the spacing")
            << "defaultWaveHeight_lineEdit" << "100" << true << 102 << 6;
        QTest::newRow("height 1025: too large") << "defaultWaveHeight_lineEdit" << "1025" << false << 20 << 6;
        QTest::newRow("height empty") << "defaultWaveHeight_lineEdit" << "" << false << 20 << 6;
        QTest::newRow("spacing 1: too small") << "waveSpacing_lineEdit" << "1" << false << 20 << 6;
        QTest::newRow("spacing 128") << "waveSpacing_lineEdit" << "128" << true << 142 << 128;
        QTest::newRow("spacing 129: too large") << "waveSpacing_lineEdit" << "129" << false << 20 << 6;
    }
    void numbersOutOfRangeAreRedAndNeverStored()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, height);
        QFETCH(int, spacing);
        settings->SetDefaultWaveHeight(20);
        settings->SetWaveSpacing(6);
        GuiSettingsDialog dialog(settings.get(), nullptr, FreshPath("gui-keys-%1.cfg"));
        auto* edit = dialog.findChild<QLineEdit*>(field);
        QCOMPARE(Child<QLineEdit>(&dialog, "defaultWaveHeight_lineEdit")->text(), QStringLiteral("18"));
        // Set whole, as a paste would (typing goes through shorter numbers).
        edit->setText(text);
        QCOMPARE(edit->styleSheet(), valid ? QString() : QStringLiteral("color: red;"));
        QCOMPARE(Child<QPushButton>(&dialog, "done_pushButton")->isEnabled(), valid);
        QCOMPARE(settings->DefaultWaveHeight(), height);
        QCOMPARE(settings->WaveSpacing(), spacing);
    }

    void doneStaysDisabledWhileEitherFieldIsWrong()
    {
        GuiSettingsDialog dialog(settings.get(), nullptr, FreshPath("gui-keys-%1.cfg"));
        auto* done = Child<QPushButton>(&dialog, "done_pushButton");
        Child<QLineEdit>(&dialog, "defaultWaveHeight_lineEdit")->setText("1");
        Child<QLineEdit>(&dialog, "waveSpacing_lineEdit")->setText("8");
        QVERIFY(!done->isEnabled());
        Child<QLineEdit>(&dialog, "defaultWaveHeight_lineEdit")->setText("30");
        QVERIFY(done->isEnabled());
    }

    void whatCountsAsAChange_data()
    {
        QTest::addColumn<QList<int>>("presets");  // chosen one after the other
        QTest::addColumn<bool>("changed");
        QTest::newRow("Printer Friendly") << QList<int>{1} << true;
        QTest::newRow("Printer Friendly, then back") << QList<int>{1, 0} << false;
        QTest::newRow("black and white, then printer friendly") << QList<int>{2, 1} << true;
        QTest::newRow("nothing") << QList<int>() << false;
    }
    void whatCountsAsAChange()
    {
        QFETCH(QList<int>, presets);
        QFETCH(bool, changed);
        GuiSettingsDialog dialog(settings.get(), nullptr, FreshPath("gui-keys-%1.cfg"));
        auto* box = Child<QComboBox>(&dialog, "colorPreset_comboBox");
        for (int preset : presets)
            box->setCurrentIndex(preset);
        QCOMPARE(dialog.SettingsChanged(), changed);
        if (!presets.isEmpty())
            QCOMPARE(settings->ColorPreset(), presets.last());
    }

    void theStoredPresetIsShown()
    {
        settings->SetColorPreset(2);
        GuiSettingsDialog dialog(settings.get(), nullptr, FreshPath("gui-keys-%1.cfg"));
        QCOMPARE(Child<QComboBox>(&dialog, "colorPreset_comboBox")->currentIndex(), 2);
        QVERIFY(!dialog.SettingsChanged());
    }

    void aPickedColourIsStoredAndACancelledOneIsNot()
    {
        GuiSettingsDialog dialog(settings.get(), nullptr, FreshPath("gui-keys-%1.cfg"));
        QString title;
        WhenShown<QColorDialog>([&](QColorDialog* colors) {
            title = colors->windowTitle();
            colors->setCurrentColor(QColor(255, 128, 0));
            colors->accept();
        });
        Child<QPushButton>(&dialog, "editDefaultWaveColor_pushButton")->click();
        QCOMPARE(title, QStringLiteral("Select Default Wave Color"));
        QCOMPARE(settings->DefaultWaveColor(), QColor(255, 128, 0));
        QColor oldColor;
        QVERIFY(dialog.WaveColorChanged(oldColor));

        WhenShown<QColorDialog>([&](QColorDialog* colors) {
            title = colors->windowTitle();
            colors->setCurrentColor(QColor(1, 2, 3));
            colors->reject();
        });
        Child<QPushButton>(&dialog, "editBackgroundColor_pushButton")->click();
        QCOMPARE(title, QStringLiteral("Select Background Color"));
        QCOMPARE(settings->CustomBackgroundColor(), QColor(Qt::black));
        QVERIFY(!settings->contains("Custom/BackGround"));
    }

    void resetPostsOneActionAndCloses()
    {
        GuiSettingsDialog dialog(settings.get(), nullptr, FreshPath("gui-keys-%1.cfg"));
        QList<std::shared_ptr<UserAction>> posted;
        connect(&dialog, &GuiSettingsDialog::UserActionEvent,
                [&](UserAction* action) { posted.append(std::shared_ptr<UserAction>(action)); });
        PressWhenShown<GuiSettingsDialog>("resetSettings_pushButton");
        dialog.exec();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first()->getSource(), 0x10000000);
        QCOMPARE(posted.first()->getType(), 9);
        QCOMPARE(posted.first()->getThreadType(), 2);
    }

    void doneStoresTheShortcutSet()
    {
        const QString keys = FreshPath("gui-keys-%1.cfg");
        GuiSettingsDialog dialog(settings.get(), nullptr, keys);
        PressWhenShown<GuiSettingsDialog>("done_pushButton");
        dialog.exec();
        QCOMPARE(settings->ShortcutSetName(), QStringLiteral("Default"));
        QVERIFY(QFile::exists(keys));
    }

    void closingOtherwiseDropsShortcutEdits()
    {
        const QString keys = FreshPath("gui-keys-%1.cfg");
        GuiSettingsDialog dialog(settings.get(), nullptr, keys);
        WhenShown<GuiSettingsDialog>([](GuiSettingsDialog* shown) { shown->reject(); });
        dialog.exec();
        QCOMPARE(settings->ShortcutSetName(), QString());
        QVERIFY(!QFile::exists(keys));
    }
};

class ShortcutsWidgetTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SyrinthPersistentSettings> settings;

    std::unique_ptr<ShortcutsWidget> MakeWidget(const QByteArray& userSets = QByteArray(),
                                                QString* path = nullptr)
    {
        const QString keys = FreshPath("widget-keys-%1.cfg");
        if (!userSets.isNull())
            WriteFile(keys, userSets);
        if (path)
            *path = keys;
        auto widget = std::make_unique<ShortcutsWidget>(settings.get(), nullptr, keys);
        widget->resize(600, 500);
        widget->show();
        return widget;
    }

    // Clones the shown set with the preset name and returns the new name.
    QString Clone(ShortcutsWidget* widget)
    {
        QString preset;
        AnswerNextInput(QString(), nullptr, nullptr, &preset);
        Child<QPushButton>(widget, "cloneSet_pushButton")->click();
        return preset;
    }

private Q_SLOTS:
    void init() { settings = std::make_unique<SyrinthPersistentSettings>(FreshPath("widget-settings-%1.ini")); }
    void cleanup() { settings.reset(); }

    void onFirstShowTheBuiltInSetCannotBeChanged()
    {
        auto widget = MakeWidget();
        QCOMPARE(widget->windowTitle(), QStringLiteral("Keyboard Shortcuts"));
        auto* sets = Child<QComboBox>(widget.get(), "sets_comboBox");
        QCOMPARE(sets->count(), 1);
        QCOMPARE(sets->currentText(), QStringLiteral("Default"));
        QVERIFY(!Child<QPushButton>(widget.get(), "rename_pushButton")->isEnabled());
        QVERIFY(!Child<QPushButton>(widget.get(), "remove_pushButton")->isEnabled());
        QVERIFY(Child<QPushButton>(widget.get(), "cloneSet_pushButton")->isEnabled());
        auto* tree = Child<ShortcutsList>(widget.get(), "treeWidget");
        QCOMPARE(tree->topLevelItemCount(), 54);
        QCOMPARE(tree->headerItem()->text(1), QStringLiteral("Shortcut(s)"));
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Bus create"));
        QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("Ctrl+Alt+B"));
        QCOMPARE(tree->columnWidth(0), tree->width() / 2);
        QVERIFY(!Child<QLineEdit>(widget.get(), "filter_lineEdit")->isEnabled());
    }

    void cloningAClonedSetAppendsCloneAgain()
    {
        auto widget = MakeWidget();
        QString title, label, preset;
        AnswerNextInput(QString(), &title, &label, &preset);
        Child<QPushButton>(widget.get(), "cloneSet_pushButton")->click();
        QCOMPARE(title, QStringLiteral("Clone Shortcut Set"));
        QCOMPARE(label, QStringLiteral("Shortcut set name:"));
        QCOMPARE(preset, QStringLiteral("Default (Clone)"));
        auto* sets = Child<QComboBox>(widget.get(), "sets_comboBox");
        QCOMPARE(sets->currentText(), QStringLiteral("Default (Clone)"));
        QVERIFY(Child<QPushButton>(widget.get(), "rename_pushButton")->isEnabled());
        QVERIFY(Child<QPushButton>(widget.get(), "remove_pushButton")->isEnabled());

        QCOMPARE(Clone(widget.get()), QStringLiteral("Default (Clone) (Clone)"));
        QCOMPARE(sets->count(), 3);
        QCOMPARE(sets->currentIndex(), 2);
        QCOMPARE(sets->currentText(), QStringLiteral("Default (Clone) (Clone)"));
        QVERIFY(!widget->Map().SetAt(2)->IsBuiltIn());
        QCOMPARE(widget->Map().SetAt(2)->Count(), 54);
    }

    void aCancelledNameChangesNothing()
    {
        auto widget = MakeWidget();
        WhenShown<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
        Child<QPushButton>(widget.get(), "cloneSet_pushButton")->click();
        QCOMPARE(widget->Map().Count(), 1);
    }

    void aRenamedSet()
    {
        auto widget = MakeWidget();
        Clone(widget.get());
        QString title, preset;
        AnswerNextInput("Lab", &title, nullptr, &preset);
        Child<QPushButton>(widget.get(), "rename_pushButton")->click();
        QCOMPARE(title, QStringLiteral("Rename Shortcut Set"));
        QCOMPARE(preset, QStringLiteral("Default (Clone)"));
        auto* sets = Child<QComboBox>(widget.get(), "sets_comboBox");
        QCOMPARE(sets->currentText(), QStringLiteral("Lab"));
        QCOMPARE(widget->Map().SetAt(1)->Name(), QStringLiteral("Lab"));
    }

    void theFilterListsMatchingDescriptions()
    {
        auto widget = MakeWidget();
        Clone(widget.get());
        auto* tree = Child<ShortcutsList>(widget.get(), "treeWidget");
        auto* filter = Child<QLineEdit>(widget.get(), "filter_lineEdit");
        // With "All" the filter text has no effect.
        filter->setText("zoom");
        QCOMPARE(tree->topLevelItemCount(), 54);

        Child<QRadioButton>(widget.get(), "showFiltered_radioButton")->click();
        QVERIFY(filter->isEnabled());
        QCOMPARE(Rows(tree), (QStringList{"Zoom in", "Zoom out", "Zoom full", "Zoom last"}));
        filter->setText("ZOOM O");
        QCOMPARE(Rows(tree), QStringList{"Zoom out"});
        filter->setText("zoom");

        // The second row is "Zoom out", not the set's second entry.
        QStringList editing;
        WhenShown<ShortcutEditDialog>([&](ShortcutEditDialog* dialog) {
            auto* list = Child<QListWidget>(dialog, "currentShortcuts_listWidget");
            for (int i = 0; i < list->count(); ++i)
                editing << list->item(i)->text();
            dialog->reject();
        });
        DoubleClickRow(tree, tree->topLevelItem(1));
        QCOMPARE(editing, (QStringList{"O", "Shift+Z", "-"}));

        Child<QRadioButton>(widget.get(), "showAll_radioButton")->click();
        QVERIFY(!filter->isEnabled());
        QCOMPARE(tree->topLevelItemCount(), 54);
    }

    void aSharedKeyMarksBothActions()
    {
        auto widget = MakeWidget();
        Clone(widget.get());
        auto* tree = Child<ShortcutsList>(widget.get(), "treeWidget");
        WhenShown<ShortcutEditDialog>([](ShortcutEditDialog* dialog) {
            auto* field = Child<ShortcutLineEdit>(dialog, "newShortcut_lineEdit");
            QTest::keyPress(field, Qt::Key_Control);
            QTest::keyPress(field, Qt::Key_T, Qt::ControlModifier);
            Press(dialog, "apply_pushButton");
        });
        DoubleClickRow(tree, RowOf(tree, "Zoom in"));

        QTreeWidgetItem* zoomIn = RowOf(tree, "Zoom in");
        QCOMPARE(zoomIn->text(1), QStringLiteral("I, Z, +, Ctrl+T"));
        QVERIFY(!zoomIn->icon(1).isNull());
        QCOMPARE(zoomIn->toolTip(1),
                 QStringLiteral("Action \"Radix Signed (two's complement)\" contains the same shortcut \"Ctrl+T\".\n"));
        QTreeWidgetItem* radix = RowOf(tree, "Radix Signed (two's complement)");
        QVERIFY(!radix->icon(1).isNull());
        QCOMPARE(radix->toolTip(1), QStringLiteral("Action \"Zoom in\" contains the same shortcut \"Ctrl+T\".\n"));
        QTreeWidgetItem* other = RowOf(tree, "Zoom out");
        QVERIFY(other->icon(1).isNull());
        QCOMPARE(other->toolTip(1), QString());
        // Only the clone changed.
        QVERIFY(!widget->Map().SetAt(0)->Matches("SC_ZOOM_IN", Qt::Key_T, Qt::ControlModifier));
        QVERIFY(widget->Map().SetAt(1)->Matches("SC_ZOOM_IN", Qt::Key_T, Qt::ControlModifier));
    }

    void theBuiltInSetIsNotEdited()
    {
        auto widget = MakeWidget();
        ModalWatcher watcher;
        auto* tree = Child<ShortcutsList>(widget.get(), "treeWidget");
        tree->setFocus();
        tree->setCurrentItem(tree->topLevelItem(3));
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen.first().title, QStringLiteral("Default Shortcut Set"));
        QCOMPARE(watcher.seen.first().text,
                 QStringLiteral("The current shortcut set is the default one and can not be changed.\n"
                                "To create a new set, click on the 'Clone' button."));
    }

    void removingTheActiveSetStoresTheNextOnDone()
    {
        settings->SetShortcutSetName("A");
        QString path;
        auto widget = MakeWidget("[A]\n\"SC_ZOOM_IN\",\"Zoom in\",\"I\"\n\n[B]\n\"SC_ZOOM_OUT\",\"Zoom out\",\"O\"\n",
                                 &path);
        auto* sets = Child<QComboBox>(widget.get(), "sets_comboBox");
        QCOMPARE(sets->currentText(), QStringLiteral("A"));
        Child<QPushButton>(widget.get(), "remove_pushButton")->click();
        QCOMPARE(sets->count(), 2);
        QCOMPARE(sets->currentText(), QStringLiteral("B"));
        QCOMPARE(Rows(Child<ShortcutsList>(widget.get(), "treeWidget")), QStringList{"Zoom out"});
        // Nothing is written before Done.
        QVERIFY(KeyMap(path).FindSet("A"));
        QCOMPARE(widget->Save(), 0);
        QCOMPARE(settings->ShortcutSetName(), QStringLiteral("B"));
        const KeyMap saved(path);
        QVERIFY(!saved.FindSet("A"));
        QVERIFY(saved.FindSet("B"));
    }

    // The shortcut file keeps Latin-1 characters only. A name typed with
    // another character does not take it, and says why; a name that holds
    // one all the same (given by the program) is stored as the file gives
    // it back, so the chosen set is the active one after a restart.
    void namesTheFileCannotKeep()
    {
        QString path;
        auto widget = MakeWidget(QByteArray(), &path);
        QString typed, tip;
        WhenShown<QInputDialog>([&](QInputDialog* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>();
            edit->clear();
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QStringLiteral("\u03a9"), Qt::NoModifier);
            tip = QToolTip::text();
            QTest::keyClicks(edit, QStringLiteral("mega"));
            typed = edit->text();
            dialog->accept();
        });
        Child<QPushButton>(widget.get(), "cloneSet_pushButton")->click();
        QCOMPARE(typed, QStringLiteral("mega"));
        QCOMPARE(tip, QStringLiteral("The name holds the character U+03A9 (\u03a9), which is not Latin-1: this file "
                                     "keeps Latin-1 characters only."));
        auto* sets = Child<QComboBox>(widget.get(), "sets_comboBox");
        QCOMPARE(sets->currentText(), QStringLiteral("mega"));

        AnswerNextInput(QStringLiteral("\u03a9mega"));
        Child<QPushButton>(widget.get(), "rename_pushButton")->click();
        QCOMPARE(widget->Save(), 0);
        QCOMPARE(settings->ShortcutSetName(), QStringLiteral("?mega"));
        const KeyMap saved(path);
        QVERIFY(saved.FindSet(settings->ShortcutSetName()));
    }

    // Set names need not be unique: the set picked is the set shown and edited.
    void twoSetsOfOneNameAreTwoSets()
    {
        auto widget = MakeWidget("[Lab]\n\"SC_ZOOM_IN\",\"Zoom in\",\"I\"\n\n"
                                 "[Lab]\n\"SC_ZOOM_OUT\",\"Zoom out\",\"O\"\n");
        auto* sets = Child<QComboBox>(widget.get(), "sets_comboBox");
        sets->setCurrentIndex(2);
        QCOMPARE(Rows(Child<ShortcutsList>(widget.get(), "treeWidget")), QStringList{"Zoom out"});
    }
};

class ShortcutEditDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theFormAsBuilt()
    {
        ShortcutEditDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Shortcuts"));
        QCOMPARE(dialog.size(), QSize(600, 200));
        QVERIFY(Child<QPushButton>(&dialog, "apply_pushButton")->isDefault());
        QCOMPARE(Child<QListWidget>(&dialog, "currentShortcuts_listWidget")->selectionMode(),
                 QAbstractItemView::ExtendedSelection);
        QCOMPARE(Child<QListWidget>(&dialog, "currentShortcuts_listWidget")->focusPolicy(), Qt::NoFocus);
        QVERIFY(!dialog.IsApplied());
    }

    void heldModifiersThenAKey()
    {
        ShortcutEditDialog dialog;
        dialog.show();
        auto* field = Child<ShortcutLineEdit>(&dialog, "newShortcut_lineEdit");
        QSignalSpy announced(field, &ShortcutLineEdit::NewShortcut);
        QTest::keyPress(field, Qt::Key_Control);
        QCOMPARE(field->text(), QStringLiteral("Ctrl+"));
        QTest::keyPress(field, Qt::Key_Alt, Qt::ControlModifier);
        QCOMPARE(field->text(), QStringLiteral("Ctrl+Alt+"));
        QTest::keyPress(field, Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(field->text(), QStringLiteral("Ctrl+Alt+H"));
        QCOMPARE(announced.size(), 1);
        QCOMPARE(dialog.Sequences(), QList<QKeySequence>{QKeySequence("Ctrl+Alt+H")});
        // Again: no second row.
        QTest::keyPress(field, Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(dialog.Sequences().size(), 1);

        // (QTest releases the modifiers it is given as well: give none.)
        QTest::keyRelease(field, Qt::Key_Alt);
        QCOMPARE(field->text(), QStringLiteral("Ctrl+"));
        QTest::keyRelease(field, Qt::Key_Control);
        QCOMPARE(field->text(), QString());
        // Shift and a key: the flags, not the event's modifiers, make the prefix.
        QTest::keyPress(field, Qt::Key_Shift);
        QTest::keyPress(field, Qt::Key_F5, Qt::ShiftModifier);
        QCOMPARE(field->text(), QStringLiteral("Shift+F5"));
        QCOMPARE(dialog.Sequences().size(), 2);
    }

    void keysThatCannotBeBoundAddNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Backspace") << int(Qt::Key_Backspace);
    }
    void keysThatCannotBeBoundAddNothing()
    {
        QFETCH(int, key);
        ShortcutEditDialog dialog;
        dialog.SetSequences({"F1"});
        dialog.show();
        auto* field = Child<ShortcutLineEdit>(&dialog, "newShortcut_lineEdit");
        QSignalSpy announced(field, &ShortcutLineEdit::NewShortcut);
        QTest::keyClick(field, Qt::Key(key));
        QCOMPARE(announced.size(), 0);
        QCOMPARE(dialog.Sequences(), QList<QKeySequence>{QKeySequence("F1")});
    }

    void removeTakesEverySelectedRow()
    {
        ShortcutEditDialog dialog;
        dialog.SetSequences({"I", "Z", "+"});
        auto* list = Child<QListWidget>(&dialog, "currentShortcuts_listWidget");
        list->item(0)->setSelected(true);
        list->item(2)->setSelected(true);
        Press(&dialog, "removepushButton");
        QCOMPARE(dialog.Sequences(), QList<QKeySequence>{QKeySequence(Qt::Key_Z)});
    }

    void applyAndCancel()
    {
        ShortcutEditDialog applied;
        PressWhenShown<ShortcutEditDialog>("apply_pushButton");
        applied.exec();
        QVERIFY(applied.IsApplied());

        ShortcutEditDialog cancelled;
        PressWhenShown<ShortcutEditDialog>("cancel_pushButton");
        cancelled.exec();
        QVERIFY(!cancelled.IsApplied());
    }
};

class SettingsExportImportDialogTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SyrinthPersistentSettings> settings;

private Q_SLOTS:
    void init() { settings = std::make_unique<SyrinthPersistentSettings>(FreshPath("bundle-dialog-%1.ini")); }
    void cleanup() { settings.reset(); }

    void theTwoModes_data()
    {
        QTest::addColumn<bool>("exportMode");
        QTest::addColumn<QString>("title");
        QTest::newRow("export") << true << "Export Settings";
        QTest::newRow("import") << false << "Import Settings";
    }
    void theTwoModes()
    {
        QFETCH(bool, exportMode);
        QFETCH(QString, title);
        SettingsExportImportDialog dialog(settings.get());
        dialog.SetMode(exportMode);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), title);
        QVERIFY(!dialog.windowIcon().isNull());
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(Child<QPushButton>(&dialog, "action_pushButton")->text(), title.section(' ', 0, 0));
        QCOMPARE(Child<QPushButton>(&dialog, "resetSettings_pushButton")->isVisible(), !exportMode);
        QCOMPARE(Child<QTextEdit>(&dialog, "note_textEdit")->isReadOnly(), !exportMode);
    }

    void theCheckBoxesAreTheStoredOptions()
    {
        settings->SetExportImportWaveCfg(false);
        SettingsExportImportDialog dialog(settings.get());
        QVERIFY(Child<QCheckBox>(&dialog, "globalSetting_checkBox")->isChecked());
        QVERIFY(!Child<QCheckBox>(&dialog, "wavesConfiguration_checkBox")->isChecked());
        dialog.show();
        Child<QCheckBox>(&dialog, "globalSetting_checkBox")->click();
        Child<QCheckBox>(&dialog, "wavesConfiguration_checkBox")->click();
        Child<QCheckBox>(&dialog, "shortcuts_checkBox")->click();
        QVERIFY(!settings->ExportImportGlobal());
        QVERIFY(settings->ExportImportWaveCfg());
        QVERIFY(!settings->ExportImportShortcuts());
    }

    void aMissingMemberCannotBeChosen()
    {
        SettingsExportImportDialog dialog(settings.get());
        dialog.SetMode(false);
        dialog.SetWaveCfgAvailable(false);
        bool global = false, waves = true, action = false;
        WhenShown<SettingsExportImportDialog>([&](SettingsExportImportDialog* shown) {
            global = Child<QCheckBox>(shown, "globalSetting_checkBox")->isEnabled();
            waves = Child<QCheckBox>(shown, "wavesConfiguration_checkBox")->isEnabled();
            action = Child<QPushButton>(shown, "action_pushButton")->isEnabled();
            Press(shown, "action_pushButton");
        });
        dialog.exec();
        QVERIFY(global);
        QVERIFY(!waves);
        QVERIFY(action);
        QVERIFY(dialog.IsAccepted());
        QVERIFY(!dialog.IsResetRequested());
    }

    void anUnreadableBundleLeavesCancelAndReset()
    {
        SettingsExportImportDialog dialog(settings.get());
        dialog.SetMode(false);
        dialog.DisableAll();
        QMap<QString, bool> enabled;
        WhenShown<SettingsExportImportDialog>([&](SettingsExportImportDialog* shown) {
            for (const char* name : {"globalSetting_checkBox", "wavesConfiguration_checkBox", "shortcuts_checkBox"})
                enabled[name] = Child<QCheckBox>(shown, name)->isEnabled();
            enabled["note"] = Child<QTextEdit>(shown, "note_textEdit")->isEnabled();
            for (const char* name : {"action_pushButton", "cancel_pushButton", "resetSettings_pushButton"})
                enabled[name] = Child<QPushButton>(shown, name)->isEnabled();
            Press(shown, "resetSettings_pushButton");
        });
        dialog.exec();
        QCOMPARE(enabled, (QMap<QString, bool>{{"globalSetting_checkBox", false},
                                               {"wavesConfiguration_checkBox", false},
                                               {"shortcuts_checkBox", false},
                                               {"note", false},
                                               {"action_pushButton", false},
                                               {"cancel_pushButton", true},
                                               {"resetSettings_pushButton", true}}));
        QVERIFY(dialog.IsResetRequested());
        QVERIFY(!dialog.IsAccepted());
    }

    // The note is written as Latin-1: a character it cannot keep is named
    // below it, and Export waits until it is gone.
    void aNoteTheBundleCannotKeep()
    {
        SettingsExportImportDialog dialog(settings.get());
        dialog.show();
        auto* note = Child<QTextEdit>(&dialog, "note_textEdit");
        auto* warning = Child<QLabel>(&dialog, "noteWarning_label");
        auto* action = Child<QPushButton>(&dialog, "action_pushButton");
        note->setFocus();
        QTest::keyClicks(note, QStringLiteral("caf"));
        QTest::sendKeyEvent(QTest::Click, note, Qt::Key_unknown, QStringLiteral("\u00e9"), Qt::NoModifier);
        QVERIFY(!warning->isVisible());
        QVERIFY(action->isEnabled());
        QTest::sendKeyEvent(QTest::Click, note, Qt::Key_unknown, QStringLiteral("\u03a9"), Qt::NoModifier);
        QVERIFY(warning->isVisible());
        QCOMPARE(warning->text(), QStringLiteral("The note holds the character U+03A9 (\u03a9), which is not Latin-1: "
                                                 "this file keeps Latin-1 characters only."));
        QVERIFY(!action->isEnabled());
        QTest::keyClick(note, Qt::Key_Backspace);
        QVERIFY(!warning->isVisible());
        QVERIFY(action->isEnabled());
        QCOMPARE(dialog.Note(), QStringLiteral("caf\u00e9"));
        // A note read from a bundle is only shown.
        dialog.SetMode(false);
        dialog.SetNote(QStringLiteral("\u03a9"));
        QVERIFY(!warning->isVisible());
    }

    void cancelSetsNeitherFlag()
    {
        SettingsExportImportDialog dialog(settings.get());
        dialog.SetNote("written here");
        PressWhenShown<SettingsExportImportDialog>("cancel_pushButton");
        dialog.exec();
        QVERIFY(!dialog.IsAccepted());
        QVERIFY(!dialog.IsResetRequested());
        QCOMPARE(dialog.Note(), QStringLiteral("written here"));
    }
};

ZAR_TEST(GuiSettingsDialogTest)
ZAR_TEST(ShortcutsWidgetTest)
ZAR_TEST(ShortcutEditDialogTest)
ZAR_TEST(SettingsExportImportDialogTest)
#include "tst_settingsdialogs.moc"

#include "ZarTest.h"

#include "RecordingContext.h"

#include "scripting/PopupCompleter.h"
#include "scripting/QConsole.h"
#include "scripting/TclConsoleWidget.h"
#include "scripting/TclInterp.h"
#include "scripting/chMain.h"

#include "common/ZarMsgBox.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include <functional>

namespace {

QString WriteScript(const QString& name, const QByteArray& content)
{
    const QString folder = ZarTest::ScratchDir() + QStringLiteral("/tcl");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

// Answers the completion popup when it opens: the handler gets the popup
// (already shown) and must close it.
class PopupAnswer : public QObject
{
public:
    explicit PopupAnswer(std::function<void(PopupCompleter*)> handler) : handler(std::move(handler))
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [this] {
            auto* popup = qobject_cast<PopupCompleter*>(QApplication::activePopupWidget());
            if (!popup || popup == handled || !popup->isVisible())
                return;
            handled = popup;
            ++shown;
            QStringList items;
            for (int row = 0; row < popup->List()->count(); ++row)
                items << popup->List()->item(row)->text();
            lists << items;
            this->handler(popup);
        });
        timer.start();
    }

    int shown = 0;
    QList<QStringList> lists;

private:
    std::function<void(PopupCompleter*)> handler;
    QTimer timer;
    QPointer<PopupCompleter> handled;
};

QString PromptLine(QtclConsole* console)
{
    return console->document()->lastBlock().text();
}

void Type(QtclConsole* console, const QString& text, Qt::Key key)
{
    QTest::keyClicks(console, text);
    QTest::keyClick(console, key);
}

}  // namespace

class TclConsoleTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsWithWelcomeAndPrompt()
    {
        TclConsoleWidget page;
        const QString text = page.Console()->toPlainText();
        QVERIFY(text.startsWith(QStringLiteral("Welcome to ")));
        QVERIFY(text.contains(QStringLiteral(" Tcl console v2.5.2")));
        QVERIFY(text.endsWith(QStringLiteral("tcl> ")));
        QVERIFY(page.Console()->History().isEmpty());
    }

    // The prompt stands on a line of its own, so the very first command
    // typed is read from after it and recorded as typed.
    void firstTypedCommandRuns()
    {
        TclConsoleWidget page;
        QtclConsole* console = page.Console();
        QCOMPARE(console->textCursor().block().text(), QStringLiteral("tcl> "));
        QTest::keyClicks(console, QStringLiteral("set x 5"));
        QTest::keyClick(console, Qt::Key_Return);
        QCOMPARE(console->History(), QStringList{QStringLiteral("set x 5")});
        QVERIFY2(console->toPlainText().endsWith(QStringLiteral("\ntcl> set x 5\n5\ntcl> ")),
                 qPrintable(console->toPlainText()));
        QTest::keyClicks(console, QStringLiteral("puts hi"));
        QTest::keyClick(console, Qt::Key_Enter);
        QCOMPARE(console->History(), (QStringList{QStringLiteral("set x 5"), QStringLiteral("puts hi")}));
    }

    // The context menu offers the console's own entries; earlier output and
    // the prompt cannot be cut or deleted through it or the keys, so the
    // console goes on taking commands.
    void promptAndOutputStayReadOnly()
    {
        TclConsoleWidget page;
        QtclConsole* console = page.Console();
        console->resize(400, 300);
        console->show();
        Type(console, QStringLiteral("set y 7"), Qt::Key_Return);
        const QString before = console->toPlainText();

        std::unique_ptr<QMenu> menu(console->CreateContextMenu());
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("|") : action->text() + QLatin1Char(' ') +
                                                                        action->shortcut().toString());
        QCOMPARE(texts, (QStringList{"Cut Ctrl+X", "Copy Ctrl+Ins", "Paste Ctrl+V", "|", "Select All Ctrl+A", "|",
                                     "Clear console "}));

        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        console->selectAll();
        QTest::keyClick(console, Qt::Key_Delete);
        console->selectAll();
        QTest::keyClick(console, Qt::Key_Backspace);
        console->selectAll();
        QTest::keyClick(console, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), before);
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        console->selectAll();
        QTest::keyClick(console, Qt::Key_V, Qt::ControlModifier);
        console->selectAll();
        console->cut();
        console->selectAll();
        console->del();
        console->moveCursor(QTextCursor::End);
        QTest::keyClick(console, Qt::Key_Backspace, Qt::ControlModifier);
        QTest::keyClick(console, Qt::Key_Left);
        QTest::keyClick(console, Qt::Key_Backspace);
        QCOMPARE(console->toPlainText(), before);

        // Pasting and typing go after the prompt.
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        console->moveCursor(QTextCursor::Start);
        console->paste();
        QCOMPARE(console->toPlainText(), before);
        console->moveCursor(QTextCursor::End);
        console->paste();
        QCOMPARE(PromptLine(console), QStringLiteral("tcl> pasted"));
        QTest::keyClick(console, Qt::Key_Escape);
        QCOMPARE(PromptLine(console), QStringLiteral("tcl> "));
        console->moveCursor(QTextCursor::Start);
        Type(console, QStringLiteral("set y"), Qt::Key_Return);
        QVERIFY2(console->toPlainText().endsWith(QStringLiteral("tcl> set y\n7\ntcl> ")),
                 qPrintable(console->toPlainText()));

        // Clear console leaves a prompt that takes commands.
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String("Clear console"))
                action->trigger();
        QCOMPARE(console->toPlainText(), QStringLiteral("tcl> "));
        Type(console, QStringLiteral("puts hi"), Qt::Key_Return);
        QCOMPARE(console->History().last(), QStringLiteral("puts hi"));
    }

    // Tab completes a command name, or a path, in place when there is one
    // candidate and through the popup when there are several.
    void tabCompletesCommandsAndPaths()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("alpha")));
        QFile(folder.filePath(QStringLiteral("beta.txt"))).open(QIODevice::WriteOnly);
        QFile(folder.filePath(QStringLiteral("bravo.txt"))).open(QIODevice::WriteOnly);
        TclConsoleWidget page;
        QtclConsole* console = page.Console();
        console->resize(400, 300);
        console->show();

        Type(console, QStringLiteral("get_propert"), Qt::Key_Tab);
        QCOMPARE(PromptLine(console), QStringLiteral("tcl> get_property"));
        QTest::keyClick(console, Qt::Key_Escape);

        // Typed text never runs while completing (no command has that
        // name; the root folder's entries are offered as paths instead).
        {
            PopupAnswer answer([](PopupCompleter* popup) { QTest::keyClick(popup->List(), Qt::Key_Escape); });
            Type(console, QStringLiteral("x [set ::ran 1]"), Qt::Key_Tab);
        }
        QString result;
        QVERIFY(!console->ExecuteCommand(QStringLiteral("set ::ran"), false, true, &result));
        QTest::keyClick(console, Qt::Key_Escape);

        Type(console, QStringLiteral("cd ") + folder.path() + QStringLiteral("/al"), Qt::Key_Tab);
        QCOMPARE(PromptLine(console), QStringLiteral("tcl> cd ") + folder.path() + QStringLiteral("/alpha/"));
        QTest::keyClick(console, Qt::Key_Escape);

        {
            // Several files: the popup lists folders first; Down and Return
            // take the second.
            PopupAnswer answer([](PopupCompleter* popup) {
                QTest::keyClick(popup->List(), Qt::Key_Down);
                QTest::keyClick(popup->List(), Qt::Key_Return);
            });
            Type(console, QStringLiteral("source ") + folder.path() + QLatin1Char('/'), Qt::Key_Tab);
            QCOMPARE(answer.lists, (QList<QStringList>{{"alpha/", "beta.txt", "bravo.txt"}}));
            QCOMPARE(PromptLine(console), QStringLiteral("tcl> source ") + folder.path() + QStringLiteral("/beta.txt"));
            QTest::keyClick(console, Qt::Key_Escape);
        }
        {
            // A letter typed into the popup narrows the list: "br" leaves
            // one file, taken at once.
            PopupAnswer answer([](PopupCompleter* popup) { QTest::keyClick(popup->List(), Qt::Key_R); });
            Type(console, QStringLiteral("source ") + folder.path() + QStringLiteral("/b"), Qt::Key_Tab);
            QCOMPARE(answer.shown, 1);
            QCOMPARE(PromptLine(console), QStringLiteral("tcl> source ") + folder.path() + QStringLiteral("/bravo.txt"));
            QTest::keyClick(console, Qt::Key_Escape);
        }
        {
            // A command taken from the list is followed by a blank.
            PopupAnswer answer([](PopupCompleter* popup) { QTest::keyClick(popup->List(), Qt::Key_Tab); });
            Type(console, QStringLiteral("puts [ex"), Qt::Key_Tab);
            QCOMPARE(answer.shown, 1);
            QCOMPARE(answer.lists.first(), (QStringList{"exec", "execute", "exit", "export_wave", "expr"}));
            QCOMPARE(PromptLine(console), QStringLiteral("tcl> puts [") + answer.lists.first().first() + QLatin1Char(' '));
            QTest::keyClick(console, Qt::Key_Escape);
        }

        // No candidate at all: a tab character.
        Type(console, QStringLiteral("cd ") + folder.path() + QStringLiteral("/zz"), Qt::Key_Tab);
        QCOMPARE(PromptLine(console), QStringLiteral("tcl> cd ") + folder.path() + QStringLiteral("/zz\t"));
    }

    void sourcesAPathAsOneLiteralWord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("brackets and dollar") << QStringLiteral("a [exit] $env(HOME).tcl");
        QTest::newRow("unbalanced braces and quotes") << QStringLiteral("b }{ \"q\" ;x.tcl");
        QTest::newRow("backslash") << QStringLiteral("c\\[d\\].tcl");
        QTest::newRow("line break") << QStringLiteral("d\nputs hi.tcl");
    }

    void sourcesAPathAsOneLiteralWord()
    {
        QFETCH(QString, name);
        const QString path = WriteScript(name, "set ::sourced 1\nputs \"sourced ok\"\n");
        QVERIFY(!path.isEmpty());
        TclConsoleWidget page;
        QVERIFY(page.SourceFile(path, true, true));
        const QString text = page.Console()->toPlainText();
        QVERIFY(text.contains(QStringLiteral("tcl> source ")));
        QVERIFY(text.contains(QStringLiteral("sourced ok")));
        QVERIFY(text.endsWith(QStringLiteral("tcl> ")));
        QString result;
        QVERIFY(page.Console()->ExecuteCommand(QStringLiteral("set ::sourced"), false, false, &result));
        QCOMPARE(result, QStringLiteral("1"));
    }

    void missingFileShowsTheError()
    {
        TclConsoleWidget page;
        QVERIFY(!page.SourceFile(ZarTest::ScratchDir() + QStringLiteral("/none [x].tcl"), true, true));
        QVERIFY(page.Console()->toPlainText().contains(QStringLiteral("couldn't read file")));
    }

    void scriptCommandsReachTheRootOnTheGuiThread()
    {
        chMain root(nullptr, nullptr);
        TclConsoleWidget page;
        page.SetCommandHandler(&root);
        ZarMsgBox::setGuiEnabled(true);

        QString result;
        QVERIFY(page.Console()->ExecuteCommand(QStringLiteral("get_property show_dialogs"), false, false, &result));
        QCOMPARE(result, QStringLiteral("true"));
        QVERIFY(page.Console()->ExecuteCommand(QStringLiteral("set_property show_dialogs off"), false, false, &result));
        QCOMPARE(result, QStringLiteral("false"));
        QVERIFY(!ZarMsgBox::guiEnabled());
        ZarMsgBox::setGuiEnabled(true);

        QVERIFY(!page.Console()->ExecuteCommand(QStringLiteral("execute no.such.context"), false, false, &result));
        QCOMPARE(result, QStringLiteral("Unknown context \"no.such.context\""));
        QVERIFY(!page.Console()->ExecuteCommand(QStringLiteral("get_property a b"), false, false, &result));
        QCOMPARE(result, QStringLiteral("Usage: get_property property_name\n"));

        // The history command lists what the console recorded.
        QVERIFY(page.Console()->ExecuteCommand(QStringLiteral("history"), false, false, &result));
        QVERIFY(result.startsWith(QStringLiteral("1\tget_property show_dialogs\n")));
    }
    // A braced word with a blank reaches execute quoted (one argument) and
    // set_property unquoted; two commands in one script are two hand-offs,
    // in order.
    void wordsReachTheTree()
    {
        RecordedConsole shell;
        RecordingContext& recorder = shell.recorder;
        TclConsoleWidget& page = shell.page;
        QString result;
        QVERIFY(page.Console()->ExecuteCommand(QStringLiteral("execute x.run {a b} c; set_property x.p {a b} c; "
                                                              "set_property x.q 1; execute x.only"),
                                               false, true, &result));
        QCOMPARE(result, QStringLiteral("x.only"));
        QCOMPARE(recorder.calls.size(), 4);
        QCOMPARE(recorder.calls.at(0).args, QStringLiteral("\"a b\" c"));
        QCOMPARE(recorder.calls.at(1).args, QStringLiteral("a b c"));
        QCOMPARE(recorder.calls.at(2).path, QStringLiteral("x.q"));
        QCOMPARE(recorder.calls.at(3).args, QString());
    }

    void historyReference_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QString>("result");
        QTest::newRow("!2 runs the second entry") << "!2" << "set b 2" << "2";
        QTest::newRow("blanks after the number") << "! 1 " << "set a 1" << "1";
        QTest::newRow("!0 runs as typed") << "!0" << "!0" << "invalid command name \"!0\"";
        QTest::newRow("!x runs as typed") << "!x" << "!x" << "invalid command name \"!x\"";
        QTest::newRow("beyond the history runs as typed") << "!3" << "!3" << "invalid command name \"!3\"";
    }

    // !N runs history entry N and records its text, not the reference.
    void historyReference()
    {
        QFETCH(QString, typed);
        QFETCH(QString, recorded);
        QFETCH(QString, result);
        TclConsoleWidget page;
        QtclConsole* console = page.Console();
        Type(console, QStringLiteral("set a 1"), Qt::Key_Return);
        Type(console, QStringLiteral("set b 2"), Qt::Key_Return);
        Type(console, typed, Qt::Key_Return);
        QCOMPARE(console->History().size(), 3);
        QCOMPARE(console->History().last(), recorded);
        QVERIFY2(console->toPlainText().endsWith(result + QStringLiteral("\ntcl> ")),
                 qPrintable(console->toPlainText()));
    }

    void pathSeparators_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("drive letter path gets slashes") << "set p C:\\x\\y" << "C:/x/y";
        QTest::newRow("without a drive the backslashes stay") << "string length {a\\b}" << "3";
    }

    void pathSeparators()
    {
        QFETCH(QString, typed);
        QFETCH(QString, result);
        TclConsoleWidget page;
        Type(page.Console(), typed, Qt::Key_Return);
        QVERIFY2(page.Console()->toPlainText().endsWith(QLatin1Char('\n') + result + QStringLiteral("\ntcl> ")),
                 qPrintable(page.Console()->toPlainText()));
    }

    // Keys typed while a command runs reach the console (output lets them
    // through): a second command is refused in the error colour, runs
    // nowhere and is recorded nowhere; Tab does not complete meanwhile.
    void secondCommandWhileOneRuns()
    {
        RecordedConsole shell;
        RecordingContext& recorder = shell.recorder;
        TclConsoleWidget& page = shell.page;
        QtclConsole* console = page.Console();
        QString refused;
        QColor refusedColour;
        QString afterTab;
        recorder.onCommand = [&] {
            QTest::keyClicks(console, QStringLiteral("set ::second 1"));
            QTest::keyClick(console, Qt::Key_Return);
            const QTextBlock block = console->document()->lastBlock().previous();
            refused = block.text();
            refusedColour = block.begin().fragment().charFormat().foreground().color();
            QTest::keyClicks(console, QStringLiteral("se"));
            QTest::keyClick(console, Qt::Key_Tab);
            afterTab = console->document()->lastBlock().text();
        };
        QString result;
        QVERIFY(console->ExecuteCommand(QStringLiteral("execute x.y"), false, true, &result));
        QCOMPARE(refused, QStringLiteral("Command cannot be executed!"));
        QCOMPARE(refusedColour, QConsole::ErrorColor());
        QCOMPARE(afterTab, QStringLiteral("tcl> se"));
        QCOMPARE(console->History(), QStringList{QStringLiteral("execute x.y")});
        QVERIFY(console->ExecuteCommand(QStringLiteral("info exists ::second"), false, true, &result));
        QCOMPARE(result, QStringLiteral("0"));
    }

    void output_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty puts shows nothing") << "puts {}" << "";
        QTest::newRow("one word") << "puts abc" << "\nabc";
        QTest::newRow("two pieces without line ends are two lines")
            << "puts -nonewline a; puts -nonewline b" << "\na\nb";
        QTest::newRow("standard error looks alike") << "puts stderr oops" << "\noops";
    }

    // What a script writes shows as it is written, one paragraph per piece.
    void output()
    {
        QFETCH(QString, script);
        QFETCH(QString, shown);
        TclConsoleWidget page;
        QtclConsole* console = page.Console();
        const QString before = console->toPlainText();
        QString result;
        QVERIFY(console->ExecuteCommand(script, false, true, &result));
        QCOMPARE(result, QString());
        QCOMPARE(console->toPlainText(), before + shown + QStringLiteral("\ntcl> "));
    }

    // dir lists the current folder, "." and ".." included.
    void dirOfAnEmptyFolder()
    {
        QTemporaryDir folder;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        auto restore = qScopeGuard([previous] { QDir::setCurrent(previous); });
        TclConsoleWidget page;
        QString result;
        QVERIFY(page.Console()->ExecuteCommand(QStringLiteral("dir"), false, true, &result));
        const QStringList lines = result.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.at(0), QStringLiteral("Directory of : ") + QDir(folder.path()).absolutePath());
        QCOMPARE(lines.at(1), QString());
        // Date and time in 16 columns, the kind in 5, the size in 10.
        static const QRegularExpression dot(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d <DIR> [ \\d]{10} \\.$"));
        static const QRegularExpression dotDot(
            QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d <DIR> [ \\d]{10} \\.\\.$"));
        QVERIFY2(dot.match(lines.at(2)).hasMatch(), qPrintable(lines.at(2)));
        QVERIFY2(dotDot.match(lines.at(3)).hasMatch(), qPrintable(lines.at(3)));
        QCOMPARE(lines.at(4), QStringLiteral("total 2"));
        QCOMPARE(lines.at(5), QString());
    }

    // Enter on an empty prompt runs nothing; a command whose braces stay
    // open waits for its end; Up and Down walk the history.
    void enterAndRecall()
    {
        TclConsoleWidget page;
        QtclConsole* console = page.Console();
        QTest::keyClick(console, Qt::Key_Up);
        QCOMPARE(PromptLine(console), QStringLiteral("tcl> "));
        QTest::keyClick(console, Qt::Key_Return);
        QVERIFY(console->History().isEmpty());
        QVERIFY(console->toPlainText().endsWith(QStringLiteral("tcl> \ntcl> ")));

        Type(console, QStringLiteral("set a {"), Qt::Key_Return);
        QVERIFY(console->History().isEmpty());
        QTest::keyClick(console, Qt::Key_Return, Qt::ShiftModifier);
        Type(console, QStringLiteral("}"), Qt::Key_Return);
        QCOMPARE(console->History().size(), 1);

        Type(console, QStringLiteral("set b 2"), Qt::Key_Return);
        Type(console, QStringLiteral("set c 3"), Qt::Key_Return);
        QTest::keyClick(console, Qt::Key_Up);
        QCOMPARE(PromptLine(console), QStringLiteral("tcl> set c 3"));
        QTest::keyClick(console, Qt::Key_Up);
        QCOMPARE(PromptLine(console), QStringLiteral("tcl> set b 2"));
        QTest::keyClick(console, Qt::Key_Down);
        QCOMPARE(PromptLine(console), QStringLiteral("tcl> set c 3"));
        QTest::keyClick(console, Qt::Key_Down);
        QCOMPARE(PromptLine(console), QStringLiteral("tcl> set c 3"));
    }
};

ZAR_TEST(TclConsoleTest)
#include "tst_tclconsole.moc"

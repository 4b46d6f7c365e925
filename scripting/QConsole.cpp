#include "QConsole.h"

#include "PopupCompleter.h"
#include "TclInterp.h"

#include "common/ZarTclWord.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>

QConsole::QConsole(QWidget* parent, const QString& welcomeText) : QTextEdit(parent)
{
    setUndoRedoEnabled(false);
    clear();
    append(welcomeText);
    setLineWrapMode(QTextEdit::NoWrap);
    setTabStopDistance(4 * fontMetrics().horizontalAdvance(QLatin1Char('a')));
}

QConsole::~QConsole() = default;

void QConsole::SetPrompt(const QString& text, bool show)
{
    prompt = text;
    promptLength = text.size();
    if (show)
        displayPrompt();
}

QString QConsole::ApplyPathSeparatorRule(const QString& command)
{
    if (!command.contains(QLatin1String(":\\")))
        return command;
    QString copy = command;
    copy.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return copy;
}

bool QConsole::ExecuteCommand(const QString& command, bool echo, bool showPrompt, QString* result)
{
    return RunTyped(command, true, echo, showPrompt, result);
}

bool QConsole::SourceFile(const QString& path, bool echo, bool showPrompt)
{
    // A drive-letter path written with backslashes is taken with slashes, as
    // a typed command would be; the path then becomes one literal Tcl word,
    // so nothing in it ("[", "$", braces, quotes) is substituted.
    static const QRegularExpression driveLetter(QStringLiteral("^[A-Za-z]:\\\\"));
    QString file = path;
    if (driveLetter.match(file).hasMatch())
        file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString command = QStringLiteral("source ") + ZarTclWord(file);
    return RunTyped(command, false, echo, showPrompt, nullptr);
}

bool QConsole::RunScript(const QString& script, bool showPrompt)
{
    return RunTyped(script, false, false, showPrompt, nullptr);
}

bool QConsole::RunTyped(const QString& command, bool applySeparatorRule, bool echo, bool showPrompt, QString* result)
{
    const QString text = applySeparatorRule ? ApplyPathSeparatorRule(command) : command;
    if (echo) {
        if (!CurrentCommand().isEmpty()) {
            append(QString());
            displayPrompt();
        }
        QTextCursor cursor = textCursor();
        cursor.movePosition(QTextCursor::End);
        setTextCursor(cursor);
        insertPlainText(text);
    }
    int code = 0;
    const QString answer = RunCommand(text, code);
    if (result)
        *result = answer;
    ShowResult(answer, code, showPrompt);
    return code == 0;
}

void QConsole::ShowResult(const QString& result, int code, bool showPrompt)
{
    setTextColor(code != 0 ? ErrorColor() : OutputColor());
    if (!result.isEmpty()) {
        QString text = result;
        if (!text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        // Shown as plain text: a script's output is never markup.
        QTextCursor cursor = textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        QTextCharFormat format;
        format.setForeground(code != 0 ? ErrorColor() : OutputColor());
        cursor.insertText(text.left(text.size() - 1), format);
        setTextCursor(cursor);
    }
    moveCursor(QTextCursor::End);
    if (showPrompt) {
        append(QString());
        displayPrompt();
    }
}

void QConsole::ClearConsole()
{
    clear();
}

void QConsole::ClearConsoleAddPrompt()
{
    clear();
    displayPrompt();
}

void QConsole::ClearHistory()
{
    history.clear();
    historyIndex = 0;
}

void QConsole::AppendText(QString text)
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    QTextCharFormat format;
    format.setForeground(OutputColor());
    cursor.insertText(text.endsWith(QLatin1Char('\n')) ? text.left(text.size() - 1) : text, format);
    setTextCursor(cursor);
    // Output of a running script is seen while it runs.
    QCoreApplication::processEvents();
}

void QConsole::cut()
{
    if (SelectionInEditZone())
        QTextEdit::cut();
    else
        copy();
}

void QConsole::del()
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection() && SelectionInEditZone())
        cursor.removeSelectedText();
}

QMenu* QConsole::CreateContextMenu()
{
    auto* menu = new QMenu(this);
    const bool selection = textCursor().hasSelection();
    // The shortcut texts say which keys do the same; the keys themselves are
    // the console's (the actions live only while the menu is open).
    auto add = [menu](const QString& text, const QString& keys) {
        QAction* action = menu->addAction(text);
        action->setShortcut(QKeySequence(keys));
        action->setShortcutContext(Qt::WidgetShortcut);
        return action;
    };
    QAction* cutAction = add(tr("Cut"), tr("Ctrl+X"));
    cutAction->setEnabled(selection);
    connect(cutAction, &QAction::triggered, this, &QConsole::cut);
    QAction* copyAction = add(tr("Copy"), tr("Ctrl+Ins"));
    copyAction->setEnabled(selection);
    connect(copyAction, &QAction::triggered, this, &QTextEdit::copy);
    QAction* pasteAction = add(tr("Paste"), tr("Ctrl+V"));
    pasteAction->setEnabled(SelectionInEditZone() && canPaste());
    connect(pasteAction, &QAction::triggered, this, &QTextEdit::paste);
    menu->addSeparator();
    QAction* selectAllAction = add(tr("Select All"), tr("Ctrl+A"));
    connect(selectAllAction, &QAction::triggered, this, &QTextEdit::selectAll);
    menu->addSeparator();
    QAction* clearAction = menu->addAction(tr("Clear console"));
    connect(clearAction, &QAction::triggered, this, &QConsole::ClearConsoleAddPrompt);
    return menu;
}

void QConsole::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu();
    menu->exec(event->globalPos());
    delete menu;
}

void QConsole::MessageChannel(QString msg)
{
    QString text = msg;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    QTextCharFormat format;
    format.setForeground(OutputColor());
    cursor.insertText(text.left(qMax(0, text.size() - 1)), format);
    setTextCursor(cursor);
    append(QString());
    displayPrompt();
}

void QConsole::displayPrompt()
{
    setUndoRedoEnabled(false);
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    // The prompt opens a line of its own: commands are read from after it,
    // so text before it on its line (a welcome text ending in a line
    // separator, output without a final line break) would be taken for
    // part of the command.
    if (!cursor.block().text().isEmpty())
        cursor.insertBlock();
    QTextCharFormat format;
    format.setFontFamily(QStringLiteral("Courier"));
    format.setForeground(PromptColor());
    cursor.insertText(prompt, format);
    cursor.movePosition(QTextCursor::EndOfLine);
    setTextCursor(cursor);
    setCurrentCharFormat(format);
    promptParagraph = cursor.blockNumber();
    setUndoRedoEnabled(true);
    // The view follows the cursor only as far as it must: after a line
    // wider than the console it would stay scrolled sideways, the prompt
    // and the start of every line hidden. A new prompt starts its line.
    horizontalScrollBar()->setValue(0);
}

bool QConsole::CommandIsComplete(const QString&)
{
    return true;
}

QString QConsole::RunCommand(const QString& command, int&)
{
    QString recorded = command;
    recorded.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    history.append(recorded);
    historyIndex = history.size();
    Q_EMIT commandExecuted(recorded);
    return QString();
}

bool QConsole::InEditZone(const QTextCursor& cursor) const
{
    const int block = cursor.blockNumber();
    if (block > promptParagraph)
        return true;
    return block == promptParagraph && cursor.positionInBlock() >= promptLength;
}

bool QConsole::InEditZone(int position) const
{
    QTextCursor cursor(document());
    cursor.setPosition(qBound(0, position, qMax(0, document()->characterCount() - 1)));
    return InEditZone(cursor);
}

bool QConsole::SelectionInEditZone() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return InEditZone(cursor);
    QTextCursor start(document());
    start.setPosition(cursor.selectionStart());
    QTextCursor end(document());
    end.setPosition(cursor.selectionEnd());
    return InEditZone(start) && InEditZone(end);
}

QString QConsole::CurrentCommand() const
{
    QTextCursor cursor = textCursor();
    const QString line = cursor.block().text();
    if (cursor.blockNumber() == promptParagraph)
        return line.mid(promptLength);
    return line;
}

void QConsole::ReplaceCurrentCommand(const QString& text)
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::StartOfBlock);
    if (cursor.blockNumber() == promptParagraph)
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, promptLength);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    setTextCursor(cursor);
}

void QConsole::HandleEnter()
{
    // The command lines from the prompt line down to the cursor's line.
    QStringList pieces;
    QTextBlock block = textCursor().block();
    for (; block.isValid(); block = block.previous()) {
        const QString line = block.text();
        if (block.blockNumber() == promptParagraph || line.startsWith(prompt)) {
            const QString rest = line.mid(promptLength);
            if (!rest.isEmpty())
                pieces.prepend(rest);
            break;
        }
        if (!line.isEmpty())
            pieces.prepend(line);
    }
    if (pieces.isEmpty())
        pieces.append(QString());

    QString accumulated;
    for (const QString& piece : pieces) {
        accumulated = accumulated.isEmpty() ? piece : accumulated + QLatin1Char(' ') + piece;
        if (!CommandIsComplete(accumulated))
            continue;
        const QString text = ApplyPathSeparatorRule(accumulated);
        int code = 0;
        const QString answer = RunCommand(text, code);
        ShowResult(answer, code, true);
        accumulated.clear();
    }
}

void QConsole::RecallHistory(bool back)
{
    if (history.isEmpty())
        return;
    const QString current = CurrentCommand();
    if (back) {
        do {
            if (historyIndex > 0)
                --historyIndex;
        } while (historyIndex > 0 && history.value(historyIndex) == current);
    } else {
        do {
            ++historyIndex;
            if (historyIndex >= history.size()) {
                historyIndex = history.size() - 1;
                break;
            }
        } while (history.value(historyIndex) == current);
    }
    ReplaceCurrentCommand(history.value(historyIndex));
}

bool QConsole::DeletesText(QKeyEvent* event)
{
    return event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete || event->matches(QKeySequence::Cut) ||
           event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfWord) ||
           event->matches(QKeySequence::DeleteEndOfLine) || event->matches(QKeySequence::DeleteCompleteLine);
}

bool QConsole::DeletionInEditZone(QKeyEvent* event) const
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return SelectionInEditZone();
    if (event->matches(QKeySequence::DeleteStartOfWord)) {
        cursor.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    } else if (event->matches(QKeySequence::DeleteCompleteLine)) {
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    } else if (event->key() == Qt::Key_Backspace) {
        cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    } else if (event->key() == Qt::Key_Delete) {
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    } else {
        return false;  // Cut without a selection
    }
    return InEditZone(cursor.selectionStart()) && InEditZone(cursor.selectionEnd());
}

void QConsole::keyPressEvent(QKeyEvent* event)
{
    QTextCursor cursor = textCursor();
    const Qt::KeyboardModifiers modifiers = event->modifiers();

    // The prompt and what stands before it are read-only: a key that would
    // delete any of it does nothing (Cut copies).
    if (DeletesText(event) && !DeletionInEditZone(event)) {
        if (event->matches(QKeySequence::Cut))
            copy();
        return;
    }
    if (cursor.hasSelection() && modifiers == Qt::ControlModifier) {
        if (event->matches(QKeySequence::Cut)) {
            cut();
            return;
        }
        if (event->matches(QKeySequence::Copy)) {
            copy();
            return;
        }
    }
    if ((modifiers & Qt::ControlModifier) && event->key() == Qt::Key_C) {
        copy();
        return;
    }

    const bool shift = modifiers & Qt::ShiftModifier;
    const QTextCursor::MoveMode mode = shift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    switch (event->key()) {
    case Qt::Key_Home:
        cursor.movePosition(QTextCursor::StartOfBlock, mode);
        if (cursor.blockNumber() == promptParagraph)
            cursor.movePosition(QTextCursor::Right, mode, promptLength);
        setTextCursor(cursor);
        return;
    case Qt::Key_Left:
        if (cursor.block().text().startsWith(prompt) && cursor.positionInBlock() == promptLength &&
            !cursor.hasSelection())
            return;
        QTextEdit::keyPressEvent(event);
        return;
    case Qt::Key_Right: {
        const QTextBlock next = cursor.block().next();
        if (cursor.atBlockEnd() && next.isValid() && next.text().startsWith(prompt))
            return;
        QTextEdit::keyPressEvent(event);
        return;
    }
    default:
        break;
    }

    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier) {
        // Text typed with a modifier (the keypad's Enter breaks the line)
        // lands in the command, never in earlier output.
        const bool types = !event->text().isEmpty() && !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
        if (types && !SelectionInEditZone())
            moveCursor(QTextCursor::End);
        QTextEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape: {
        if (!InEditZone(cursor))
            return;
        cursor.movePosition(QTextCursor::StartOfBlock);
        if (cursor.blockNumber() == promptParagraph)
            cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, promptLength);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        setTextCursor(cursor);
        return;
    }
    case Qt::Key_Tab:
        if (SelectionInEditZone())
            Complete();
        return;
    case Qt::Key_Backspace:
        // Checked above to stay after the prompt.
        QTextEdit::keyPressEvent(event);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers == Qt::NoModifier && SelectionInEditZone())
            HandleEnter();
        return;
    case Qt::Key_Up:
        if (InEditZone(cursor))
            RecallHistory(true);
        else
            QTextEdit::keyPressEvent(event);
        return;
    case Qt::Key_Down:
        if (InEditZone(cursor))
            RecallHistory(false);
        else
            QTextEdit::keyPressEvent(event);
        return;
    case Qt::Key_End:
        QTextEdit::keyPressEvent(event);
        return;
    default:
        if (!SelectionInEditZone())
            moveCursor(QTextCursor::End);
        QTextEdit::keyPressEvent(event);
        return;
    }
}

void QConsole::mousePressEvent(QMouseEvent* event)
{
    pressPosition = textCursor().position();
    if (event->button() == Qt::MiddleButton) {
        copy();
        setTextCursor(cursorForPosition(event->pos()));
        paste();
        return;
    }
    QTextEdit::mousePressEvent(event);
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection() && cursor.block().text().startsWith(prompt) && cursor.positionInBlock() < promptLength) {
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, promptLength);
        setTextCursor(cursor);
    }
}

void QConsole::dragMoveEvent(QDragMoveEvent* event)
{
    QTextEdit::dragMoveEvent(event);
    const QTextCursor at = cursorForPosition(event->pos());
    if (InEditZone(at))
        event->accept(cursorRect(at));
    else
        event->ignore(cursorRect(at));
}

void QConsole::dropEvent(QDropEvent* event)
{
    if (!InEditZone(cursorForPosition(event->pos()))) {
        event->ignore();
        return;
    }
    if (!InEditZone(textCursor())) {
        QTextCursor back = textCursor();
        back.setPosition(qBound(0, pressPosition, qMax(0, document()->characterCount() - 1)));
        setTextCursor(back);
    }
    // Text dragged out of earlier output is copied into the command, never
    // moved out of the output.
    if (event->source() && !SelectionInEditZone())
        event->setDropAction(Qt::CopyAction);
    QTextEdit::dropEvent(event);
}

bool QConsole::canInsertFromMimeData(const QMimeData* source) const
{
    return source && source->hasText();
}

void QConsole::insertFromMimeData(const QMimeData* source)
{
    if (!source || !SelectionInEditZone())
        return;
    QString text = source->text();
    // A path copied from a file manager comes with the platform's
    // separators; Tcl wants slashes.
    if (!text.isEmpty() && QFileInfo::exists(text))
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    textCursor().insertText(text);
    ensureCursorVisible();
}

QStringList QConsole::CommandCompletions(const QString&, QString& prefix)
{
    prefix.clear();
    return QStringList();
}

QStringList QConsole::PathCompletions(const QString&, QString& prefix)
{
    prefix.clear();
    return QStringList();
}

bool QConsole::Busy()
{
    return false;
}

void QConsole::Complete()
{
    if (Busy())
        return;
    bool paths = false;
    for (;;) {
        const QString command = CurrentCommand();
        QString prefix;
        QStringList candidates;
        if (!paths) {
            candidates = CommandCompletions(command, prefix);
            paths = candidates.isEmpty();
        }
        if (paths) {
            prefix.clear();
            candidates = PathCompletions(command, prefix);
            if (candidates.isEmpty()) {
                textCursor().insertText(QStringLiteral("\t"));
                return;
            }
        }
        if (candidates.size() == 1) {
            ReplaceCurrentCommand(prefix + candidates.first());
            return;
        }
        // A command name taken from the list is followed by a blank, ready
        // for its arguments.
        if (OfferCompletions(candidates, prefix, paths ? QString() : QStringLiteral(" ")))
            return;
    }
}

bool QConsole::OfferCompletions(const QStringList& candidates, const QString& prefix, const QString& afterItem)
{
    PopupCompleter popup(candidates, this);
    std::unique_ptr<QKeyEvent> typed;
    const QRect rect = cursorRect();
    const QRect global(viewport()->mapToGlobal(rect.topLeft()), rect.size());
    if (popup.Run(global, &typed) == 1) {
        ReplaceCurrentCommand(prefix + popup.SelectedText() + afterItem);
        return true;
    }
    if (!typed)
        return true;
    textCursor().insertText(typed->text());
    return false;
}

// ---------------------------------------------------------------------------

namespace {
QPointer<QtclConsole> consoleInstance;
}

QtclConsole* QtclConsole::Instance(QWidget* parent, const QString& welcomeText)
{
    if (!consoleInstance)
        consoleInstance = new QtclConsole(parent, welcomeText);
    return consoleInstance;
}

QtclConsole::QtclConsole(QWidget* parent, const QString& welcomeText) : QConsole(parent, welcomeText)
{
    interp = new TclInterp;
    connect(interp, &TclInterp::ClearConsole, this, &QConsole::ClearConsole);
    connect(interp, &TclInterp::AppendText, this, &QConsole::AppendText);
    SetPrompt(QStringLiteral("tcl> "), false);
}

QtclConsole::~QtclConsole()
{
    // Stops and joins the interpreter thread.
    delete interp;
}

bool QtclConsole::CommandIsComplete(const QString& command)
{
    TclInterpThread* worker = interp->Worker();
    return worker && worker->CommandComplete(command.toLocal8Bit().constData()) != 0;
}

QString QtclConsole::RunCommand(const QString& command, int& resultCode)
{
    if (!mutex.tryLock()) {
        resultCode = 1;
        return QStringLiteral("Command cannot be executed!");
    }
    if (command.isEmpty()) {
        mutex.unlock();
        return QString();
    }
    QString text = command;
    if (text.startsWith(QLatin1Char('!'))) {
        bool ok = false;
        const int n = text.mid(1).trimmed().toInt(&ok);
        if (ok && n > 0 && n <= History().size())
            text = History().at(n - 1);
    }
    QString result;
    resultCode = interp->Evaluate(text.toLocal8Bit(), result);
    QConsole::RunCommand(text, resultCode);
    mutex.unlock();
    return result;
}

bool QtclConsole::Busy()
{
    // Only the GUI thread takes the mutex, so the answer holds until this
    // thread runs a command itself.
    if (!mutex.tryLock())
        return true;
    mutex.unlock();
    return false;
}

QStringList QtclConsole::CommandCompletions(const QString& command, QString& prefix)
{
    int cut = -1;
    for (const QChar c : {QLatin1Char('['), QLatin1Char('{'), QLatin1Char(';'), QLatin1Char('\n')})
        cut = qMax(cut, command.lastIndexOf(c));
    prefix = command.left(cut + 1);
    const QString word = command.mid(cut + 1);
    // The interpreter serves one script at a time: while a command runs, no
    // completion is offered.
    if (!mutex.tryLock())
        return QStringList();
    // The word goes to Tcl as one literal word, so completing never runs
    // any of the typed text.
    QString result;
    const int code = interp->Evaluate(
        (QStringLiteral("info commands ") + ZarTclWord(word + QLatin1Char('*'))).toLocal8Bit(), result);
    mutex.unlock();
    if (code != 0 || result.isEmpty())
        return QStringList();
    QStringList candidates = result.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    candidates.sort();
    return candidates;
}

namespace {

// The longest tail of the text, from all of it down to its last character,
// that names an existing folder.
bool LongestFolderTail(const QString& text, QString* folder)
{
    for (int i = 0; i < text.size(); ++i) {
        const QString tail = text.mid(i);
        if (QFileInfo(tail).isDir()) {
            *folder = tail;
            return true;
        }
    }
    return false;
}

}  // namespace

QStringList QtclConsole::PathCompletions(const QString& command, QString& prefix)
{
    const QString path = QDir::cleanPath(command);
    QString folder;
    QString partial;
    bool found = LongestFolderTail(path, &folder);
    if (found) {
        prefix = path;
    } else if (path.contains(QLatin1Char('/'))) {
        const QString head = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
        partial = path.mid(head.size());
        found = LongestFolderTail(head, &folder);
        if (found)
            prefix = head;
    }
    QString lead;
    if (!found) {
        // The root of the current drive (no drive letters here).
        prefix = command;
        folder = QStringLiteral("/");
        const QString current = QDir::currentPath();
        lead = current.left(qMax(0, current.indexOf(QLatin1Char('/'))));
        if (!command.endsWith(QLatin1Char('/')))
            lead += QLatin1Char('/');
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    if (found && !prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    const QString pattern = partial.endsWith(QLatin1Char('*')) ? partial : partial + QLatin1Char('*');

    QStringList candidates;
    const QFileInfoList entries =
        QDir(folder).entryInfoList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::CaseSensitive,
                                   QDir::Name | QDir::DirsFirst);
    for (const QFileInfo& entry : entries)
        candidates << lead + entry.fileName() + (entry.isDir() ? QStringLiteral("/") : QString());
    return candidates;
}

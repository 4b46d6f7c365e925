#include "QConsole.h"

#include "TclInterp.h"

#include "common/CommandLineArgs.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QRegularExpression>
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
    const QString command = QStringLiteral("source ") + CommandLineArgs::TclWord(file);
    return RunTyped(command, false, echo, showPrompt, nullptr);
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
    QTextCharFormat format;
    format.setFontFamily(QStringLiteral("Courier"));
    format.setForeground(PromptColor());
    cursor.insertText(prompt, format);
    cursor.movePosition(QTextCursor::EndOfLine);
    setTextCursor(cursor);
    setCurrentCharFormat(format);
    promptParagraph = cursor.blockNumber();
    setUndoRedoEnabled(true);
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

void QConsole::keyPressEvent(QKeyEvent* event)
{
    QTextCursor cursor = textCursor();
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::ShiftModifier) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        if (cursor.blockNumber() == promptParagraph) {
            ReplaceCurrentCommand(QString());
        } else {
            cursor.select(QTextCursor::BlockUnderCursor);
            cursor.removeSelectedText();
        }
        return;
    case Qt::Key_Tab:
        return;
    case Qt::Key_Backspace:
        if (cursor.blockNumber() == promptParagraph && cursor.positionInBlock() == promptLength &&
            !cursor.hasSelection())
            return;
        if (SelectionInEditZone())
            QTextEdit::keyPressEvent(event);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() == Qt::NoModifier && SelectionInEditZone())
            HandleEnter();
        return;
    case Qt::Key_Home:
        cursor.movePosition(QTextCursor::StartOfBlock,
                            event->modifiers() & Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        if (cursor.blockNumber() == promptParagraph)
            cursor.movePosition(QTextCursor::Right,
                                event->modifiers() & Qt::ShiftModifier ? QTextCursor::KeepAnchor
                                                                       : QTextCursor::MoveAnchor,
                                promptLength);
        setTextCursor(cursor);
        return;
    case Qt::Key_Left:
        if (cursor.block().text().startsWith(prompt) && cursor.positionInBlock() == promptLength)
            return;
        QTextEdit::keyPressEvent(event);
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
    case Qt::Key_Right:
        QTextEdit::keyPressEvent(event);
        return;
    default:
        if (!SelectionInEditZone())
            moveCursor(QTextCursor::End);
        QTextEdit::keyPressEvent(event);
        return;
    }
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

// A rich-text editor turned into a line-oriented command console: a prompt,
// an edit zone after it, command history with recall, and results shown in
// the output or error colour. QtclConsole is its Tcl form, which runs every
// command through the interpreter thread.
#pragma once

#include <QColor>
#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <QTextEdit>

class QMenu;
class QMimeData;
class TclInterp;

class QConsole : public QTextEdit
{
    Q_OBJECT
public:
    QConsole(QWidget* parent, const QString& welcomeText);
    ~QConsole() override;

    void SetPrompt(const QString& text, bool show);
    QString Prompt() const { return prompt; }
    // Runs a command as if typed; true when its result code is 0.
    bool ExecuteCommand(const QString& command, bool echo, bool showPrompt, QString* result = nullptr);
    // Runs "source" on the file, the path passed as one literal Tcl word.
    bool SourceFile(const QString& path, bool echo, bool showPrompt);
    // Runs a script of the program's own, as source runs a file's text: not
    // echoed and without the typed command's path separator rule; its
    // result or error shows as a command's does.
    bool RunScript(const QString& script, bool showPrompt);

    const QStringList& History() const { return history; }

    static QColor PromptColor() { return QColor(Qt::white); }
    static QColor OutputColor() { return QColor(QStringLiteral("#87CDDE")); }
    static QColor ErrorColor() { return QColor(QStringLiteral("#FF5555")); }

    // A command holding a drive-letter path written with backslashes gets
    // slashes instead: when it contains ":\", every "\" becomes "/".
    static QString ApplyPathSeparatorRule(const QString& command);

    // The context menu the console shows at a global position: Cut, Copy,
    // Paste, Select All and Clear console (the caller runs and deletes it).
    QMenu* CreateContextMenu();

Q_SIGNALS:
    void commandExecuted(QString command);

public Q_SLOTS:
    void ClearConsole();
    void ClearHistory();
    void AppendText(QString text);
    // Cuts the selection when it lies after the prompt; earlier output and
    // the prompt are only copied.
    void cut();
    // Deletes the selection when it lies after the prompt.
    void del();
    void displayPrompt();
    void MessageChannel(QString msg);

private Q_SLOTS:
    void ClearConsoleAddPrompt();

protected:
    virtual bool CommandIsComplete(const QString& command);
    // Records the command in the history; the base answers nothing.
    virtual QString RunCommand(const QString& command, int& resultCode);
    // Completions of the current command as command names and as file
    // paths: candidates, and the text that goes before the one taken. The
    // base offers none.
    virtual QStringList CommandCompletions(const QString& command, QString& prefix);
    virtual QStringList PathCompletions(const QString& command, QString& prefix);
    // Whether a command is running; Tab then completes nothing (a key can
    // reach the console while a script shows output).
    virtual bool Busy();

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool RunTyped(const QString& command, bool applySeparatorRule, bool echo, bool showPrompt, QString* result);
    void ShowResult(const QString& result, int code, bool showPrompt);
    bool InEditZone(const QTextCursor& cursor) const;
    bool InEditZone(int position) const;
    bool SelectionInEditZone() const;
    // Whether what the key would delete (the selection, or the text the
    // key's movement covers) lies in the edit zone.
    bool DeletionInEditZone(QKeyEvent* event) const;
    static bool DeletesText(QKeyEvent* event);
    QString CurrentCommand() const;
    void ReplaceCurrentCommand(const QString& text);
    void HandleEnter();
    void RecallHistory(bool back);
    void Complete();
    // Offers the candidates; true when the completion is over, false when a
    // key typed into the popup asks to complete again.
    bool OfferCompletions(const QStringList& candidates, const QString& prefix, const QString& afterItem);

    QString prompt;
    int promptLength = 0;
    QStringList history;
    int historyIndex = 0;
    int promptParagraph = 0;
    int pressPosition = 0;
};

class QtclConsole : public QConsole
{
    Q_OBJECT
public:
    // The process's console, created by the first call as a child of the
    // parent; later calls return it while it lives.
    static QtclConsole* Instance(QWidget* parent = nullptr, const QString& welcomeText = QString());

    QtclConsole(QWidget* parent, const QString& welcomeText);
    ~QtclConsole() override;

    TclInterp* Interp() const { return interp; }

protected:
    bool CommandIsComplete(const QString& command) override;
    QString RunCommand(const QString& command, int& resultCode) override;
    // Tcl commands whose names start with the last word of the command.
    QStringList CommandCompletions(const QString& command, QString& prefix) override;
    // Entries of the folder the command's last path names or lies in.
    QStringList PathCompletions(const QString& command, QString& prefix) override;
    bool Busy() override;

private:
    QMutex mutex;
    TclInterp* interp;
};

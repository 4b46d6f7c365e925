// The Tcl console page of the main window: the single Tcl console, whose
// interpreter thread starts with the page. The main window attaches the root
// of the script command tree to it and hands it the -source file.
#pragma once

#include <QWidget>

class QtclConsole;

class TclConsoleWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TclConsoleWidget(QWidget* parent = nullptr);
    ~TclConsoleWidget() override;

    // Script commands from Tcl reach the context tree of the root from now
    // on, and the root's MessageChannel messages show in the console.
    void SetCommandHandler(QObject* rootContext);
    // Runs "source" on the file in the console, the path passed as one
    // literal Tcl word; true when Tcl answered without error.
    bool SourceFile(const QString& path, bool echo, bool showPrompt);

    QtclConsole* Console() const { return console; }

    // The resource paths of the procedure pack, in loading order.
    static QStringList PackResources();

private:
    void LoadProcedurePack();

    QtclConsole* console;
};

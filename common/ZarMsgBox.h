// The four standard message boxes, callable from any thread. Off the GUI
// thread the box is handed to the GUI thread and the caller waits for the
// answer. A process-wide switch turns boxes off for unattended runs: the text
// then leaves through MessageChannel (and Log for notices) and questions
// answer Yes.
#pragma once

#include "ZarLog.h"

#include <QMessageBox>
#include <QObject>

// Carries only the signals; it is a plain object rather than a box widget so
// that the first use may come from any thread.
class ZarMsgBox : public QObject
{
    Q_OBJECT
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    static ZarMsgBox* Instance();

    static Button critical(QWidget* parent, const QString& title, const QString& text,
                           Buttons buttons = QMessageBox::Ok, Button defaultButton = QMessageBox::NoButton);
    static Button critical(QWidget* parent, const QString& text, Buttons buttons = QMessageBox::Ok,
                           Button defaultButton = QMessageBox::NoButton);
    static Button information(QWidget* parent, const QString& title, const QString& text,
                              Buttons buttons = QMessageBox::Ok, Button defaultButton = QMessageBox::NoButton);
    static Button information(QWidget* parent, const QString& text, Buttons buttons = QMessageBox::Ok,
                              Button defaultButton = QMessageBox::NoButton);
    static Button question(QWidget* parent, const QString& title, const QString& text,
                           Buttons buttons = Buttons(QMessageBox::Yes | QMessageBox::No),
                           Button defaultButton = QMessageBox::NoButton);
    static Button question(QWidget* parent, const QString& text,
                           Buttons buttons = Buttons(QMessageBox::Yes | QMessageBox::No),
                           Button defaultButton = QMessageBox::NoButton);
    static Button warning(QWidget* parent, const QString& title, const QString& text,
                          Buttons buttons = QMessageBox::Ok, Button defaultButton = QMessageBox::NoButton);
    static Button warning(QWidget* parent, const QString& text, Buttons buttons = QMessageBox::Ok,
                          Button defaultButton = QMessageBox::NoButton);

    static bool guiEnabled();
    static void setGuiEnabled(bool enabled);

Q_SIGNALS:
    void MessageChannel(QString text);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    enum Kind { KindInformation, KindQuestion, KindWarning, KindCritical };
    ZarMsgBox();
    static Button Show(Kind kind, QWidget* parent, const QString& title, const QString& text, Buttons buttons,
                       Button defaultButton);
};

// Writes a typed line to the standard output ("Info : ", "Warning : ",
// "Error : " for types 0-2) and shows the matching box when asked.
void ConsoleReport(const QString& text, int type, bool box);

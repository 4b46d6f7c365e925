#include "ZarLogWidget.h"

#include "ZarMsgBox.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScopedPointer>

ZarLogWidget::ZarLogWidget(QWidget* parent) : QPlainTextEdit(parent), ZarLog(parent)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &ZarLogWidget::ShowContextMenu);
}

ZarLogWidget::~ZarLogWidget() = default;

void ZarLogWidget::Log(const QString& text, ZarLog::MessageType type, bool msgBox)
{
    // Debug and Broadcast lines never have a box, so with boxes off nothing
    // else would write them: they go to the log like any other line.
    const bool boxless = type == ZarLog::Debug || type == ZarLog::Broadcast;
    if (!msgBox || boxless || ZarMsgBox::guiEnabled())
        ZarLog::Log(text, type, msgBox);
    if (!msgBox)
        return;
    const QString title = QGuiApplication::applicationDisplayName();
    switch (type) {
    case ZarLog::Info:
        ZarMsgBox::information(owner, title, text, QMessageBox::Ok, QMessageBox::NoButton);
        break;
    case ZarLog::Warning:
        ZarMsgBox::warning(owner, title, text, QMessageBox::Ok, QMessageBox::NoButton);
        break;
    case ZarLog::Error:
    case ZarLog::CriticalError:
        ZarMsgBox::critical(owner, title, text, QMessageBox::Ok, QMessageBox::NoButton);
        break;
    case ZarLog::Debug:
    case ZarLog::Broadcast:
        break;
    }
}

void ZarLogWidget::WriteLine(const QString& htmlLine)
{
    appendHtml(htmlLine);
    ZarLog::WriteLine(htmlLine);
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
}

void ZarLogWidget::ShowContextMenu(const QPoint& position)
{
    QScopedPointer<QMenu> menu(createStandardContextMenu());
    menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("Clear All"));
    connect(clear, &QAction::triggered, this, &ZarLogWidget::ClearAll);
    menu->exec(viewport()->mapToGlobal(position));
}

void ZarLogWidget::ClearAll()
{
    clear();
}

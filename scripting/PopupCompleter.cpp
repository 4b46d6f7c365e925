#include "PopupCompleter.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

PopupListWidget::PopupListWidget(QWidget* parent) : QListWidget(parent) {}

QSize PopupListWidget::sizeHint() const
{
    const QMargins margins = contentsMargins();
    int width = 0;
    for (int row = 0; row < count(); ++row)
        width = qMax(width, sizeHintForIndex(model()->index(row, 0)).width());
    int height = 0;
    int row = 0;
    for (; row < count(); ++row) {
        const int next = sizeHintForRow(row);
        if (margins.top() + margins.bottom() + height + next >= MaxHeight)
            break;
        height += next;
    }
    QSize hint(width + 2 * frameWidth() + margins.left() + margins.right(),
               height + 2 * frameWidth() + margins.top() + margins.bottom());
    if (row < count())
        hint.rwidth() += verticalScrollBar()->sizeHint().width();
    return hint;
}

void PopupListWidget::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QListWidgetItem* item = currentItem())
            Q_EMIT itemActivated(item);
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        QListWidget::keyPressEvent(e);
        return;
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        Q_EMIT Close();
        return;
    default:
        Q_EMIT KeyPressed(e);
        return;
    }
}

PopupCompleter::PopupCompleter(const QStringList& candidates, QWidget* parent)
    : QDialog(parent, Qt::Popup), list(new PopupListWidget(this))
{
    setModal(true);
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setMaximumHeight(PopupListWidget::MaxHeight);
    list->addItems(candidates);
    if (list->count() > 0)
        list->setCurrentRow(0);
    QSize size = list->sizeHint();
    size.setWidth(size.width() < 100 ? 100 : size.width() + 50);
    list->setFixedSize(size);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(list);

    connect(list, &QListWidget::itemActivated, this, &PopupCompleter::onItemActivated);
    connect(list, &PopupListWidget::KeyPressed, this, &PopupCompleter::onKeyPressed);
    connect(list, &PopupListWidget::Close, this, &PopupCompleter::onClose);
}

PopupCompleter::~PopupCompleter() = default;

int PopupCompleter::Run(const QRect& cursorRectGlobal, std::unique_ptr<QKeyEvent>* typedKey)
{
    keyRecord = typedKey;
    adjustSize();
    QPoint at = cursorRectGlobal.bottomRight();
    QScreen* display = screen() ? screen() : QGuiApplication::primaryScreen();
    if (display && at.y() + height() > display->geometry().bottom())
        at = cursorRectGlobal.topRight() - QPoint(0, height());
    move(at);
    setFocus();
    const int result = exec();
    keyRecord = nullptr;
    return result;
}

void PopupCompleter::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    list->setFocus();
}

void PopupCompleter::onItemActivated(QListWidgetItem* item)
{
    selected = item->text();
    done(1);
}

void PopupCompleter::onKeyPressed(QKeyEvent* e)
{
    // Keys without text (a lone modifier) leave the popup open.
    if (e->text().isEmpty())
        return;
    if (keyRecord)
        keyRecord->reset(new QKeyEvent(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(),
                                       ushort(e->count())));
    done(0);
}

void PopupCompleter::onClose()
{
    done(0);
}

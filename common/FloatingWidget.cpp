#include "FloatingWidget.h"

#include <QByteArray>
#include <QCursor>
#include <QDataStream>
#include <QDialog>
#include <QDrag>
#include <QFrame>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

FloatingWidget::FloatingWidget(QWidget* parent) : QWidget(parent)
{
}

FloatingWidget::~FloatingWidget() = default;

void FloatingWidget::SetDragItem(QObject* item)
{
    if (dragItem) {
        disconnect(dragItem, SIGNAL(mousePressEventSignal(QMouseEvent*)), this,
                   SIGNAL(mousePressEventSignal(QMouseEvent*)));
        disconnect(dragItem, SIGNAL(mouseReleaseEventSignal(QMouseEvent*)), this,
                   SIGNAL(mouseReleaseEventSignal(QMouseEvent*)));
        disconnect(dragItem, SIGNAL(mouseMoveEventSignal(QMouseEvent*)), this,
                   SIGNAL(mouseMoveEventSignal(QMouseEvent*)));
        disconnect(dragItem, SIGNAL(mouseDoubleClickEventSignal(QMouseEvent*)), this,
                   SIGNAL(mouseDoubleClickEventSignal(QMouseEvent*)));
    }
    dragItem = item;
    if (!item)
        return;
    connect(item, SIGNAL(mousePressEventSignal(QMouseEvent*)), this, SIGNAL(mousePressEventSignal(QMouseEvent*)));
    connect(item, SIGNAL(mouseReleaseEventSignal(QMouseEvent*)), this,
            SIGNAL(mouseReleaseEventSignal(QMouseEvent*)));
    connect(item, SIGNAL(mouseMoveEventSignal(QMouseEvent*)), this, SIGNAL(mouseMoveEventSignal(QMouseEvent*)));
    connect(item, SIGNAL(mouseDoubleClickEventSignal(QMouseEvent*)), this,
            SIGNAL(mouseDoubleClickEventSignal(QMouseEvent*)));
}

// ---------------------------------------------------------------------------

const char* const FloatingWidgetHost::DragMimeType = "widget/floating";

FloatingWidgetHost::FloatingWidgetHost(QWidget* parent) : QWidget(parent)
{
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setLayout(layout);
}

FloatingWidgetHost::~FloatingWidgetHost()
{
    if (floatingWindow) {
        disconnect(floatingWindow, nullptr, this, nullptr);
        delete floatingWindow;  // and the panel inside it
    }
}

void FloatingWidgetHost::SetName(const QString& newName)
{
    name = newName;
}

void FloatingWidgetHost::AttachDragItem(QObject* item)
{
    if (panel) {
        layout->removeWidget(panel);
        disconnect(panel, &FloatingWidget::mousePressEventSignal, this, &FloatingWidgetHost::dragItemMousePressEvent);
        disconnect(panel, &FloatingWidget::mouseReleaseEventSignal, this,
                   &FloatingWidgetHost::dragItemMouseReleaseEvent);
        disconnect(panel, &FloatingWidget::mouseMoveEventSignal, this, &FloatingWidgetHost::dragItemMouseMoveEvent);
        disconnect(panel, &FloatingWidget::mouseDoubleClickEventSignal, this,
                   &FloatingWidgetHost::dragItemMouseDoubleClickEvent);
    }
    panel = qobject_cast<FloatingWidget*>(item);
    if (!panel)
        return;
    layout->addWidget(panel);
    connect(panel, &FloatingWidget::mousePressEventSignal, this, &FloatingWidgetHost::dragItemMousePressEvent);
    connect(panel, &FloatingWidget::mouseReleaseEventSignal, this, &FloatingWidgetHost::dragItemMouseReleaseEvent);
    connect(panel, &FloatingWidget::mouseMoveEventSignal, this, &FloatingWidgetHost::dragItemMouseMoveEvent);
    connect(panel, &FloatingWidget::mouseDoubleClickEventSignal, this,
            &FloatingWidgetHost::dragItemMouseDoubleClickEvent);
}

void FloatingWidgetHost::dragItemMousePressEvent(QMouseEvent* event)
{
    pressPosition = event->pos();
    pressed = true;
}

void FloatingWidgetHost::dragItemMouseReleaseEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    pressed = false;
}

void FloatingWidgetHost::dragItemMouseMoveEvent(QMouseEvent* event)
{
    if (floatingWindow || !pressed || !panel)
        return;
    if ((event->pos() - pressPosition).manhattanLength() <= TearOffDistance)
        return;
    ExecDrag(CreateDrag());
    Float(false);
}

void FloatingWidgetHost::dragItemMouseDoubleClickEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    if (floatingWindow)
        Dock();
    else if (panel)
        Float(true);
}

QDrag* FloatingWidgetHost::CreateDrag()
{
    QPixmap pixmap(size());
    pixmap.fill(Qt::blue);
    render(&pixmap, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);

    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream << pixmap << pos();
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(DragMimeType), data);

    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(pixmap);
    drag->setHotSpot(QPoint(pixmap.width() / 2, pixmap.height() / 2));
    return drag;
}

void FloatingWidgetHost::ExecDrag(QDrag* drag)
{
    drag->exec(Qt::MoveAction);
    drag->deleteLater();
}

void FloatingWidgetHost::Float(bool maximised)
{
    const QRect panelGeometry = panel->geometry();

    floatingWindow = new QDialog(nullptr, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                              Qt::WindowCloseButtonHint);
    connect(floatingWindow, &QDialog::finished, this, &FloatingWidgetHost::Close);
    auto* windowLayout = new QVBoxLayout(floatingWindow);
    windowLayout->addWidget(panel);
    panel->show();
    floatingWindow->setWindowTitle(panel->Title());
    QRect geometry(pos(), panelGeometry.size());
    geometry.moveCenter(QCursor::pos());
    floatingWindow->setGeometry(geometry);
    floatingWindow->setAttribute(Qt::WA_QuitOnClose, false);
    if (maximised)
        floatingWindow->showMaximized();
    else
        floatingWindow->show();
    pressed = false;
    ShowDockButton();
}

void FloatingWidgetHost::ShowDockButton()
{
    RemoveDockButton();
    QString text = QStringLiteral("Dock ");
    if (!name.isEmpty())
        text += QStringLiteral("\"%1\" ").arg(name);
    text += QStringLiteral("window.");

    dockFrame = new QFrame(this);
    dockFrame->setFrameShape(QFrame::Box);
    dockFrame->setFrameShadow(QFrame::Sunken);
    dockFrame->setLineWidth(1);
    auto* row = new QHBoxLayout(dockFrame);
    row->addStretch();
    dockButton = new QPushButton(text, dockFrame);
    dockButton->setMinimumSize(100, 50);
    row->addWidget(dockButton);
    row->addStretch();
    connect(dockButton, &QPushButton::clicked, this, &FloatingWidgetHost::DockButtonClicked);
    layout->addWidget(dockFrame);
}

void FloatingWidgetHost::RemoveDockButton()
{
    if (!dockFrame)
        return;
    layout->removeWidget(dockFrame);
    // The button may be the sender of the click that docks the panel.
    dockFrame->hide();
    dockFrame->deleteLater();
    dockFrame = nullptr;
    dockButton = nullptr;
}

void FloatingWidgetHost::Close(int result)
{
    Q_UNUSED(result);
    Dock();
}

void FloatingWidgetHost::DockButtonClicked(bool checked)
{
    Q_UNUSED(checked);
    Dock();
}

void FloatingWidgetHost::Dock()
{
    if (!floatingWindow)
        return;
    RemoveDockButton();
    QDialog* window = floatingWindow;
    floatingWindow = nullptr;
    disconnect(window, nullptr, this, nullptr);
    if (panel) {
        panel->setParent(this);
        layout->addWidget(panel);
        panel->show();
    }
    window->hide();
    window->deleteLater();
}

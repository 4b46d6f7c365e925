#include "ZarTest.h"

#include "common/FloatingWidget.h"
#include "common/QProgressBar64.h"
#include "common/ZarLabels.h"
#include "common/ZarLineEdits.h"
#include "common/ZarStyle.h"
#include "common/ZarToggleSwitch.h"

#include <QAction>
#include <QDialog>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

class Panel : public FloatingWidget
{
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr) : FloatingWidget(parent)
    {
        handle = new DraggableLabel(this);
        handle->setText(QStringLiteral("Trigger"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(handle);
        SetDragItem(handle);
    }
    QString Title() override { return QStringLiteral("Trigger panel"); }
    DraggableLabel* handle;
};

// Records the tear-off drag instead of running it: a real drag waits for the
// mouse, which no test moves.
class RecordingHost : public FloatingWidgetHost
{
public:
    using FloatingWidgetHost::FloatingWidgetHost;
    int drags = 0;
    QByteArray mime;
    QPoint hotSpot;
    QSize pixmapSize;

protected:
    void ExecDrag(QDrag* drag) override
    {
        ++drags;
        mime = drag->mimeData()->data(QString::fromLatin1(DragMimeType));
        hotSpot = drag->hotSpot();
        pixmapSize = drag->pixmap().size();
        delete drag;
    }
};

void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

}  // namespace

class ZarWidgetsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void progressBar64_data()
    {
        QTest::addColumn<qint64>("maximum");
        QTest::addColumn<qint64>("divisor");
        QTest::addColumn<int>("barMaximum");
        QTest::newRow("small") << qint64(100) << qint64(1) << 100;
        QTest::newRow("limit") << qint64(1000000000) << qint64(1) << 1000000000;
        QTest::newRow("just above") << qint64(1000000001) << qint64(10) << 100000000;
        QTest::newRow("25 G") << qint64(25000000000) << qint64(100) << 250000000;
        QTest::newRow("10 G exactly") << qint64(10000000000) << qint64(10) << 1000000000;
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << qint64(10000000000) << 922337203;
    }
    void progressBar64()
    {
        QFETCH(qint64, maximum);
        QFETCH(qint64, divisor);
        QFETCH(int, barMaximum);
        QProgressBar64 bar;
        QCOMPARE(bar.Maximum64(), qint64(100));
        bar.setMaximum(maximum);
        QCOMPARE(bar.Divisor(), divisor);
        QCOMPARE(bar.Maximum64(), maximum);
        QCOMPARE(bar.maximum(), barMaximum);
        bar.setValue(maximum / 2);
        QCOMPARE(bar.Value64(), maximum / 2);
        QCOMPARE(qint64(bar.value()), maximum / 2 / divisor);
    }

    void progressBar64FollowsEverySetter()
    {
        QProgressBar64 bar;
        bar.setMaximum(qint64(25000000000));
        bar.setMinimum(qint64(5000000000));
        bar.setValue(qint64(20000000000));
        QCOMPARE(bar.minimum(), 50000000);
        QCOMPARE(bar.value(), 200000000);
        bar.setMaximum(qint64(50));  // back below the limit
        QCOMPARE(bar.Divisor(), qint64(1));
        bar.setMinimum(qint64(0));
        bar.setValue(qint64(25));
        QCOMPARE(bar.maximum(), 50);
        QCOMPARE(bar.value(), 25);
    }

    void ipv4Validity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "10.0.0.1" << true;
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("three parts") << "10.0.0" << false;
        QTest::newRow("double point") << "10..0.1" << false;
        QTest::newRow("leading point") << ".10.0.1" << false;
        QTest::newRow("final point") << "10.0.0.1." << false;
        QTest::newRow("all zero") << "0.0.0.0" << false;
        QTest::newRow("out of range") << "256.1.1.1" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("letters") << "a.b.c.d" << false;
        QTest::newRow("five parts") << "1.2.3.4.5" << false;
        QTest::newRow("ipv6") << "::1" << false;
    }
    void ipv4Validity()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        ZarIpv4LineEdit edit;
        QCOMPARE(edit.placeholderText(), QStringLiteral("0.0.0.0"));
        edit.setText(text);
        QCOMPARE(edit.isTextValid(), valid);
        edit.setText(QStringLiteral("192.168.1.1"));
        QCOMPARE(edit.setAddressText(text), valid || text.isEmpty());
        QCOMPARE(edit.text(), valid || text.isEmpty() ? text : QStringLiteral("192.168.1.1"));
    }

    void ipv4ReportsTyping()
    {
        ZarIpv4LineEdit edit;
        QSignalSpy changed(&edit, &ZarIpv4LineEdit::AddressChanged);
        QTest::keyClicks(&edit, QStringLiteral("10.1"));
        QCOMPARE(changed.count(), 4);
        QCOMPARE(changed.last().at(0).toString(), QStringLiteral("10.1"));
    }

    void passwordShowsWhileEyeIsHeld()
    {
        QVERIFY(QFile::exists(QStringLiteral(":/ZarBaseIcons/resources/icons/eye-off.png")));
        QVERIFY(QFile::exists(QStringLiteral(":/ZarBaseIcons/resources/icons/eye-on.png")));
        ZarPasswordLineEdit edit;
        edit.setText(QStringLiteral("secret"));
        QCOMPARE(edit.echoMode(), QLineEdit::Password);
        QToolButton* eye = edit.EyeButton();
        QVERIFY(eye);
        QCOMPARE(eye->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!eye->defaultAction()->icon().isNull());
        Q_EMIT eye->pressed();
        QCOMPARE(edit.echoMode(), QLineEdit::Normal);
        Q_EMIT eye->released();
        QCOMPARE(edit.echoMode(), QLineEdit::Password);
        edit.setText(QStringLiteral("other"));
        QCOMPARE(edit.echoMode(), QLineEdit::Password);
    }

    void clickableLabelToggles()
    {
        ClickableLabel label;
        label.resize(40, 20);
        label.SetToggleable(true);
        QSignalSpy toggled(&label, &ClickableLabel::Toggled);
        QSignalSpy clicked(&label, &ClickableLabel::Clicked);
        QTest::mouseClick(&label, Qt::LeftButton);
        QVERIFY(label.styleSheet().contains(QLatin1String("background-color: lightgray")));
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(toggled.count(), 2);
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        QCOMPARE(toggled.at(1).at(0).toBool(), false);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(label.styleSheet(), QStringLiteral("QLabel { } "));

        label.SetToggleable(false);
        label.SetHoverHighlight(true);
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(label.styleSheet(), QStringLiteral("QLabel { }  QLabel:hover { background-color: rgb(255, 207, 162); }"));

        // Pressed looks sunken until released.
        SendMouse(&label, QEvent::MouseButtonPress, QPoint(5, 5));
        QVERIFY(label.styleSheet().contains(QLatin1String("border-style: sunken; border-width: 2px;")));
        SendMouse(&label, QEvent::MouseButtonRelease, QPoint(5, 5));
        QVERIFY(!label.styleSheet().contains(QLatin1String("sunken")));

        label.setEnabled(false);
        QVERIFY(!label.isEnabled());
        QVERIFY(!label.IsToggled());
    }

    void dragItemSignalsReachThePanel()
    {
        Panel panel;
        QSignalSpy press(&panel, &FloatingWidget::mousePressEventSignal);
        QSignalSpy move(&panel, &FloatingWidget::mouseMoveEventSignal);
        QSignalSpy release(&panel, &FloatingWidget::mouseReleaseEventSignal);
        QSignalSpy doubleClick(&panel, &FloatingWidget::mouseDoubleClickEventSignal);
        SendMouse(panel.handle, QEvent::MouseButtonPress, QPoint(1, 1));
        SendMouse(panel.handle, QEvent::MouseMove, QPoint(2, 2));
        SendMouse(panel.handle, QEvent::MouseButtonRelease, QPoint(2, 2));
        SendMouse(panel.handle, QEvent::MouseButtonDblClick, QPoint(2, 2));
        // Each event reaches the panel as its own signal.
        QCOMPARE(press.count(), 1);
        QCOMPARE(move.count(), 1);
        QCOMPARE(release.count(), 1);
        QCOMPARE(doubleClick.count(), 1);

        // A new drag item replaces the old one.
        DraggableLabel other;
        panel.SetDragItem(&other);
        SendMouse(panel.handle, QEvent::MouseButtonPress, QPoint(1, 1));
        QCOMPARE(press.count(), 1);
        SendMouse(&other, QEvent::MouseButtonPress, QPoint(1, 1));
        QCOMPARE(press.count(), 2);
        panel.SetDragItem(nullptr);
        SendMouse(&other, QEvent::MouseButtonPress, QPoint(1, 1));
        QCOMPARE(press.count(), 2);
    }

    // Ten pixels of travel after the press do not tear the panel off;
    // eleven do, after the drag.
    void tearOffNeedsMoreThanTenPixels()
    {
        QWidget page;
        auto* host = new RecordingHost(&page);
        auto* panel = new Panel;
        host->AttachDragItem(panel);
        host->SetName(panel->Title());
        page.resize(300, 200);
        host->resize(200, 100);
        page.show();
        QCOMPARE(host->Widget(), panel);

        SendMouse(panel->handle, QEvent::MouseButtonPress, QPoint(5, 5));
        SendMouse(panel->handle, QEvent::MouseMove, QPoint(10, 10));  // Manhattan 10
        QCOMPARE(host->drags, 0);
        QVERIFY(!host->IsFloating());
        SendMouse(panel->handle, QEvent::MouseMove, QPoint(11, 10));  // 11
        QCOMPARE(host->drags, 1);
        QVERIFY(host->IsFloating());
        QCOMPARE(host->pixmapSize, host->size());
        QCOMPARE(host->hotSpot, QPoint(host->width() / 2, host->height() / 2));
        QVERIFY(!host->mime.isEmpty());

        QDialog* window = host->FloatingWindow();
        QVERIFY(window->isVisible());
        QVERIFY(!window->isMaximized());
        QCOMPARE(window->windowTitle(), QStringLiteral("Trigger panel"));
        QCOMPARE(panel->window(), window);
        QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));
        QCOMPARE(host->DockButton()->text(), QStringLiteral("Dock \"Trigger panel\" window."));
        QVERIFY(host->DockButton()->minimumSize() == QSize(100, 50));

        // Moving again while floating does nothing.
        SendMouse(panel->handle, QEvent::MouseMove, QPoint(50, 50));
        QCOMPARE(host->drags, 1);

        QPointer<QDialog> gone = window;
        QTest::mouseClick(host->DockButton(), Qt::LeftButton);
        QVERIFY(!host->IsFloating());
        QCOMPARE(panel->parentWidget(), host);
        QVERIFY(panel->isVisible());
        QVERIFY(!host->DockButton());
        QVERIFY(ZarTest::WaitFor([&] { return gone.isNull(); }));
    }

    void doubleClickFloatsMaximisedAndDocks()
    {
        QWidget page;
        auto* host = new RecordingHost(&page);
        auto* panel = new Panel;
        host->AttachDragItem(panel);
        page.show();
        SendMouse(panel->handle, QEvent::MouseButtonDblClick, QPoint(3, 3));
        QVERIFY(host->IsFloating());
        QCOMPARE(host->drags, 0);
        QVERIFY(host->FloatingWindow()->windowState() & Qt::WindowMaximized);
        QCOMPARE(host->DockButton()->text(), QStringLiteral("Dock window."));
        SendMouse(panel->handle, QEvent::MouseButtonDblClick, QPoint(3, 3));
        QVERIFY(!host->IsFloating());
        QCOMPARE(panel->parentWidget(), host);
        SendMouse(panel->handle, QEvent::MouseButtonDblClick, QPoint(3, 3));
        QVERIFY(host->IsFloating());

        // Closing the floating window docks the panel.
        host->FloatingWindow()->close();
        QVERIFY(!host->IsFloating());
        QCOMPARE(panel->parentWidget(), host);
        host->Close(0);  // nothing floats: harmless
        QVERIFY(!host->IsFloating());
    }

    void floatingPanelGoesWithItsHost()
    {
        auto* host = new RecordingHost;
        QPointer<Panel> panel = new Panel;
        host->AttachDragItem(panel);
        host->show();
        SendMouse(panel->handle, QEvent::MouseButtonDblClick, QPoint(3, 3));
        QPointer<QDialog> window = host->FloatingWindow();
        QVERIFY(window);
        delete host;
        QVERIFY(window.isNull());
        QVERIFY(panel.isNull());
    }

    void toggleSwitch()
    {
        ZarToggleSwitch toggle;
        QCOMPARE(toggle.sizeHint(), QSize(38, 22));
        toggle.resize(toggle.sizeHint());
        QCOMPARE(toggle.offset(), 8);
        QCOMPARE(toggle.brush().color(), QColor(255, 83, 31));
        QSignalSpy state(&toggle, &ZarToggleSwitch::stateChanged);

        toggle.toggle();
        QVERIFY(toggle.isChecked());
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.last().at(0).toBool(), true);
        QCOMPARE(toggle.thumbBrush().color(), QColor(255, 83, 31));
        QCOMPARE(toggle.animation()->startValue().toInt(), 8);
        QCOMPARE(toggle.animation()->endValue().toInt(), 38 - 16);
        QCOMPARE(toggle.animation()->duration(), 120);
        QCOMPARE(toggle.animation()->propertyName(), QByteArray("offset"));
        QVERIFY(ZarTest::WaitFor([&] { return toggle.offset() == 22; }));

        toggle.setChecked(false);
        QCOMPARE(toggle.thumbBrush().color(), QColor(213, 213, 213));
        QCOMPARE(toggle.animation()->startValue().toInt(), 22);
        QCOMPARE(toggle.animation()->endValue().toInt(), 8);

        QTest::mouseClick(&toggle, Qt::RightButton);
        QVERIFY(!toggle.isChecked());
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QVERIFY(toggle.isChecked());
        QCOMPARE(state.count(), 3);

        toggle.setEnabled(false);
        QVERIFY(!toggle.grab().isNull());
    }

    void styleSheets()
    {
        QWidget widget;
        SetProgressChunkStyle(&widget);
        QCOMPARE(widget.styleSheet(), QStringLiteral("QProgressBar::chunk {background-color: rgb(0, 179, 0);}"));
        SetSplitterHandleStyle(&widget);
        QCOMPARE(widget.styleSheet(),
                 QStringLiteral("QSplitter::handle:horizontal { image: url(:/images/Handles/dots_ver_16.png) } "
                                "QSplitter::handle:vertical { image: url(:/images/Handles/dots_hor_16.png) }"));
        SetMainWindowStyle(&widget);
        QVERIFY(widget.styleSheet().startsWith(QLatin1String("QProgressBar::chunk {background-color: rgb(0, 179, 0);}")));
        QVERIFY(widget.styleSheet().contains(QLatin1String("dots_hor_16.png")));
    }
};

ZAR_TEST(ZarWidgetsTest)
#include "tst_zarwidgets.moc"

#include "ZarTest.h"
#include "WidgetLook.h"

#include "app/Banner.h"
#include "app/StatusIndicators.h"
#include "app/ToolBarWithoutContextMenu.h"
#include "app/WelcomePane.h"

#include "common/AppEdition.h"
#include "common/MakerLinks.h"
#include "common/ZarLabels.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGridLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTextDocument>
#include <QUrl>

namespace {

// Takes the URLs the desktop services would open in a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
    }
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    QList<QUrl> urls;

public Q_SLOTS:
    void Open(const QUrl& url) { urls << url; }
};

class MenuWatchingWindow : public QMainWindow
{
public:
    int menus = 0;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        ++menus;
        event->accept();
    }
};

QString PlainText(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

// The grid cell of the entry whose link label has this name, or (-1, -1).
QPoint CellOf(WelcomePane& pane, const QString& linkName)
{
    auto* grid = pane.findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    for (int i = 0; grid && i < grid->count(); ++i) {
        QLayout* box = grid->itemAt(i)->layout();
        if (!box)
            continue;
        for (QWidget* w : pane.findChildren<QWidget*>(linkName))
            if (box->indexOf(w) >= 0 || (box->itemAt(1) && box->itemAt(1)->layout() &&
                                         box->itemAt(1)->layout()->indexOf(w) >= 0)) {
                int row, column, rowSpan, columnSpan;
                grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
                return QPoint(column, row);
            }
    }
    return QPoint(-1, -1);
}

void Click(QWidget* widget, QPoint pos = QPoint())
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, pos.isNull() ? widget->rect().center() : pos);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, pos.isNull() ? widget->rect().center() : pos);
}

QAction* ToolAction(QMainWindow* window, const QString& text, const QString& icon)
{
    auto* action = new QAction(QIcon(icon), text, window);
    return action;
}

// A stand-in of the main window's frame, to look at the pane, tool bar and
// status strip together.
void BuildFrame(QMainWindow& window, bool client)
{
    window.setWindowTitle(AppEdition::Title());
    auto* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    window.menuBar()->addMenu(QStringLiteral("&Tools"));
    window.menuBar()->addMenu(QStringLiteral("&Help"));
    auto* bar = new ToolBarWithoutContextMenu(&window);
    bar->setObjectName(QStringLiteral("mainToolBar"));
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    window.addToolBar(Qt::TopToolBarArea, bar);
    const QString icons = QStringLiteral(":/images/Menu_Toolbar/");
    if (!client)
        bar->addAction(ToolAction(&window, "New Project", icons + "NewProject.png"));
    for (const char* name : {"OpenProject", "SaveProject", "SaveAs"})
        bar->addAction(ToolAction(&window, QString::fromLatin1(name), icons + name + ".png"));
    if (client) {
        bar->addSeparator();
        bar->addAction(ToolAction(&window, "Connect Device", icons + "ConnectProbe.png"));
        bar->addAction(ToolAction(&window, "Administration", icons + "Settings.png"));
        bar->addSeparator();
        bar->addAction(ToolAction(&window, "Logical Unit Memory Configuration", ":/images/ram.png"));
        bar->addSeparator();
        bar->addAction(ToolAction(&window, "Browse Remote Files", icons + "DownloadFile.png"));
        bar->addSeparator();
        bar->addAction(ToolAction(&window, "Emergency", icons + "Emergency.png"));
    }
    file->addActions(bar->actions());
    window.setCentralWidget(new WelcomePane);
    window.statusBar()->addWidget(new StatusIndicators, 0);
    window.resize(1200, 800);
}

}  // namespace

class WelcomePaneTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        AppEdition::Set(AppEdition::Kernwell);
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("path");
        for (const char* path :
             {":/images/Status/Good.png", ":/images/Status/NotGood.png", ":/images/Status/Error.png",
              ":/images/Welcome/NewProject.png", ":/images/Welcome/Documentation.png",
              ":/images/Welcome/Openproject.png", ":/images/Welcome/Support.png",
              ":/images/Welcome/OpenRecentProject.png", "://images/banner/BannerRightMid.png",
              "://images/banner/Kernwell-TopLeftBanner.png", "://images/banner/ZarnithDrune-Client-TopLeftBanner.png",
              ":/images/Menu_Toolbar/NewProject.png", ":/images/Menu_Toolbar/OpenProject.png",
              ":/images/Menu_Toolbar/SaveProject.png", ":/images/Menu_Toolbar/SaveAs.png",
              ":/images/Menu_Toolbar/ConnectProbe.png", ":/images/Menu_Toolbar/Settings.png",
              ":/images/Menu_Toolbar/DownloadFile.png", ":/images/Menu_Toolbar/Emergency.png",
              ":/images/Menu_Toolbar/Kernwell.png", ":/images/Menu_Toolbar/Analyzer.png", ":/images/ram.png",
              ":/images/help.png"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }

    void pictures()
    {
        WelcomePane pane;  // registers the pictures
        QFETCH(QString, path);
        QVERIFY(!QPixmap(path).isNull());
    }

    void entries_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QPoint>("cell");  // column, row
        QTest::addColumn<int>("signal");   // index into the five spies
        const int kw = AppEdition::Kernwell, dc = AppEdition::DruneClient;
        QTest::newRow("create") << kw << "createNewProject" << "Create New Project"
                                << "A wizard will help you create a new project." << QPoint(0, 0) << 0;
        QTest::newRow("getting started") << kw << "gettingStarted" << "Getting Started"
                                         << "Detailed information about Zarnith." << QPoint(1, 0) << 3;
        QTest::newRow("open") << kw << "openProject" << "Open Project" << "Open an existing project." << QPoint(0, 1)
                              << 1;
        QTest::newRow("knowledge base") << kw << "knowledgeBase" << "Knowledge Base" << "Online knowledge base."
                                        << QPoint(1, 1) << 4;
        QTest::newRow("recent") << kw << "openRecent" << "Open Recent Project" << "Open an recently used project."
                                << QPoint(0, 2) << 2;
        QTest::newRow("client open") << dc << "openProject" << "Open Project" << "Open an existing project."
                                     << QPoint(0, 0) << 1;
        QTest::newRow("client recent") << dc << "openRecent" << "Open Recent Project"
                                       << "Open an recently used project." << QPoint(0, 1) << 2;
        QTest::newRow("client getting started") << dc << "gettingStarted" << "Getting Started"
                                                << "Detailed information about Zarnith." << QPoint(1, 0) << 3;
        QTest::newRow("client knowledge base") << dc << "knowledgeBase" << "Knowledge Base"
                                               << "Online knowledge base." << QPoint(1, 1) << 4;
    }

    // Icon and link of one entry each emit the entry's signal once, and
    // nothing else.
    void entries()
    {
        QFETCH(int, edition);
        QFETCH(QString, name);
        QFETCH(int, signal);
        AppEdition::Set(AppEdition::Id(edition));
        WelcomePane pane;
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));

        auto* link = pane.findChild<ClickableLabel*>(name + "_label");
        auto* icon = pane.findChild<ClickableLabel*>(name + "_icon");
        auto* about = pane.findChild<QLabel*>(name + "_description");
        QVERIFY(link && icon && about);
        QTEST(PlainText(link->text()), "title");
        QVERIFY(link->text().contains(QLatin1String("underline")));
        QVERIFY(link->text().contains(QLatin1String("#87cdde"), Qt::CaseInsensitive));
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QTEST(PlainText(about->text()), "description");
        QVERIFY(about->wordWrap());
        QCOMPARE(icon->size(), QSize(64, 64));
        QVERIFY(!icon->pixmap(Qt::ReturnByValue).isNull());
        QTEST(CellOf(pane, name + "_label"), "cell");

        QList<QSignalSpy*> spies{new QSignalSpy(&pane, &WelcomePane::NewProjectFile),
                                 new QSignalSpy(&pane, &WelcomePane::OpenProjectFile),
                                 new QSignalSpy(&pane, &WelcomePane::OpenRecentProjectFile),
                                 new QSignalSpy(&pane, &WelcomePane::GettingsStarted),
                                 new QSignalSpy(&pane, &WelcomePane::KnowledgeBase)};
        Click(icon);
        QCOMPARE(spies[signal]->count(), 1);
        Click(link);
        QCOMPARE(spies[signal]->count(), 2);
        for (int i = 0; i < spies.size(); ++i)
            if (i != signal)
                QCOMPARE(spies[i]->count(), 0);
        qDeleteAll(spies);
    }

    void clientHasNoCreateEntry()
    {
        AppEdition::Set(AppEdition::DruneClient);
        WelcomePane pane;
        for (const char* gone : {"createNewProject_label", "createNewProject_icon", "createNewProject_description"})
            QVERIFY(!pane.findChild<QWidget*>(gone));
        auto* grid = pane.findChild<QGridLayout*>(QStringLiteral("gridLayout"));
        QCOMPARE(grid->count(), 4);
        QVERIFY(grid->itemAtPosition(0, 0));
        QVERIFY(!grid->itemAtPosition(2, 0));
        QCOMPARE(pane.findChildren<ClickableLabel*>().size(), 4 * 2 + 2);  // entries and banner pictures
    }

    void paneLayout()
    {
        WelcomePane pane;
        QCOMPARE(pane.sizeHint(), QSize(750, 375));
        QCOMPARE(pane.objectName(), QStringLiteral("WelcomePane"));
        auto* banner = pane.findChild<Banner*>(QStringLiteral("banner_widget"));
        QVERIFY(banner);
        auto* outer = qobject_cast<QBoxLayout*>(pane.layout());
        QCOMPARE(outer->objectName(), QStringLiteral("verticalLayout_7"));
        QCOMPARE(outer->stretch(1), 1);
        QCOMPARE(outer->stretch(3), 2);
    }

    void bannerPictures_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("leftPicture");
        QTest::newRow("Kernwell") << int(AppEdition::Kernwell) << ":/images/banner/Kernwell-TopLeftBanner.png";
        QTest::newRow("Drune Client") << int(AppEdition::DruneClient)
                                      << ":/images/banner/ZarnithDrune-Client-TopLeftBanner.png";
    }

    void bannerPictures()
    {
        QFETCH(int, edition);
        QFETCH(QString, leftPicture);
        AppEdition::Set(AppEdition::Id(edition));
        Banner banner;
        banner.resize(1000, banner.height());
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        auto pictures = banner.findChildren<ClickableLabel*>();
        QCOMPARE(pictures.size(), 2);
        std::sort(pictures.begin(), pictures.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        QCOMPARE(pictures[0]->x(), 0);
        QCOMPARE(pictures[1]->geometry().right(), banner.width() - 1);
        QCOMPARE(pictures[0]->pixmap(Qt::ReturnByValue).toImage(), QImage(leftPicture).convertToFormat(
                                                                      pictures[0]->pixmap(Qt::ReturnByValue).toImage().format()));
        for (QWidget* w : banner.findChildren<QWidget*>())
            QCOMPARE(w->objectName(), QStringLiteral("banner"));
    }

    // Wherever the strip is clicked, the maker's home page opens once.
    void bannerOpensWebSite()
    {
        UrlCatcher catcher;
        Banner banner;
        banner.resize(1400, banner.height());
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        auto pictures = banner.findChildren<ClickableLabel*>();
        std::sort(pictures.begin(), pictures.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        ClickableLabel* left = pictures[0];

        QTest::mousePress(left, Qt::LeftButton, Qt::NoModifier, left->rect().center());
        QVERIFY(!left->styleSheet().contains(QLatin1String("sunken")));
        QTest::mouseRelease(left, Qt::LeftButton, Qt::NoModifier, left->rect().center());
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QString::fromLatin1(MakerLinks::HomePage))});

        for (const QPoint pos : {QPoint(banner.width() - 20, 10), QPoint(left->width() + 30, 10)}) {
            catcher.urls.clear();
            QWidget* target = banner.childAt(pos);
            QVERIFY(target);
            Click(target, target->mapFrom(&banner, pos));
            QCOMPARE(catcher.urls.size(), 1);
        }

        catcher.urls.clear();
        banner.OpenWebSite();
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(Banner::WebSite())});
        QVERIFY(QUrl(Banner::WebSite()).isValid());
        QCOMPARE(QUrl(Banner::WebSite()).scheme(), QStringLiteral("https"));
    }

    // A right click on the tool bar opens nothing; on a plain tool bar the
    // same click reaches the window's tool-bar menu.
    void toolBarHasNoContextMenu()
    {
        MenuWatchingWindow window;
        auto* plain = new QToolBar(&window);
        auto* bar = new ToolBarWithoutContextMenu(&window);
        window.addToolBar(plain);
        window.addToolBar(bar);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto rightClick = [](QWidget* w) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
            QCoreApplication::sendEvent(w, &event);
        };
        rightClick(plain);
        QCOMPARE(window.menus, 1);
        rightClick(bar);
        QCOMPARE(window.menus, 1);
    }

    void look_data()
    {
        QTest::addColumn<int>("edition");
        QTest::newRow("Kernwell") << int(AppEdition::Kernwell);
        QTest::newRow("Drune Client") << int(AppEdition::DruneClient);
    }

    // The pane in a window of the main program's size and at its own size
    // hint: every text fits.
    void look()
    {
        QFETCH(int, edition);
        AppEdition::Set(AppEdition::Id(edition));
        QMainWindow window;
        BuildFrame(window, edition == AppEdition::DruneClient);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList clipped = WidgetLook::Clipped(&window);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join('\n')));
        for (QAction* action : window.findChild<ToolBarWithoutContextMenu*>()->actions())
            QVERIFY(action->isSeparator() || !action->icon().isNull());
        WidgetLook::Snapshot(&window, QStringLiteral("frame-%1").arg(edition));

        WelcomePane pane;
        pane.resize(pane.sizeHint());
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        clipped = WidgetLook::Clipped(&pane);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join('\n')));
        WidgetLook::Snapshot(&pane, QStringLiteral("pane-%1").arg(edition));

        // A style sheet set after construction, as the main window does with
        // the application's, still leaves every text its room, down to the
        // smallest size of the window.
        window.setStyleSheet(QStringLiteral("QLabel { font-size: 15pt; }"));
        QCoreApplication::processEvents();
        window.resize(window.minimumSizeHint());
        QVERIFY2(ZarTest::WaitFor([&] { return WidgetLook::Clipped(&window).isEmpty(); }, 5000),
                 qPrintable(WidgetLook::Clipped(&window).join('\n')));
        WidgetLook::Snapshot(&window, QStringLiteral("styled-%1").arg(edition));
    }
};

ZAR_TEST(WelcomePaneTest)
#include "tst_welcomepane.moc"

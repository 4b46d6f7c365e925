// The remote session log as the user opens it from a session's dot: the
// capture client's log read in the background from a stand-in unit-client
// instance on loopback, the busy state while it loads, and a session that
// cannot deliver it.

#include "ZarTest.h"

#include "halvern/HDruneIntf.h"
#include "halvern/HSession.h"
#include "halvern/HalvernCfg.h"
#include "halvern/ui/HSessionLogDialog.h"
#include "standins/unitclient/UnitClientStandin.h"

#include "common/ZarCircularProgress.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>

class SessionLogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheLogScrolledToItsEnd()
    {
        UnitClientStandin client;
        QVERIFY(client.Start());
        QByteArray log = "<html><body>";
        for (int i = 0; i < 200; ++i)
            log += "<p>line " + QByteArray::number(i) + "</p>";
        log += QStringLiteral("<p>Größe µs</p></body></html>").toUtf8();
        client.SetLog(log);
        HalvernCfg project;
        project.SetMode(HalvernCfg::Probe);
        HIp ip(true);
        ip.SetProjectFile(QStringLiteral("/designs/board.dpf"));
        HSession session(&project);
        session.SetIp(&ip);
        QVERIFY(session.DruneIntf()->CreateChannel(QHostAddress::LocalHost, client.Port()).IsEmpty());

        HSessionLogDialog dialog(&session);
        QStringList errors;
        connect(&dialog, &HSessionLogDialog::Log, this,
                [&](const QString& text, ZarLog::MessageType, bool) { errors << text; });
        dialog.show();
        auto* state = dialog.findChild<QLabel*>(QStringLiteral("state_label"));
        auto* refresh = dialog.findChild<QPushButton*>(QStringLiteral("refresh_pushButton"));
        auto* browser = dialog.findChild<QTextBrowser*>(QStringLiteral("textBrowser"));
        if (dialog.Loading()) {
            QCOMPARE(state->text(), QStringLiteral("Loading log file..."));
            QVERIFY(!refresh->isEnabled());
            QCOMPARE(dialog.Indicator()->color(), QColor(255, 192, 0));
        }
        QVERIFY(ZarTest::WaitFor([&] { return !dialog.Loading(); }));
        QVERIFY(refresh->isEnabled());
        QCOMPARE(state->text(), QString());
        QVERIFY(browser->toPlainText().contains(QStringLiteral("line 199")));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Größe µs")));
        QCOMPARE(browser->verticalScrollBar()->value(), browser->verticalScrollBar()->maximum());
        QVERIFY(client.Calls().contains(QStringLiteral("GetDruneFile /designs/board_CC.dpf.html")));
        QVERIFY(errors.isEmpty());

        // Refresh empties the browser at once and reads again.
        QTest::mouseClick(refresh, Qt::LeftButton);
        QVERIFY(dialog.Loading() || !browser->toPlainText().isEmpty());
        QVERIFY(ZarTest::WaitFor([&] { return !dialog.Loading(); }));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("line 0")));
    }

    void sessionWithoutClientLogsOneError()
    {
        HalvernCfg project;
        project.SetMode(HalvernCfg::Drune);
        HSession session(&project);
        HSessionLogDialog dialog(&session);
        QStringList errors;
        connect(&dialog, &HSessionLogDialog::Log, this, [&](const QString& text, ZarLog::MessageType type, bool) {
            if (type == ZarLog::Error)
                errors << text;
        });
        dialog.resize(600, 400);
        dialog.show();
        if (dialog.Loading()) {
            // The indicator stays in the middle while the dialog resizes.
            dialog.resize(900, 500);
            QCOMPARE(dialog.Indicator()->geometry().center(), QRect(0, 0, 900, 500).center());
        }
        QVERIFY(ZarTest::WaitFor([&] { return !dialog.Loading(); }));
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().startsWith(QStringLiteral("Failed to read the log file.")));
        QVERIFY(dialog.findChild<QTextBrowser*>(QStringLiteral("textBrowser"))->toPlainText().isEmpty());
    }

    void closingDuringAReadIsSafe()
    {
        UnitClientStandin client;
        QVERIFY(client.Start());
        client.SetLog(QByteArray(200000, 'x'));
        HalvernCfg project;
        project.SetMode(HalvernCfg::Probe);
        HIp ip(true);
        ip.SetProjectFile(QStringLiteral("/d/b.dpf"));
        HSession session(&project);
        session.SetIp(&ip);
        QVERIFY(session.DruneIntf()->CreateChannel(QHostAddress::LocalHost, client.Port()).IsEmpty());
        for (int i = 0; i < 5; ++i) {
            auto* dialog = new HSessionLogDialog(&session);
            dialog->show();
            delete dialog;
        }
        QCoreApplication::processEvents();
    }
};

ZAR_TEST(SessionLogTest)
#include "tst_sessionlog.moc"

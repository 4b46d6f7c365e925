#include "ZarTest.h"
#include "WidgetLook.h"

#include "admin/MemoryAllocationUi.h"
#include "app/LogicalUnitMemConfigDialog.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>

class MemConfigDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void form()
    {
        QWidget owner;
        auto* dialog = new LogicalUnitMemConfigDialog(&owner);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Memory Allocation"));
        QCOMPARE(dialog->size(), QSize(1000, 600));
        QVERIFY(!dialog->Applied());
        QVERIFY(dialog->Editor());
        QCOMPARE(dialog->Editor()->parent(), dialog);
        QVERIFY(dialog->MemoryConfig().isEmpty());

        dialog->Editor()->SetTotalMemory(4096);
        dialog->Editor()->SetEntries({{QStringLiteral("Capture Unit 0"), 64, 2048},
                                      {QStringLiteral("Capture Unit 1"), 16, 1024},
                                      {QStringLiteral("Capture Unit 2"), 128, 512}});
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY2(WidgetLook::Clipped(dialog).isEmpty(), qPrintable(WidgetLook::Clipped(dialog).join('\n')));
        WidgetLook::Snapshot(dialog, QStringLiteral("LogicalUnitMemConfigDialog"));

        // The editor goes with the dialog.
        QPointer<MemoryAllocationUi> editor = dialog->Editor();
        delete dialog;
        QVERIFY(editor.isNull());
    }

    // Keys from 0 without gaps, in entry order, the sizes in MBytes.
    void applyHandsBackTheMap()
    {
        LogicalUnitMemConfigDialog dialog;
        dialog.Editor()->SetTotalMemory(1000);
        dialog.Editor()->SetEntries({{"a", 8, 500}, {"b", 8, 0}, {"c", 0, 300}});
        QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QPushButton*>("apply_pushButton")->click(); });
        dialog.exec();
        QVERIFY(dialog.Applied());
        const QMap<int, quint32> config = dialog.MemoryConfig();
        QCOMPARE(config.keys(), (QList<int>{0, 1, 2}));
        QCOMPARE(config.values(), (QList<quint32>{500, 0, 300}));
    }

    void cancelOrCloseLeaveItUnapplied()
    {
        {
            LogicalUnitMemConfigDialog dialog;
            QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QPushButton*>("cancel_pushButton")->click(); });
            dialog.exec();
            QVERIFY(!dialog.Applied());
        }
        {
            LogicalUnitMemConfigDialog dialog;
            QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
            dialog.exec();
            QVERIFY(!dialog.Applied());
        }
    }
};

ZAR_TEST(MemConfigDialogTest)
#include "tst_memconfigdialog.moc"

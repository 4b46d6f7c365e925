#include "ZarTest.h"

#include "insertion/VivadoNotRespondingDialog.h"
#include "insertion/VivadoResumingLinkDialog.h"

#include "ModalDialogs.h"

#include <QLabel>
#include <QMovie>


class VivadoLinkDialogsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void abortLinkCloses()
    {
        VivadoNotRespondingDialog dialog;
        WhenShown<VivadoNotRespondingDialog>([](QWidget* shown) { QVERIFY(Press(shown, "linkAborted_pushButton")); });
        dialog.exec();
        QVERIFY(dialog.LinkAborted());
    }

    void abortWhileResumingClosesBoth()
    {
        VivadoNotRespondingDialog dialog;
        WhenShown<VivadoNotRespondingDialog>([](QWidget* shown) {
            WhenShown<VivadoResumingLinkDialog>(
                [](QWidget* resuming) { QVERIFY(Press(resuming, "abort_pushButton")); });
            QVERIFY(Press(shown, "tryToResume_pushButton"));
        });
        dialog.exec();
        QVERIFY(dialog.LinkAborted());
        QVERIFY(!dialog.ResumingDialog());
    }

    void linkComingBackClosesBoth()
    {
        VivadoNotRespondingDialog dialog;
        WhenShown<VivadoNotRespondingDialog>([&dialog](QWidget* shown) {
            WhenShown<VivadoResumingLinkDialog>([&dialog](QWidget*) {
                // A link still down changes nothing.
                dialog.VivadoConnected(false);
                QVERIFY(dialog.ResumingDialog()->isVisible());
                dialog.VivadoConnected(true);
            });
            QVERIFY(Press(shown, "tryToResume_pushButton"));
        });
        dialog.exec();
        QVERIFY(!dialog.LinkAborted());
        QVERIFY(!dialog.isVisible());
    }

    void formsEndOnlyThroughTheirButtons()
    {
        VivadoNotRespondingDialog notResponding;
        VivadoResumingLinkDialog resuming;
        for (QDialog* dialog : {static_cast<QDialog*>(&notResponding), static_cast<QDialog*>(&resuming)}) {
            QVERIFY(dialog->windowFlags() & Qt::CustomizeWindowHint);
            QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
            QVERIFY(!(dialog->windowFlags() & Qt::WindowMinMaxButtonsHint));
        }
        QCOMPARE(notResponding.windowTitle(), QStringLiteral("Vivado not Responding"));
        QCOMPARE(resuming.windowTitle(), QStringLiteral("Trying to Resume Link..."));
        QVERIFY(!resuming.Aborted());
        // The animation is there and moves.
        auto* label = resuming.findChild<QLabel*>(QStringLiteral("movie_label"));
        QVERIFY(label && label->movie());
        QVERIFY(label->movie()->isValid());
        QVERIFY(label->movie()->frameCount() > 1);
        QCOMPARE(label->movie()->state(), QMovie::Running);
    }
};

ZAR_TEST(VivadoLinkDialogsTest)
#include "tst_vivadolinkdialogs.moc"

#include "ZarTest.h"

#include "insertion/VivadoNotRespondingDialog.h"
#include "insertion/VivadoResumingLinkDialog.h"

#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QTimer>

namespace {

// Runs step on the modal dialog of that class as soon as it is shown.
template <typename Dialog>
void WhenShown(const std::function<void(Dialog*)>& step)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        step(dialog);
    });
    timer->start();
}

void Click(QWidget* dialog, const char* button)
{
    auto* pushButton = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
    QVERIFY(pushButton);
    pushButton->click();
}

}  // namespace

class VivadoLinkDialogsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void abortLinkCloses()
    {
        VivadoNotRespondingDialog dialog;
        WhenShown<VivadoNotRespondingDialog>([](QWidget* shown) { Click(shown, "linkAborted_pushButton"); });
        dialog.exec();
        QVERIFY(dialog.LinkAborted());
    }

    void abortWhileResumingClosesBoth()
    {
        VivadoNotRespondingDialog dialog;
        WhenShown<VivadoNotRespondingDialog>([](QWidget* shown) {
            WhenShown<VivadoResumingLinkDialog>([](QWidget* resuming) { Click(resuming, "abort_pushButton"); });
            Click(shown, "tryToResume_pushButton");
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
            Click(shown, "tryToResume_pushButton");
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

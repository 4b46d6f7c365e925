#include "ZarTest.h"

#include "common/AppPersistentSettings.h"
#include "common/ZarMsgBox.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnits.h"
#include "coreinsertion/CfgDBGuiQuestions.h"
#include "coreinsertion/SelectTargetPlatformDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

const QString ToolPathKey = QStringLiteral("Vivado/Path");

QString WriteProject(const QString& name, const QString& text)
{
    const QString path = ZarTest::ScratchDir() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        return QString();
    return path;
}

// Acts on the first visible top-level widget of type W while a modal loop
// runs, then stops.
template <class W>
class ModalActor : public QObject
{
public:
    explicit ModalActor(std::function<void(W*)> act) : act(std::move(act))
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* target = qobject_cast<W*>(w);
                if (target && target->isVisible()) {
                    timer.stop();
                    ++seen;
                    this->act(target);
                    return;
                }
            }
        });
        timer.start(5);
    }
    int seen = 0;

private:
    std::function<void(W*)> act;
    QTimer timer;
};

}  // namespace

class SelectTargetPlatformTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(true); }
    void cleanup()
    {
        CfgDB::SetQuestions(nullptr);
        ZarMsgBox::setGuiEnabled(true);
        AppPersistentSettings().remove(ToolPathKey);
    }

    void undefinedPlatformProposesDrune()
    {
        CfgDB project;
        SelectTargetPlatformDialog dialog(&project);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Target Platform"));
        QVERIFY(dialog.isModal());
        QComboBox* combo = dialog.PlatformComboBox();
        QStringList names;
        for (int i = 0; i < combo->count(); ++i)
            names.append(combo->itemText(i));
        QCOMPARE(names, QStringList({"ZP-1", "ZP-2", "ZP-3", "Drune"}));
        QCOMPARE(combo->currentIndex(), 3);
        QVERIFY(dialog.ExplanationLabel()->text().startsWith(
            QStringLiteral("The target platform is not defined in the project file.")));
        QVERIFY(dialog.ExplanationLabel()->text().contains(QStringLiteral("\n\nBy default, the 'Drune' platform")));
        QCOMPARE(dialog.ApplyButton()->text(), QStringLiteral("Apply"));
        auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("cancel_pushButton"));
        QVERIFY(cancel);
        dialog.show();
        QVERIFY(!cancel->isVisible());
        bool labelFound = false;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            labelFound = labelFound || label->text() == QLatin1String("Target platform");
        QVERIFY(labelFound);

        dialog.ApplyButton()->click();
        QCOMPARE(project.TargetPlatform(), 3);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void escapeLeavesTheDialogOpen()
    {
        CfgDB project;
        project.SetTargetPlatform(-1);
        SelectTargetPlatformDialog dialog(&project);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QCOMPARE(project.TargetPlatform(), -1);
        dialog.ApplyButton()->click();
        QCOMPARE(project.TargetPlatform(), 3);
    }

    void knownPlatformIsPreselected()
    {
        CfgDB project;
        project.SetTargetPlatform(CfgDB::PlatformZp2);
        SelectTargetPlatformDialog dialog(&project);
        QCOMPARE(dialog.PlatformComboBox()->currentIndex(), 1);
        QCOMPARE(dialog.ExplanationLabel()->text(), QString());
        dialog.PlatformComboBox()->setCurrentIndex(0);
        dialog.reject();  // closed without Apply
        QCOMPARE(project.TargetPlatform(), 1);
        dialog.ApplyButton()->click();
        QCOMPARE(project.TargetPlatform(), 0);
    }

    void loadAsksThroughTheDialog()
    {
        CfgDBGuiQuestions::Install();
        const QString path = WriteProject(QStringLiteral("noplatform.dpf"), QStringLiteral("<Cfg/>"));
        QVERIFY(!path.isEmpty());

        ModalActor<SelectTargetPlatformDialog> apply([](SelectTargetPlatformDialog* d) {
            d->PlatformComboBox()->setCurrentIndex(1);
            d->ApplyButton()->click();
        });
        CfgDB project;
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(apply.seen, 1);
        QCOMPARE(project.TargetPlatform(), 1);
        QCOMPARE(project.CoreInsertion()->CaptureUnits()->IpTopology(), 0);

        ModalActor<SelectTargetPlatformDialog> close([](SelectTargetPlatformDialog* d) { d->close(); });
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(close.seen, 1);
        QCOMPARE(project.TargetPlatform(), -1);
    }

    void noDialogWithoutMessageBoxes()
    {
        CfgDBGuiQuestions::Install();
        ZarMsgBox::setGuiEnabled(false);
        const QString path = WriteProject(QStringLiteral("headless.dpf"),
                                          QStringLiteral(R"(<Cfg><CoreInsertion><RunInsertion EdaToolPath="/p"/>)"
                                                         R"(</CoreInsertion></Cfg>)"));
        AppPersistentSettings().setValue(ToolPathKey, QStringLiteral("/s"));
        ModalActor<QDialog> any([](QDialog* d) { d->reject(); });
        CfgDB project;
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(project.TargetPlatform(), -1);
        QCOMPARE(AppPersistentSettings().value(ToolPathKey).toString(), QStringLiteral("/s"));
        QCOMPARE(any.seen, 0);
    }

    void toolPathQuestion_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("setting");
        QTest::newRow("yes") << int(QMessageBox::Yes) << "/opt/new-vivado";
        QTest::newRow("no") << int(QMessageBox::No) << "/opt/vivado";
    }
    void toolPathQuestion()
    {
        QFETCH(int, button);
        QFETCH(QString, setting);
        CfgDBGuiQuestions::Install();
        AppPersistentSettings().setValue(ToolPathKey, QStringLiteral("/opt/vivado"));
        const QString path = WriteProject(QStringLiteral("tool-%1.dpf").arg(button),
                                          QStringLiteral(R"(<Cfg TargetPlatform="ZP-1"><CoreInsertion>)"
                                                         R"(<RunInsertion EdaToolPath="/opt/new-vivado"/>)"
                                                         R"(</CoreInsertion></Cfg>)"));
        QString asked;
        ModalActor<QMessageBox> answer([&](QMessageBox* box) {
            asked = box->text();
            box->button(QMessageBox::StandardButton(button))->click();
        });
        CfgDB project;
        QCOMPARE(project.Load(path), 0u);
        QCOMPARE(answer.seen, 1);
        QVERIFY(asked.contains(QStringLiteral("\"/opt/new-vivado\"")));
        QVERIFY(asked.contains(QStringLiteral("\"/opt/vivado\"")));
        QCOMPARE(AppPersistentSettings().value(ToolPathKey).toString(), setting);
        QCOMPARE(project.CoreInsertion()->RunInsertion()->EdaToolPath(), QStringLiteral("/opt/new-vivado"));
    }
};

ZAR_TEST(SelectTargetPlatformTest)
#include "tst_selecttargetplatform.moc"

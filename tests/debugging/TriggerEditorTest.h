// Helpers for the trigger editor tests: a project with capture units over
// named probes, the user's clicks on picture labels, values typed into a
// condition's editor, and the answer to a modal dialog or message box.
#pragma once

#include "CaptureTestProject.h"

#include "common/ZarLabels.h"
#include "common/ZarMsgBox.h"
#include "debugging/EquationOperation.h"
#include "debugging/EquationWidget.h"
#include "debugging/ValueWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

namespace TriggerEditorTest {

using CaptureTestProject::FixtureSignal;

// Units over the probes, each with one data group; storage qualification
// as given.
inline void AddUnits(CfgDB& project, int count, const QList<FixtureSignal>& probes, bool storageQualification = true)
{
    CaptureTestProject::AddCaptureUnits(project, count, probes, QStringLiteral("DRS-0001"), 1);
    for (int u = 0; u < count; ++u)
        project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(u)->SetStorageQualification(storageQualification);
}

inline CfgDBTriggerSettings* Settings(CfgDB& project, int unit)
{
    return project.DesignDebugging()->CaptureUnitSettingsAt(unit)->TriggerSettings().TriggerSettingsAt(0);
}

// A press and release on a picture label, as a click.
inline void Click(QWidget* label)
{
    QTest::mouseClick(label, Qt::LeftButton);
}

// Runs act on the first modal widget that opens (a dialog run by exec),
// within the call that opens it.
inline void OnModal(const std::function<void(QWidget*)>& act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act]() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

// The texts of message boxes while boxes are off (they go to the message
// channel instead).
struct BoxTexts
{
    QSignalSpy spy{ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel};
    BoxTexts() { ZarMsgBox::setGuiEnabled(false); }
    ~BoxTexts() { ZarMsgBox::setGuiEnabled(true); }
    QStringList Texts() const
    {
        QStringList texts;
        for (const QList<QVariant>& args : spy)
            texts << args.at(0).toString();
        return texts;
    }
};

// The row's value editor: the keys typed, then Return.
inline void TypeValue(EquationOperation* operation, int index, const QString& keys)
{
    LineEditWithContextMenu* line = operation->ValueEditor(index)->Editor();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, keys);
    QTest::keyClick(line, Qt::Key_Return);
}

// The operator chosen in the row's box, as the user picks it.
inline bool ChooseOperator(EquationOperation* operation, const QString& text)
{
    const int index = operation->OperatorBox()->findText(text, Qt::MatchExactly);
    if (index < 0)
        return false;
    operation->OperatorBox()->setCurrentIndex(index);
    return true;
}

inline int RowOf(EquationWidget* pane, const QString& name)
{
    return pane->SignalRows().indexOf(name);
}

}  // namespace TriggerEditorTest

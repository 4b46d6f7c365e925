// A project with one capture unit of the standard IP and its first data
// group, for the data group page, its signal list and the net dialog.
#pragma once

#include "ZarTest.h"

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"

#include "common/ZarMsgBox.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

struct CaptureFixture
{
    CaptureFixture()
    {
        project.CoreInsertion()->SetIpType(0);
        unit = project.CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
        group = unit->DataGroupAt(0);
    }

    // Appends signals of the given widths, named after their position.
    void AddSignals(int count, int width = 1, bool trigger = true)
    {
        for (int i = 0; i < count; ++i) {
            const int n = group->NrOfSignals();
            const QString name = width == 1 ? QStringLiteral("s%1").arg(n)
                                            : QStringLiteral("s%1[%2..0]").arg(n).arg(width - 1);
            CfgDBProbe* probe = project.ProbesDictionary()->AddProbe(name, width);
            group->AddSignal(new CfgDBCaptureUnitSignal(probe, true, trigger));
        }
        unit->UpdateMaxGroupWidths();
    }

    QStringList Names() const
    {
        QStringList names;
        for (const CfgDBCaptureUnitSignal* signal : group->Signals())
            names.append(signal->Probe()->Name());
        return names;
    }

    CfgDB project;
    CfgDBCaptureUnit* unit = nullptr;
    CfgDBDataGroup* group = nullptr;
};

// Picks the entry of that text in the next popup menu that opens.
inline void ChooseInNextMenu(const QString& entry)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        for (QAction* action : menu->actions())
            if (action->text() == entry) {
                action->trigger();
                break;
            }
        menu->close();
    });
    timer->start();
}

// Collects what message boxes would have said while boxes are off.
struct BoxTexts
{
    BoxTexts()
    {
        ZarMsgBox::setGuiEnabled(false);
        QObject::connect(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel, &receiver,
                         [this](const QString& text) { texts.append(text); });
    }
    QObject receiver;
    QStringList texts;
};

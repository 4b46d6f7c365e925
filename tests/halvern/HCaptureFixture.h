// A Halvern project of two units for capture tests: unit "Alpha" with IP 1
// (capture units A at 250 MHz, B at 100 MHz and D) and unit "Beta" with IP 2
// (capture unit C); signal sA of A is the trigger signal, sA, sB and sC are
// selected. Each IP's session reaches its own stand-in unit client.
#pragma once

#include "halvern/HCapture.h"
#include "halvern/HCaptureActions.h"
#include "halvern/HDruneIntf.h"
#include "halvern/HTrigger.h"
#include "halvern/HalvernCfg.h"
#include "standins/unitclient/UnitClientStandin.h"

#include <QStringList>

#include <memory>

struct HCaptureFixture
{
    HalvernCfg project;
    HIp* ip1 = nullptr;
    HIp* ip2 = nullptr;
    HCaptureUnit* a = nullptr;
    HCaptureUnit* b = nullptr;
    HCaptureUnit* c = nullptr;
    HCaptureUnit* d = nullptr;
    HSignal* sA = nullptr;
    HSignal* sB = nullptr;
    HSignal* sC = nullptr;

    HCaptureFixture()
    {
        project.SetMode(HalvernCfg::Drune);
        ip1 = AddUnit(QStringLiteral("Alpha"), QStringLiteral("ip1"), 1);
        ip2 = AddUnit(QStringLiteral("Beta"), QStringLiteral("ip2"), 2);
        a = AddCaptureUnit(ip1, QStringLiteral("A"), 250000000, &sA);
        b = AddCaptureUnit(ip1, QStringLiteral("B"), 100000000, &sB);
        d = AddCaptureUnit(ip1, QStringLiteral("D"), 50000000, nullptr);
        c = AddCaptureUnit(ip2, QStringLiteral("C"), 100000000, &sC);
        sA->SetTrigger(true);
        sA->GetTrigger()->SetOperation(1);
        sA->GetTrigger()->SetValue1(QStringLiteral("5"));
        sA->GetTrigger()->SetValue1Radix(QStringLiteral("hex"));
        sA->GetTrigger()->SetValue2Radix(QStringLiteral("dec"));
        project.TriggerSignals()->Append(sA);
        for (HSignal* signal : {sA, sB, sC})
            project.SelectedSignals().Append(signal);
    }

    HIp* AddUnit(const QString& name, const QString& ipName, qint32 slot)
    {
        auto* unit = new HDrune(true);
        unit->SetName(name);
        unit->SetAddress(QHostAddress::LocalHost);
        auto* ip = new HIp(true);
        ip->SetName(ipName);
        ip->SetSlot(slot);
        ip->SetConnector(1);
        ip->SetProjectFile(QStringLiteral("/projects/%1.dpf").arg(ipName));
        unit->Ips().Append(ip);
        project.Drunes().All().append(unit);
        project.Drunes().Selected().append(unit);
        return ip;
    }

    HCaptureUnit* AddCaptureUnit(HIp* ip, const QString& name, quint64 frequency, HSignal** selected)
    {
        auto* unit = new HCaptureUnit(ip, true);
        unit->SetName(name);
        unit->SetSamplingFrequency(frequency);
        auto* group = new HDataGroup(unit, true);
        group->SetName(QStringLiteral("dg") + name);
        auto* signal = new HSignal(group);
        signal->SetName(QStringLiteral("s") + name);
        signal->SetWidth(1);
        signal->SetBitOffset(0);
        signal->SetSelected(selected != nullptr);
        group->AddSignal(signal);
        unit->AddDataGroup(group);
        ip->AddCaptureUnit(unit);
        if (selected)
            *selected = signal;
        return unit;
    }
};

// The capture's actions, one line each ("state 0 Preparing capture...",
// "widgets 7:0"), deleted as they come.
struct ActionRecorder
{
    QStringList lines;
    void Take(HAction* action)
    {
        if (action->Type() == HActionType::CaptureState) {
            auto* state = static_cast<HCaptureActionState*>(action);
            lines << QStringLiteral("state %1 %2").arg(qint64(state->percent == HCaptureActionState::NoPercent ? -1 : qint64(state->percent))).arg(state->message);
        } else if (action->Type() == HActionType::Widgets) {
            QStringList items;
            for (const auto& item : static_cast<HAWidgets*>(action)->items)
                items << QStringLiteral("%1:%2").arg(item.first).arg(item.second);
            lines << QStringLiteral("widgets ") + items.join(QLatin1Char(' '));
        } else if (action->Type() == HActionType::ConnectionStatus) {
            auto* status = static_cast<HConnectionStatusAction*>(action);
            lines << QStringLiteral("status '%1' start=%2 stop=%3")
                         .arg(status->message)
                         .arg(status->startSpinning)
                         .arg(status->stopSpinning);
        } else {
            lines << QStringLiteral("action %1").arg(action->Type());
        }
        // Waiters are released, as the queue would.
        action->SetDone(true);
        delete action;
    }
};

// The netlist-flow Kintex-7 link that the insertion tests share, on the
// sample device database of the link pages (whose Kintex-7 part has its
// transceiver pins): one upstream lane on bank 115 (first transmit pin
// AA1), a transceiver downstream link, a 125 MHz reference clock on bank 115
// at 6.25 Gb/s.
#pragma once

#include "ZarTest.h"

#include "config/CfgDBLinkSettings.h"
#include "config/FpgaDb.h"

inline void OpenSampleDeviceDatabase()
{
    FpgaDb::Instance()->Open(ZarTest::SourceDir() + QStringLiteral("/tests/coreinsertion/data/FpgaDb/FpgaDb.xml"));
    FpgaDb::Instance()->UsingPartSlot(QStringLiteral("xc7k325tffg900-2"));
}

inline void SetKintex7Link(CfgDBLinkSettings* link)
{
    link->Fpga().SetFamily(QStringLiteral("Kintex-7"));
    link->Fpga().SetSpeedGrade(QStringLiteral("-2"));
    link->Fpga().SetPackage(QStringLiteral("ffg900"));
    link->Fpga().SetPartText(QStringLiteral("xc7k325tffg900-2"));
    link->Upstream().SetMGTType(QStringLiteral("GTX"));
    link->Upstream().SetBank(QStringLiteral("115"));
    for (int i = 0; i < 4; ++i)
        link->Upstream().SetMgtEnabled(i, i == 0);
    link->Downstream().SetLinkType(1);
    for (int i = 0; i < 4; ++i)
        link->Downstream().SetLaneEnabled(i, i == 0);
    link->RefClock().SetBank(QStringLiteral("115"));
    link->RefClock().SetFrequency(125e6);
    link->RefClock().SetLineRate(Q_UINT64_C(6250000000));
}

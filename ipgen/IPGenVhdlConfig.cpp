// The core configuration package zri_cfg_pkg: link widths, the presence
// and features of the sixteen capture-unit slots, and the cross-triggering
// constants.
#include "CaptureUnitSizing.h"
#include "IPGenUserDesign.h"
#include "IPGenVhdl.h"

#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"

#include <functional>

namespace {

constexpr int PackageOpenFailed = int(0x8003040au);
constexpr int PackageWriteFailed = int(0x8003040cu);
constexpr int Slots = 16;

QString Flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

QString IPGenVhdl::SixteenSlotList(const QList<qint64>& presentValues, qint64 absentDefault)
{
    QStringList slotTexts;
    for (int slot = Slots - 1; slot >= 0; --slot) {
        const qint64 value = slot < presentValues.size() ? presentValues.at(slot) : absentDefault;
        slotTexts.append(QStringLiteral("%1").arg(value, 4));
    }
    return slotTexts.join(QLatin1Char(','));
}

int IPGenVhdl::FillConfigPackage()
{
    const QString templatePath = QStringLiteral("zri_cfg_pkg_x.vhd");
    QByteArray text;
    if (const int result = ReadTemplate(templatePath, &text, PackageOpenFailed))
        return result;
    int result = FillLinkConstants(text);
    if (result == 0)
        result = FillCuPresence(text);
    if (result == 0) {
        Replace(text, "<NrOfCu>", QString::number(captureUnits->Count()));
        result = FillCaptureUnitConstants(text);
    }
    if (result == 0)
        result = FillTimestamp(text);
    if (result == 0)
        result = FillLostTrigger(text);
    if (result == 0)
        result = FillInputPipe(text);
    if (result == 0)
        result = FillCrossTriggerConstants(text);
    QString output = templatePath;
    output.replace(QStringLiteral("_x.vhd"), QStringLiteral(".vhd"));
    if (const int written = WriteOutput(output, text, PackageWriteFailed))
        return written;
    return result;
}

int IPGenVhdl::FillLinkConstants(QByteArray& text)
{
    const CfgDBLinkSettings* link = coreInsertion->LinkSettings();
    const quint64 lineRate = link->RefClock().LineRate();
    // A project file may carry a division of 0; the link then runs at its
    // own rate.
    const quint64 division = qMax<quint64>(1, link->Downstream().LinkRateDivision());
    Replace(text, "<RefClkShared>", QStringLiteral("0"));
    Replace(text, "<LinkWidth>", QString::number(link->Upstream().NrOfEnabledMgts()));
    Replace(text, "<GtDataWidth>", QString::number(CfgDBUpstream::UserDataWidth(lineRate)));
    Replace(text, "<GtRxDataWidth>", QString::number(CfgDBUpstream::UserDataWidth(lineRate / division)));
    Replace(text, "<FullDuplex>", Flag(link->Downstream().LinkType() == 1));
    return 0;
}

int IPGenVhdl::FillCuPresence(QByteArray& text) const
{
    const int count = captureUnits->Count();
    const quint32 presence = quint32((quint64(1) << (count % 32)) - 1);
    Replace(text, "<CuPresence>", QStringLiteral("x\"%1\"").arg(presence, 4, 16, QLatin1Char('0')));
    return 0;
}

int IPGenVhdl::FillCaptureUnitConstants(QByteArray& text) const
{
    Replace(text, "<IpType>", QString::number(coreInsertion->IpType()));
    struct Column
    {
        const char* token;
        qint64 absent;
        std::function<qint64(const CfgDBCaptureUnit&, int)> value;
    };
    const qint64 ipType = qint64(coreInsertion->IpType());
    // Set when a counter width cannot be sized (the configuration checks
    // normally refuse such a unit first): the package is not written.
    QString sizingError;
    auto dataPort = [](const CfgDBCaptureUnit& unit) {
        return qint64(unit.MaxDataGroupDataWidth()) - qint64(unit.MaxDataGroupTriggerWidth());
    };
    const QList<Column> columns = {
        {"<NrOfDataSets>", 1, [](const CfgDBCaptureUnit& u, int) { return qint64(u.NrOfDataGroups()); }},
        {"<NrOfInputPipes>", 0, [](const CfgDBCaptureUnit& u, int) { return qint64(u.NrOfPipes()); }},
        {"<InputResync>", 0, [](const CfgDBCaptureUnit& u, int) { return qint64(u.DataResync()); }},
        {"<ExtdFreqRange>", 0, [](const CfgDBCaptureUnit& u, int) { return qint64(u.ExtendedSamplingFrequency()); }},
        {"<BarrelShifter>", 0, [](const CfgDBCaptureUnit& u, int) { return qint64(u.LinkBandwidthOptimization()); }},
        {"<WithDataPort>", 0, [&](const CfgDBCaptureUnit& u, int) { return qint64(dataPort(u) > 0); }},
        {"<DataPortWidth>", 1, [&](const CfgDBCaptureUnit& u, int) { return dataPort(u); }},
        {"<TriggerPortWidth>", 1, [](const CfgDBCaptureUnit& u, int) { return qint64(u.MaxDataGroupTriggerWidth()); }},
        {"<FrontendType>", 0, [&](const CfgDBCaptureUnit&, int) { return ipType; }},
        {"<NrOfBytesForCUConfiguration>", 1,
         [&](const CfgDBCaptureUnit&, int index) {
             return qint64(CuConfigurationBytes(*coreInsertion, designDebugging, index).bytes);
         }},
        {"<WithEventCounter>", 0, [](const CfgDBCaptureUnit& u, int) { return qint64(u.CounterWidth() != 0); }},
        {"<EventCounterWidth>", 0,
         [](const CfgDBCaptureUnit& u, int) { return qint64(u.CounterWidth() != 0 ? u.CounterWidth() : 1); }},
        {"<WithCompare>", 0, [](const CfgDBCaptureUnit& u, int) { return qint64(u.TriggerUnitType() == 1); }},
        {"<WithRange>", 0, [](const CfgDBCaptureUnit& u, int) { return qint64(u.TriggerUnitType() == 1); }},
        {"<WithValidEvent>", 1, [](const CfgDBCaptureUnit& u, int) { return qint64(u.StorageQualification()); }},
        {"<WithEventSequencing>", 0, [](const CfgDBCaptureUnit& u, int) { return qint64(u.SequencerDepth() != 0); }},
        {"<MaximumSequenceLength>", 0, [](const CfgDBCaptureUnit& u, int) { return qint64(u.SequencerDepth()); }},
        {"<WithOfMemoryAddressBus>", 10,
         [](const CfgDBCaptureUnit& u, int) { return qint64(BitWidthOf(u.FifoDepth() - 1)); }},
        {"<NumberOfCapturesPerJob>", 1,
         [&](const CfgDBCaptureUnit& u, int) {
             return qint64(CapturesPerJobBits(system->Value(), *coreInsertion, u, &sizingError));
         }},
        {"<WidthOfTheRunLengthCounter>", 1,
         [&](const CfgDBCaptureUnit& u, int) {
             return qint64(RunLengthCounterBits(system->Value(), *coreInsertion, u, &sizingError));
         }},
    };
    for (const Column& column : columns) {
        QList<qint64> values;
        for (int i = 0; i < qMin(Slots, captureUnits->Count()); ++i)
            values.append(column.value(*captureUnits->CaptureUnitAt(i), i));
        Replace(text, column.token, SixteenSlotList(values, column.absent));
    }
    return sizingError.isEmpty() ? 0 : PackageWriteFailed;
}

int IPGenVhdl::FillTimestamp(QByteArray& text) const
{
    QList<qint64> values;
    for (int i = 0; i < qMin(Slots, captureUnits->Count()); ++i)
        values.append(captureUnits->CrossTriggeringEnabled() || captureUnits->CaptureUnitAt(i)->TimeStamping());
    Replace(text, "<WithTimestamp>", SixteenSlotList(values, 0));
    return 0;
}

int IPGenVhdl::FillLostTrigger(QByteArray& text) const
{
    QList<qint64> values;
    for (int i = 0; i < qMin(Slots, captureUnits->Count()); ++i)
        values.append(captureUnits->CaptureUnitAt(i)->LostTriggers());
    Replace(text, "<WithLostTrigger>", SixteenSlotList(values, 0));
    return 0;
}

int IPGenVhdl::FillInputPipe(QByteArray& text) const
{
    Replace(text, "<InsertPipeForHighCaptureFreq>", SixteenSlotList({}, 0));
    return 0;
}

int IPGenVhdl::FillCrossTriggerConstants(QByteArray& text) const
{
    const CrossTriggerClockSetting clock = captureUnits->CrossTriggerClock();
    Replace(text, "<WithCrossTrig>", Flag(captureUnits->CrossTriggeringEnabled()));
    Replace(text, "<WithCrossTrigCorr>", Flag(captureUnits->ClockGating()));
    Replace(text, "<WithCrossTrigMultiIP>", Flag(clock.CrossTrigTimeRefSource == -1));
    Replace(text, "<WithCrossTrigTimeRef>", Flag(clock.WithCrossTrigTimeRef));
    Replace(text, "<CrossTrigTimeRefSource>",
            QStringLiteral("\"%1\"").arg(CfgDBCaptureUnits::CrossTrigTimeRefSourceText(clock.CrossTrigTimeRefSource)));
    Replace(text, "<CrossTrigTimeRefCuClkIndex>", QString::number(clock.CrossTrigTimeRefCuClkIndex));
    Replace(text, "<CrossTrigTimeRefPllBypass>", Flag(clock.CrossTrigTimeRefPllBypass));
    Replace(text, "<CrossTrigTimeRefPllRange>", QString::number(clock.CrossTrigTimeRefPllRange));
    return 0;
}

int IPGenVhdlXil::FillLinkConstants(QByteArray& text)
{
    const bool shared = vivado && vivado->RefClockShared(*coreInsertion->LinkSettings(), InstanceName());
    Replace(text, "<RefClkShared>", shared ? QStringLiteral("1") : QStringLiteral("0"));
    return IPGenVhdl::FillLinkConstants(text);
}

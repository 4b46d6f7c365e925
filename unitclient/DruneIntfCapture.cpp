// The capture operations of the unit interface: each finds the live link of
// the target's unit and makes one call of the unit's capture service.
#include "DruneIntf.h"

#include "DcCfg.h"
#include "DcCfgList.h"
#include "DcDruneLink.h"
#include "DcErrorCodes.h"
#include "DcGrpcClient.h"
#include "DruneClient.h"

#include "debugging/CaptureConfigDrune.h"
#include "debugging/CaptureRanges.h"
#include "debugging/CaptureTarget.h"
#include "debugging/UnitCaptureState.h"

#include <functional>

namespace {

namespace CaptureErr {
constexpr quint32 ConfigWrite = 0x90050009u;
constexpr quint32 Start = 0x9005000Bu;
constexpr quint32 Stop = 0x9005000Cu;
constexpr quint32 Delete = 0x9005000Du;
constexpr quint32 StateRead = 0x9005000Eu;
constexpr quint32 Download = 0x9005000Fu;
constexpr quint32 EncodingStop = 0x90050010u;
constexpr quint32 Ranges = 0x90050011u;
}  // namespace CaptureErr

// Calls the unit's client when the target's unit has a live link. A failed
// call keeps the unit's own entries, and the operation's entry (when it has
// one) comes last.
ZarRes OnUnit(const ZarResV<DcDruneLink*>& link, quint32 code, const QString& text,
              const std::function<ZarRes(DcGrpcClient&)>& call)
{
    if (link.HasError())
        return link;
    ZarRes res = call(*link.value->Grpc());
    if (res.HasError() && code != 0)
        res.AddError(code, text);
    return res;
}

quint32 LogicalUnitOf(const CaptureTarget& target)
{
    return quint32(target.getLogicalUnit());
}

quint32 FirstCaptureUnit(const CaptureTarget& target)
{
    return quint32(qMax(target.CaptureUnitIndex(0), 0));
}

QList<qint32> CaptureUnits(const CaptureTarget& target)
{
    QList<qint32> indexes;
    for (int i = 0; i < target.CaptureUnitIndexCount(); ++i)
        indexes.append(target.CaptureUnitIndex(i));
    return indexes;
}

}  // namespace

ZarResV<DcDruneLink*> DruneIntf::CaptureLink(const CaptureTarget& target)
{
    ZarResV<DcDruneLink*> out;
    QList<DcCfgLink*> candidates;
    if (druneClient) {
        QMutexLocker lock(&druneClient->CfgMutex());
        for (DcCfgLink* link : druneClient->Cfg()->Links()) {
            const DcCfgDrune* unit = link->Drune();
            if (unit && unit->serialNumber == target.getDeviceSerialNr())
                candidates.append(link);
        }
    }
    for (int i = 0; !out.value && i < candidates.size(); ++i)
        out.value = druneClient->GetLink(candidates.at(i)).value;
    if (!out.value) {
        out.value = nullptr;
        out.AddError(
            DcErr::NoValidLink,
            ZarRes::ErrorText(DcErr::NoValidLink).arg(target.getLogicalUnit()).arg(target.getDeviceSerialNr()));
    }
    return out;
}

ZarRes DruneIntf::SetCaptureConfig(const CaptureTarget& target, const QByteArray& document,
                                   const CaptureConfigDrune& config)
{
    return OnUnit(CaptureLink(target), 0, QString(), [&](DcGrpcClient& unit) {
        // One request per capture unit, up to the first refusal.
        for (qint32 index : CaptureUnits(target)) {
            ZarRes one = unit.SetCaptureConfig(LogicalUnitOf(target), quint32(index), document, config);
            if (one.HasError()) {
                one.AddError(CaptureErr::ConfigWrite, ZarRes::ErrorText(CaptureErr::ConfigWrite));
                return one;
            }
        }
        return ZarRes();
    });
}

ZarRes DruneIntf::GetCaptureConfig(const CaptureTarget& target, bool& found, CaptureConfigDrune& config)
{
    found = false;
    return OnUnit(CaptureLink(target), 0, QString(), [&](DcGrpcClient& unit) {
        return unit.GetCaptureConfig(LogicalUnitOf(target), FirstCaptureUnit(target), found, config);
    });
}

ZarRes DruneIntf::StartCapture(const CaptureTarget& target, bool forced)
{
    return OnUnit(CaptureLink(target), CaptureErr::Start, ZarRes::ErrorText(CaptureErr::Start),
                  [&](DcGrpcClient& unit) {
                      return unit.CaptureStartStop(LogicalUnitOf(target), CaptureUnits(target), !forced, forced, false);
                  });
}

ZarRes DruneIntf::StopCapture(const CaptureTarget& target)
{
    return OnUnit(CaptureLink(target), CaptureErr::Stop, ZarRes::ErrorText(CaptureErr::Stop), [&](DcGrpcClient& unit) {
        return unit.CaptureStartStop(LogicalUnitOf(target), CaptureUnits(target), false, false, true);
    });
}

ZarRes DruneIntf::StartDownload(const CaptureTarget& target)
{
    return OnUnit(CaptureLink(target), CaptureErr::Download, ZarRes::ErrorText(CaptureErr::Download),
                  [&](DcGrpcClient& unit) {
                      return unit.CaptureDownload(LogicalUnitOf(target), FirstCaptureUnit(target), true, false);
                  });
}

ZarRes DruneIntf::StopDownload(const CaptureTarget& target)
{
    return OnUnit(CaptureLink(target), CaptureErr::Download, ZarRes::ErrorText(CaptureErr::Download),
                  [&](DcGrpcClient& unit) {
                      return unit.CaptureDownload(LogicalUnitOf(target), FirstCaptureUnit(target), false, true);
                  });
}

ZarRes DruneIntf::StopEncoding(const CaptureTarget& target)
{
    return OnUnit(CaptureLink(target), CaptureErr::EncodingStop, ZarRes::ErrorText(CaptureErr::EncodingStop),
                  [&](DcGrpcClient& unit) { return unit.EncodingStop(LogicalUnitOf(target), FirstCaptureUnit(target)); });
}

ZarRes DruneIntf::DeleteCapture(const CaptureTarget& target, bool updateSdf)
{
    return OnUnit(CaptureLink(target), CaptureErr::Delete, ZarRes::ErrorText(CaptureErr::Delete),
                  [&](DcGrpcClient& unit) {
                      return unit.CaptureDelete(LogicalUnitOf(target), FirstCaptureUnit(target), updateSdf);
                  });
}

ZarRes DruneIntf::GetCaptureState(const CaptureTarget& target, UnitCaptureState& state)
{
    const QString text = ZarRes::ErrorText(CaptureErr::StateRead).arg(FirstCaptureUnit(target));
    return OnUnit(CaptureLink(target), CaptureErr::StateRead, text, [&](DcGrpcClient& unit) {
        UnitCaptureState read;
        ZarRes res = unit.CaptureState(LogicalUnitOf(target), FirstCaptureUnit(target), read);
        if (!res.HasError())
            state = read;
        return res;
    });
}

ZarRes DruneIntf::GetCaptureRanges(const CaptureTarget& target, const CaptureRangesRequest& request,
                                   CaptureRangesReply& reply)
{
    ZarRes res = OnUnit(CaptureLink(target), CaptureErr::Ranges, ZarRes::ErrorText(CaptureErr::Ranges),
                        [&](DcGrpcClient& unit) {
                            return unit.GetCaptureRanges(LogicalUnitOf(target), FirstCaptureUnit(target), request,
                                                         reply);
                        });
    ZarLog::MessageType type = ZarLog::Error;
    bool msgBox = false;
    const QString text = res.TakeReport(&type, &msgBox);
    if (!text.isEmpty())
        Q_EMIT Log(text, type, msgBox);
    return res;
}

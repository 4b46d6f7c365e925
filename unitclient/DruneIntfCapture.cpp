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

// The unit's own entries stay; the operation's entry comes last.
ZarRes CaptureFailed(ZarRes res, quint32 code, const QString& text)
{
    if (res.HasError())
        res.AddError(code, text);
    return res;
}

quint32 FirstCaptureUnit(const CaptureTarget& target)
{
    return quint32(qMax(target.CaptureUnitIndex(0), 0));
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
        out.AddError(DcErr::NoValidLink,
                     ZarRes::ErrorText(DcErr::NoValidLink).arg(target.getLogicalUnit()).arg(target.getDeviceSerialNr()));
    }
    return out;
}

ZarRes DruneIntf::SetCaptureConfig(const CaptureTarget& target, const QByteArray& document,
                                   const CaptureConfigDrune& config)
{
    ZarResV<DcDruneLink*> link = CaptureLink(target);
    if (link.HasError())
        return link;
    ZarRes res;
    for (int i = 0; i < target.CaptureUnitIndexCount(); ++i) {
        ZarRes one = link.value->Grpc()->SetCaptureConfig(quint32(target.getLogicalUnit()),
                                                          quint32(target.CaptureUnitIndex(i)), document, config);
        if (one.HasError()) {
            res.AddMessages(CaptureFailed(one, CaptureErr::ConfigWrite, ZarRes::ErrorText(CaptureErr::ConfigWrite)));
            break;
        }
    }
    return res;
}

ZarRes DruneIntf::GetCaptureConfig(const CaptureTarget& target, bool& found, CaptureConfigDrune& config)
{
    found = false;
    ZarResV<DcDruneLink*> link = CaptureLink(target);
    if (link.HasError())
        return link;
    return link.value->Grpc()->GetCaptureConfig(quint32(target.getLogicalUnit()), FirstCaptureUnit(target), found, config);
}

ZarRes DruneIntf::StartCapture(const CaptureTarget& target, bool forced)
{
    ZarResV<DcDruneLink*> link = CaptureLink(target);
    if (link.HasError())
        return link;
    QList<qint32> indexes;
    for (int i = 0; i < target.CaptureUnitIndexCount(); ++i)
        indexes.append(target.CaptureUnitIndex(i));
    return CaptureFailed(link.value->Grpc()->CaptureStartStop(quint32(target.getLogicalUnit()), indexes, !forced, forced, false),
                  CaptureErr::Start, ZarRes::ErrorText(CaptureErr::Start));
}

ZarRes DruneIntf::StopCapture(const CaptureTarget& target)
{
    ZarResV<DcDruneLink*> link = CaptureLink(target);
    if (link.HasError())
        return link;
    QList<qint32> indexes;
    for (int i = 0; i < target.CaptureUnitIndexCount(); ++i)
        indexes.append(target.CaptureUnitIndex(i));
    return CaptureFailed(link.value->Grpc()->CaptureStartStop(quint32(target.getLogicalUnit()), indexes, false, false, true),
                  CaptureErr::Stop, ZarRes::ErrorText(CaptureErr::Stop));
}

ZarRes DruneIntf::StartDownload(const CaptureTarget& target)
{
    ZarResV<DcDruneLink*> link = CaptureLink(target);
    if (link.HasError())
        return link;
    return CaptureFailed(link.value->Grpc()->CaptureDownload(quint32(target.getLogicalUnit()), FirstCaptureUnit(target), true, false),
                  CaptureErr::Download, ZarRes::ErrorText(CaptureErr::Download));
}

ZarRes DruneIntf::StopDownload(const CaptureTarget& target)
{
    ZarResV<DcDruneLink*> link = CaptureLink(target);
    if (link.HasError())
        return link;
    return CaptureFailed(link.value->Grpc()->CaptureDownload(quint32(target.getLogicalUnit()), FirstCaptureUnit(target), false, true),
                  CaptureErr::Download, ZarRes::ErrorText(CaptureErr::Download));
}

ZarRes DruneIntf::StopEncoding(const CaptureTarget& target)
{
    ZarResV<DcDruneLink*> link = CaptureLink(target);
    if (link.HasError())
        return link;
    return CaptureFailed(link.value->Grpc()->EncodingStop(quint32(target.getLogicalUnit()), FirstCaptureUnit(target)),
                  CaptureErr::EncodingStop, ZarRes::ErrorText(CaptureErr::EncodingStop));
}

ZarRes DruneIntf::DeleteCapture(const CaptureTarget& target, bool updateSdf)
{
    ZarResV<DcDruneLink*> link = CaptureLink(target);
    if (link.HasError())
        return link;
    return CaptureFailed(link.value->Grpc()->CaptureDelete(quint32(target.getLogicalUnit()), FirstCaptureUnit(target), updateSdf),
                  CaptureErr::Delete, ZarRes::ErrorText(CaptureErr::Delete));
}

ZarRes DruneIntf::GetCaptureState(const CaptureTarget& target, UnitCaptureState& state)
{
    ZarResV<DcDruneLink*> link = CaptureLink(target);
    if (link.HasError())
        return link;
    UnitCaptureState read;
    ZarRes res = link.value->Grpc()->CaptureState(quint32(target.getLogicalUnit()), FirstCaptureUnit(target), read);
    if (!res.HasError())
        state = read;
    return CaptureFailed(res, CaptureErr::StateRead, ZarRes::ErrorText(CaptureErr::StateRead).arg(FirstCaptureUnit(target)));
}

ZarRes DruneIntf::GetCaptureRanges(const CaptureTarget& target, const CaptureRangesRequest& request,
                                   CaptureRangesReply& reply)
{
    ZarResV<DcDruneLink*> link = CaptureLink(target);
    ZarRes res = link;
    if (!link.HasError())
        res = CaptureFailed(link.value->Grpc()->GetCaptureRanges(quint32(target.getLogicalUnit()), FirstCaptureUnit(target), request,
                                                          reply),
                     CaptureErr::Ranges, ZarRes::ErrorText(CaptureErr::Ranges));
    ZarLog::MessageType type = ZarLog::Error;
    bool msgBox = false;
    const QString text = res.TakeReport(&type, &msgBox);
    if (!text.isEmpty())
        Q_EMIT Log(text, type, msgBox);
    return res;
}

// The capture road for tests that drive it end to end: a client connected
// to a session of a stand-in unit (a real process on loopback) with a
// project whose capture units probe the unit's design, and the progress and
// samples that come back.
#pragma once

#include "tests/unitclient/ClientFixture.h"

#include "config/CfgDB.h"
#include "debugging/CaptureProgress.h"
#include "debugging/CaptureTarget.h"
#include "sdf/SdfIntf.h"
#include "sdf/SignalValue.h"

#include <QSignalSpy>
#include <QStringList>

#include <memory>

namespace CaptureRoad {

inline const QString Serial = QStringLiteral("DRS-0001");
constexpr qint32 LogicalUnit = qint32(ClientFixture::LogicalUnitUuid);

inline QJsonObject FastUnitConfig()
{
    QJsonObject config = ClientFixture::Config();
    config[QStringLiteral("captureStepMs")] = 5;
    return config;
}

inline QString LogText(const QSignalSpy& spy)
{
    QStringList lines;
    for (const QList<QVariant>& args : spy)
        lines << args.at(0).toString();
    return lines.join(QLatin1Char('\n'));
}

// The last progress of a capture unit, and whether one came.
inline bool LastProgress(const QSignalSpy& spy, qint32 index, CaptureProgress& out)
{
    bool found = false;
    for (const QList<QVariant>& args : spy) {
        if (args.at(0).value<RunningCapture>().captureUnitIndex == index) {
            out = args.at(1).value<CaptureProgress>();
            found = true;
        }
    }
    return found;
}

inline bool Finished(const QSignalSpy& spy, qint32 index)
{
    CaptureProgress last;
    return LastProgress(spy, index, last) && last.IsDone();
}

inline quint64 ValueAt(SdfIntf& sdf, quint32 id, quint64 sample)
{
    sdf.SelectSignal(id);
    SignalValue* value = sdf.ValueAt(sample);
    if (!value)
        return ~quint64(0);
    QString text;
    return value->ToString(text, SignalValue::Value, SignalValue::Hexadecimal).toULongLong(nullptr, 16);
}

// A client connected to a session of a stand-in unit, with a project whose
// capture units probe the unit's design.
struct RoadFixture
{
    std::unique_ptr<DruneStandinProcess> unit;
    std::unique_ptr<DruneIntf> intf;
    CfgDB project;
    DcCfgLink* link = nullptr;

    bool Start(const QString& name, const QJsonObject& config = FastUnitConfig())
    {
        if (!unit) {
            unit = StandinFixture::Start(name, config);
            if (!unit)
                return false;
        }
        return Connect(name);
    }
    bool Connect(const QString& name)
    {
        using namespace ClientFixture;
        intf = std::make_unique<DruneIntf>(false, &project);
        Isolate(intf->Client(), *unit, name);
        link = AddUnit(*intf);
        return link && !ConnectUser(*intf, link, UserName, UserPassword).HasError() &&
               !ConnectSession(*intf, link, SessionUuid).HasError();
    }
};

}  // namespace CaptureRoad

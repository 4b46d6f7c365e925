#include "chDdMultiCapture.h"

#include "MultiCaptureWidget.h"

#include "common/AppKeys.h"
#include "common/AppState.h"

QStringList chDdMultiCapture::UnitNames(const QString& args)
{
    return args.simplified().split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void chDdMultiCapture::Handle(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (cmd.CurrentContext() != QLatin1String("capture_control") || cmd.Advance(1) != 0)
        return;
    if (cmd.CurrentContext() == QLatin1String("multi_capture") && cmd.Advance(1) == 0) {
        if (cmd.verb() == QLatin1String("execute"))
            Run(cmd.CurrentContext(), cmd, reply);
        if (!cmd.handled())
            cmd.Back(1);
    }
    if (!cmd.handled())
        cmd.Back(1);
}

void chDdMultiCapture::Run(const QString& action, ScriptCmd& cmd, ScriptCmdReply& reply)
{
    const bool start = action == QLatin1String("start");
    const bool single = action == QLatin1String("single");
    if (!start && !single && action != QLatin1String("stop"))
        return;
    cmd.setHandled(true);
    if (!AppState::Instance()->value(AppKey::IpValidId).toBool()) {
        reply.setError(-1, QStringLiteral("%1 is not connected.").arg(QStringLiteral("Zarnith IP")));
        return;
    }
    if (!start && !single) {
        tab->StopCaptures();
        reply.setResult(QStringLiteral("Stopped captures."));
        return;
    }
    const int code = tab->StartCaptures(UnitNames(cmd.args()), single);
    if (code == 0)
        reply.setResult(QStringLiteral("Started capture."));
    else if (code == -1)
        reply.setError(-1, QStringLiteral("Failed to start captures because a capture is already running."));
    else
        reply.setError(code, QStringLiteral("Failed to start captures."));
}

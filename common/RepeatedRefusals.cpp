#include "RepeatedRefusals.h"

RepeatedRefusals::RepeatedRefusals(qint64 windowMs, int maxKinds) : windowMs(windowMs), maxKinds(qMax(1, maxKinds)) {}

bool RepeatedRefusals::Refused(const QString& kind, qint64 nowMs)
{
    const QString key = windows.contains(kind) || windows.size() < maxKinds ? kind : QString();
    const auto window = windows.find(key);
    if (window == windows.end()) {
        windows.insert(key, Window{nowMs, 0});
        return true;
    }
    if (nowMs - window->start < windowMs) {
        ++window->counted;
        return false;
    }
    if (window->counted > 0)
        passed.append({key, window->counted});
    *window = Window{nowMs, 0};
    return true;
}

QList<RepeatedRefusals::Count> RepeatedRefusals::Due(qint64 nowMs, bool everything)
{
    for (auto window = windows.begin(); window != windows.end();) {
        if (!everything && nowMs - window->start < windowMs) {
            ++window;
            continue;
        }
        if (window->counted > 0)
            passed.append({window.key(), window->counted});
        window = windows.erase(window);
    }
    QList<Count> due;
    due.swap(passed);
    return due;
}

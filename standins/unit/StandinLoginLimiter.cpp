#include "StandinLoginLimiter.h"

#include "common/ZarPortGuard.h"

#include <QHash>
#include <QHostAddress>

#include <chrono>

namespace {

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

StandinLoginLimiter::StandinLoginLimiter(const Settings& settings, Clock clock)
    : settings(settings), clock(clock ? std::move(clock) : Clock(SteadyMs)), refusals(settings.logWindowMs)
{
}

void StandinLoginLimiter::SetSettings(const Settings& newSettings)
{
    std::lock_guard<std::mutex> lock(mutex);
    settings = newSettings;
    refusals = RepeatedRefusals(settings.logWindowMs);
}

qint64 StandinLoginLimiter::DelayFor(int failures) const
{
    if (failures < settings.freeFailures)
        return 0;
    const int doublings = qMin(failures - settings.freeFailures, 30);
    return qMin<qint64>(qint64(settings.firstDelayMs) << doublings, settings.maxDelayMs);
}

qint64 StandinLoginLimiter::WaitFor(Tries* tries, qint64 now) const
{
    if (!tries)
        return 0;
    // A quiet while forgets the failures.
    if (tries->checking == 0 && tries->failures > 0 && now - tries->lastFailure >= settings.forgetMs)
        *tries = Tries();
    if (tries->failures + tries->checking < settings.freeFailures)
        return 0;
    // Past the free tries one at a time: the outcome of the one being
    // checked decides when the next comes.
    if (tries->checking > 0)
        return qMax<qint64>(1, DelayFor(tries->failures + tries->checking));
    return qMax<qint64>(0, tries->nextAt - now);
}

void StandinLoginLimiter::Failed(Tries& tries, qint64 now) const
{
    ++tries.failures;
    tries.lastFailure = now;
    tries.nextAt = now + DelayFor(tries.failures);
}

StandinLoginLimiter::Tries& StandinLoginLimiter::AddressTries(const QString& source, qint64 now)
{
    if (!addresses.contains(source) && addresses.size() >= MaxAddresses) {
        // Room for the new one: what was forgotten goes, else the quietest.
        auto quietest = addresses.end();
        for (auto it = addresses.begin(); it != addresses.end();) {
            if (it->checking == 0 && (it->failures == 0 || now - it->lastFailure >= settings.forgetMs)) {
                it = addresses.erase(it);
                continue;
            }
            if (it->checking == 0 && (quietest == addresses.end() || it->lastFailure < quietest->lastFailure))
                quietest = it;
            ++it;
        }
        if (addresses.size() >= MaxAddresses && quietest != addresses.end())
            addresses.erase(quietest);
    }
    return addresses[source];
}

qint64 StandinLoginLimiter::Begin(const QString& account, const QString& source)
{
    std::lock_guard<std::mutex> lock(mutex);
    const qint64 now = clock();
    const auto bySource = addresses.find(source);
    const auto byAccount = account.isEmpty() ? accounts.end() : accounts.find(account);
    Tries* own = bySource == addresses.end() ? nullptr : &*bySource;
    qint64 wait = WaitFor(own, now);
    // The account's pace holds back only the sources that failed: one that
    // has not is checked at once, so that a guesser elsewhere cannot keep
    // the rightful user out.
    const bool clean = !own || (own->failures == 0 && own->checking == 0);
    // Asked in any case: it forgets what a quiet while has passed over.
    const qint64 accountWait = WaitFor(byAccount == accounts.end() ? nullptr : &*byAccount, now);
    if (!clean)
        wait = qMax(wait, accountWait);
    if (wait > 0)
        return wait;
    ++AddressTries(source, now).checking;
    if (!account.isEmpty())
        ++accounts[account].checking;
    return 0;
}

void StandinLoginLimiter::Finish(const QString& account, const QString& source, bool right)
{
    std::lock_guard<std::mutex> lock(mutex);
    const qint64 now = clock();
    const auto byAddress = addresses.find(source);
    if (byAddress != addresses.end()) {
        byAddress->checking = qMax(0, byAddress->checking - 1);
        if (!right)
            Failed(*byAddress, now);
    }
    const auto byAccount = account.isEmpty() ? accounts.end() : accounts.find(account);
    if (byAccount == accounts.end())
        return;
    byAccount->checking = qMax(0, byAccount->checking - 1);
    if (!right) {
        Failed(*byAccount, now);
    } else if (byAccount->checking == 0) {
        accounts.erase(byAccount);
    } else {
        byAccount->failures = 0;
        byAccount->nextAt = 0;
    }
}

bool StandinLoginLimiter::LogRefusal(const QString& source)
{
    std::lock_guard<std::mutex> lock(mutex);
    return refusals.Refused(source, clock());
}

QStringList StandinLoginLimiter::DueLines(bool everything)
{
    std::lock_guard<std::mutex> lock(mutex);
    QStringList lines;
    for (const RepeatedRefusals::Count& count : refusals.Due(clock(), everything)) {
        const QString from = count.kind.isEmpty() ? QStringLiteral("other addresses") : count.kind;
        lines << QStringLiteral("Refused %1 more password tries from %2 within %3 s.")
                     .arg(count.refusals)
                     .arg(from)
                     .arg(double(refusals.WindowMs()) / 1000.0);
    }
    return lines;
}

QString StandinLoginLimiter::ClientAddress(const std::string& peer)
{
    return ZarPeerAddress(peer);
}

QString StandinLoginLimiter::Source(const std::string& peer)
{
    // The same sources as the port guard counts connections for.
    return ZarPeerSource(peer);
}

QString StandinLoginLimiter::TooSoonText(qint64 waitMs)
{
    return QStringLiteral("Too many wrong passwords from this client: the Drune takes its next try in %1 s.")
        .arg(double(qMax<qint64>(waitMs, 100)) / 1000.0, 0, 'f', 1);
}

// Wrong passwords cost time, wherever the stand-in unit checks one (a login,
// the maintenance service's restart, a change of one's own password). The
// delays are bound to the source that fails (Source: a client's address, or
// for a caller on this machine the user its socket belongs to, all callers
// of this machine whose user cannot be told counting as one): after
// freeFailures wrong tries from one source, its next try is taken only after
// a delay that doubles with every further failure, up to maxDelayMs; a try
// that comes sooner, or while another of its tries is being checked (calls
// in parallel), is refused without its password being looked at. The
// failures of an account from every source count too: once they pass
// freeFailures, a source that has failed itself tries that account only at
// the account's pace, one at a time. A source without failures, and with no
// try of its own being checked, is checked at once, whatever others send:
// someone guessing never locks the rightful user out. Failures are
// forgotten after forgetMs without one; a right password clears its
// account's count, not its source's. A name that is no account counts
// against its source only, so that the table of accounts stays as long as
// the unit's list of users. Refusals are logged as the first of a window on
// a line of its own, the rest as one line with their count.
#pragma once

#include "common/RepeatedRefusals.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <string>

struct StandinLoginSettings
{
    int freeFailures = 5;
    int firstDelayMs = 250;
    int maxDelayMs = 4000;
    int forgetMs = 60000;
    int logWindowMs = 10000;
};

class StandinLoginLimiter
{
public:
    using Settings = StandinLoginSettings;
    // Milliseconds of a steady clock.
    using Clock = std::function<qint64()>;
    // The sources kept at a time; the longest quiet go first.
    static constexpr int MaxAddresses = 4096;

    explicit StandinLoginLimiter(const Settings& settings = Settings(), Clock clock = Clock());
    void SetSettings(const Settings& settings);

    // A try of the account's password from the source (Source), before the
    // password is looked at: 0 when it is to be checked now, and Finish must
    // follow; otherwise the milliseconds until the next try is taken, and
    // the try is refused unchecked. account: the name of an existing
    // account, or empty.
    qint64 Begin(const QString& account, const QString& source);
    void Finish(const QString& account, const QString& source, bool right);

    // Whether the refusal of a try from the source is to be logged on a
    // line of its own now; the others are counted for DueLines.
    bool LogRefusal(const QString& source);
    // One line for the refusals of each source counted since its line and
    // not yet logged, for every window that has passed (with everything,
    // for all).
    QStringList DueLines(bool everything = false);

    // The address a gRPC peer ("ipv4:10.0.0.5:4711") is counted under: an
    // IPv4 address, an IPv6 one's /64 network (one host's share of
    // addresses), or the text itself where it is no address.
    static QString ClientAddress(const std::string& peer);
    // The source a try from the peer counts for: for a caller on this
    // machine (its address is one of this machine's) the user that holds
    // its end of the connection, as noted when the connection was accepted
    // (TcpSocketTable::OwnerOfCaller), "user <uid> on this machine", as
    // every local user reaches the unit from the same addresses and may
    // pick any loopback address; "an unknown user on this machine" for all
    // local callers whose socket was not found; otherwise its
    // ClientAddress. Called without the unit's lock.
    static QString Source(const std::string& peer);
    // The text a refusal unchecked gives the client.
    static QString TooSoonText(qint64 waitMs);

private:
    struct Tries
    {
        int failures = 0;
        int checking = 0;
        qint64 lastFailure = 0;
        qint64 nextAt = 0;
    };
    qint64 DelayFor(int failures) const;
    qint64 WaitFor(Tries* tries, qint64 now) const;
    void Failed(Tries& tries, qint64 now) const;
    Tries& AddressTries(const QString& source, qint64 now);

    std::mutex mutex;
    Settings settings;
    Clock clock;
    QHash<QString, Tries> accounts;
    QHash<QString, Tries> addresses;
    RepeatedRefusals refusals;
};

/*
 * Turns a seed and a heartbeat count into a repeatable list of faults to inject and items to
 * arrive, and prints the faults as text. One generator feeds every random choice in heartbeat
 * order, so adding, removing or reordering a draw changes everything after it for a given seed.
 * Both lists come out sorted by heartbeat.
 */
#include "SoakSchedule.h"

#include <random>
#include <sstream>

namespace soak {

const char *faultName(Fault fault) {
    switch (fault) {
    case Fault::Timeout:
        return "timeout";
    case Fault::Drop:
        return "drop";
    case Fault::Status500:
        return "500";
    case Fault::Html502:
        return "502-html";
    case Fault::Truncated:
        return "truncated";
    case Fault::Garbage:
        return "garbage";
    case Fault::Expired21327:
        return "21327";
    case Fault::Invalid21332:
        return "21332";
    case Fault::TokenExpire:
        return "tokens/expire";
    case Fault::RefusedGrant:
        return "refused-grant";
    }
    return "?";
}

// RefusedGrant is left out, so it may land on either path and is not spaced apart like the others.
bool isTokenFault(Fault fault) {
    return fault == Fault::Expired21327 || fault == Fault::Invalid21332 || fault == Fault::TokenExpire;
}

Schedule makeSchedule(uint64_t seed, int heartbeats) {
    Schedule s;
    std::mt19937_64 rng(seed);
    // Plain modulo on the raw engine output gives the same numbers with every standard library,
    // which the standard distributions do not promise.
    auto below = [&rng](uint64_t n) { return int(rng() % n); };
    // With 100 heartbeats, faults and arrivals fall in 10 to 89; with 500, in 20 to 479. Below 10
    // both margins are zero.
    const int warmUp = std::min(20, heartbeats / 10);
    s.quietTail = std::min(20, heartbeats / 10);
    // Statuses reach the home timeline every heartbeat through the column's
    // refresh; the others are paths the unread poll may or may not ask.
    static const char *const streamPaths[] = {"statuses/friends_timeline.json",
                                              "statuses/friends_timeline.json", "statuses/mentions.json"};
    static const Fault streamFaults[] = {Fault::Timeout,      Fault::Drop,        Fault::Status500,
                                         Fault::Html502,      Fault::Truncated,   Fault::Garbage,
                                         Fault::Expired21327, Fault::Invalid21332};
    int tokenFreeUntil = 0; // one token episode at a time, each ended by a new sign-in
    for (int h = warmUp; h < heartbeats - s.quietTail; ++h) {
        if (below(8) == 0) {
            FaultEvent e;
            e.heartbeat = h;
            const int pick = below(20);
            if (pick == 0)
                e.fault = Fault::TokenExpire;
            else if (pick == 1)
                e.fault = Fault::RefusedGrant;
            else
                e.fault = streamFaults[below(std::size(streamFaults))];
            // A time-out and the token faults only on the home timeline, which every heartbeat asks.
            e.path = (e.fault == Fault::Timeout || isTokenFault(e.fault))
                         ? streamPaths[0]
                         : streamPaths[below(std::size(streamPaths))];
            e.account = below(3);
            if (isTokenFault(e.fault)) {
                // A token fault at heartbeat 30 sets the limit to 34, so another at 31 to 33
                // becomes a Drop, keeping its path and account, and 34 is free again.
                if (h < tokenFreeUntil)
                    e.fault = Fault::Drop;
                else
                    tokenFreeUntil = h + 4;
            }
            s.faults.push_back(e);
        }
        // The moduli use the absolute heartbeat, so arrivals can coincide: 36 brings both a status
        // and a mention.
        if (h % 4 == 0) s.arrivals.push_back({h, Arrival::Status, below(3)});
        if (h % 9 == 0) s.arrivals.push_back({h, Arrival::Mention, below(3)});
        if (h % 11 == 0) s.arrivals.push_back({h, Arrival::Comment, below(3)});
        if (h % 13 == 0) s.arrivals.push_back({h, Arrival::Message, 0});
    }
    return s;
}

std::string describe(const Schedule &schedule, size_t maxLines) {
    std::ostringstream out;
    out << schedule.faults.size() << " faults, " << schedule.arrivals.size() << " arrivals, quiet tail "
        << schedule.quietTail << "\n";
    size_t n = 0;
    for (const auto &f : schedule.faults) {
        // The ellipsis appears only when faults remain beyond maxLines; exactly maxLines faults
        // print without it.
        if (n++ >= maxLines) {
            out << "  …\n";
            break;
        }
        out << "  heartbeat " << f.heartbeat << ": " << faultName(f.fault) << " " << f.path << " account "
            << f.account << "\n";
    }
    return out.str();
}

} // namespace soak

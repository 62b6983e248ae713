#pragma once

// The seeded day of the soak: which fault, and which new item, arrives at which
// heartbeat. The same seed gives the same day, so a failure can be replayed.

#include <cstdint>
#include <string>
#include <vector>

namespace soak {

enum class Fault {
    Timeout,      // the answer waits beyond the request's time-out
    Drop,         // the connection closes without an answer
    Status500,    // a service error
    Html502,      // a proxy's HTML page
    Truncated,    // the transfer stops in the middle of the body
    Garbage,      // a 200 whose body is no JSON
    Expired21327, // the token expired (answer body)
    Invalid21332, // the token is not valid (answer body)
    TokenExpire,  // the stand-in expires every token of the user
    RefusedGrant, // the password grant refuses the privileged sign-in
};

const char *faultName(Fault fault);
bool isTokenFault(Fault fault);

struct FaultEvent {
    int heartbeat = 0;
    Fault fault = Fault::Drop;
    std::string path; // the endpoint it meets (stream faults)
    int account = 0;  // 0 … 2 (token and grant faults)
};

enum class Arrival { Status, Mention, Comment, Message };

struct ArrivalEvent {
    int heartbeat = 0;
    Arrival kind = Arrival::Status;
    int account = 0; // whose stream receives it
};

struct Schedule {
    std::vector<FaultEvent> faults;
    std::vector<ArrivalEvent> arrivals;
    // The last heartbeats are quiet, so everything sent before can arrive.
    int quietTail = 0;
};

// Faults leave the first and last heartbeats alone; at most one per heartbeat.
Schedule makeSchedule(uint64_t seed, int heartbeats);
std::string describe(const Schedule &schedule, size_t maxLines);

} // namespace soak

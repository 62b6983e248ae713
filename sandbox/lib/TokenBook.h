#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace sandbox {

// Access tokens this stand-in issued. A token is signed with a key from the data
// file, so tokens survive a restart of the stand-in (the demo client keeps its
// token across runs); tests can mark one expired.
class TokenBook {
public:
    enum class State { Valid, Expired, Unknown };
    struct Check {
        State state = State::Unknown;
        uint64_t uid = 0;
        bool privileged = false;
    };

    void setSecret(const std::string &secret) { secret_ = secret; }
    // lifetime in seconds from now; zero or negative makes a token that is already expired.
    std::string issue(uint64_t uid, bool privileged, int64_t lifetime, int64_t now);
    Check check(const std::string &token, int64_t now) const;
    void expire(const std::string &token) { expired_.insert(token); }
    // Every token of the user issued so far reads expired; later ones are fine, also
    // those of the same second.
    void expireUser(uint64_t uid, int64_t now) { expiredUsers_[uid] = {now, serial_}; }
    void clearExpired() {
        expired_.clear();
        expiredUsers_.clear();
    }

private:
    std::string sign(const std::string &text) const;
    std::string secret_;
    std::set<std::string> expired_;
    struct Cut {
        int64_t at = 0;      // seconds
        uint64_t serial = 0; // the last nonce issued by then
    };
    std::map<uint64_t, Cut> expiredUsers_;
    uint64_t serial_ = 0;
};

} // namespace sandbox

#pragma once

// Service texts no person writes, put into the stand-in so that it serves them
// through its own endpoints: a user, a status, a mention, a comment, a direct
// message, a list and a trend whose every text field (name, screen name,
// description, location, remark, verification reason, text, title, source)
// holds 1,000,000 characters of words and line breaks, the screen name one
// 64 KB line without a break. Only tests that link pliro_sandbox include it.

#include "Server.h"
#include "Store.h"

#include <ctime>
#include <string>

namespace testsupport {

struct HostileTexts {
    static constexpr size_t kLength = 1'000'000;
    static constexpr size_t kLineLength = 65'536;

    uint64_t user = 0;       // every text field hostile; follows the demo user, who follows back
    uint64_t secondUser = 0; // the same without a remark or statuses; follows the demo user
    uint64_t status = 0;     // by the user, mentioning the demo user
    uint64_t comment = 0;    // by the user, on a status of the demo user
    uint64_t message = 0;    // from the user to the demo user
    uint64_t list = 0;       // a list of the demo user holding the user
    std::string screenName;  // the user's

    // `kLength` characters: words of the tag's letter and a line break every 80.
    static std::string text(char tag) {
        std::string line(79, tag);
        for (size_t i = 7; i < line.size(); i += 8)
            line[i] = ' ';
        line += '\n';
        std::string out;
        out.reserve(kLength);
        while (out.size() + line.size() <= kLength)
            out += line;
        out.append(kLength - out.size(), tag);
        return out;
    }
    // One line of `kLineLength` characters without a break or a blank.
    static std::string line(const std::string &head) {
        std::string out = head;
        while (out.size() < kLineLength)
            out += "_hostile";
        out.resize(kLineLength);
        return out;
    }

    // Adds everything to the stand-in (its reset drops it again).
    static HostileTexts addTo(sandbox::Server &server) {
        HostileTexts h;
        const uint64_t demo = server.demoUserId();
        const int64_t now = int64_t(std::time(nullptr));
        server.modify([&](sandbox::Store &st) {
            const sandbox::Store::User *model = st.user(demo);
            auto person = [&](const std::string &head, bool withReason) {
                sandbox::Store::User u;
                u.id = st.newId();
                u.screenName = line(head);
                u.name = text('n');
                u.login = head;
                u.password = "sandbox";
                u.location = text('l');
                u.description = text('d');
                u.gender = "m";
                u.avatar = model ? model->avatar : std::string();
                u.avatarLarge = model ? model->avatarLarge : std::string();
                if (withReason) {
                    u.verifiedReason = text('v');
                    u.verifiedType = 0;
                }
                u.createAt = now - 86400;
                st.users[u.id] = u;
                st.followList.push_back({u.id, demo, now - 60});
                return u.id;
            };
            h.user = person("hostile", true);
            h.secondUser = person("hostile2", false);
            h.screenName = st.user(h.user)->screenName;
            st.followList.push_back({demo, h.user, now - 50});
            st.remarks[{demo, h.user}] = text('r');

            sandbox::Store::Status s;
            s.id = st.newId();
            s.userId = h.user;
            s.createdAt = now - 30;
            s.text = "@pliro_demo " + text('t');
            s.source = "<a href=\"http://client.example/\" rel=\"nofollow\">" + text('s') + "</a>";
            st.statuses[s.id] = s;
            h.status = s.id;

            // The user's latest status is a plain one: a user's entry in a list of users carries its
            // latest status, and two such users must fit one answer within the client's bound.
            sandbox::Store::Status plain;
            plain.id = st.newId();
            plain.userId = h.user;
            plain.createdAt = now - 25;
            plain.text = "a plain status";
            st.statuses[plain.id] = plain;

            sandbox::Store::Status own;
            own.id = st.newId();
            own.userId = demo;
            own.createdAt = now - 40;
            own.text = "a status of the demo user";
            st.statuses[own.id] = own;

            sandbox::Store::Comment c;
            c.id = st.newId();
            c.statusId = own.id;
            c.userId = h.user;
            c.createdAt = now - 20;
            c.text = text('c');
            c.source = text('s');
            st.comments[c.id] = c;
            h.comment = c.id;

            sandbox::Store::DirectMessage m;
            m.id = st.newId();
            m.senderId = h.user;
            m.recipientId = demo;
            m.createdAt = now - 10;
            m.text = text('m');
            st.directMessages[m.id] = m;
            h.message = m.id;

            sandbox::Store::Group g;
            g.id = st.newId();
            g.ownerId = demo;
            g.name = text('g');
            g.mode = "private";
            g.description = text('e');
            g.members = {h.user};
            st.groups.push_back(g);
            h.list = g.id;

            st.trends.insert(st.trends.begin(), nlohmann::json{{"query", text('q')}});
        });
        return h;
    }
};

} // namespace testsupport

#pragma once

// A realistic timeline page of the service ({"statuses": [...], paging members}),
// made from a fixed seed so every run parses the same bytes: nested users,
// reposted statuses (about half), several pictures each, source anchors, mixed
// Chinese and Latin text, and beside the members the client reads about as many
// that it skips (named "extra_NN").

#include <QByteArray>

#include <cstdint>

class TimelinePageGenerator {
public:
    static QByteArray page(int statusCount, uint32_t seed = 20110531);
};

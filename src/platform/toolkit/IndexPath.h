#pragma once

// A row of a table: section and row, ordered section first.

#include <QtGlobal>

#include <compare>

namespace toolkit {

struct IndexPath {
    qint64 section = 0;
    qint64 row = 0;
    constexpr IndexPath() = default;
    constexpr IndexPath(qint64 s, qint64 r) : section(s), row(r) {}
    static constexpr IndexPath forRow(qint64 row, qint64 section) { return IndexPath(section, row); }
    friend constexpr auto operator<=>(const IndexPath &, const IndexPath &) = default;
};

} // namespace toolkit

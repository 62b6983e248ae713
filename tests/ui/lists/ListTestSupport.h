#pragma once

// Shared fixtures of the list tests: rows in sections that count the cells
// they hand out, and scroll gestures of an exact length.

#include "Event.h"
#include "ScrollView.h"
#include "TableView.h"

#include <cmath>
#include <memory>
#include <vector>

namespace listtest {

class Rows : public toolkit::TableViewDataSource, public toolkit::TableViewDelegate {
public:
    std::vector<qint64> counts{40};
    double height = 80;
    int cellsAsked = 0;
    qint64 numberOfSectionsInTableView(toolkit::TableView &) override { return qint64(counts.size()); }
    qint64 numberOfRowsInSection(toolkit::TableView &, qint64 s) override {
        return s < qint64(counts.size()) ? counts[size_t(s)] : 0;
    }
    double heightForRow(toolkit::TableView &, const toolkit::IndexPath &) override { return height; }
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &t,
                                                       const toolkit::IndexPath &) override {
        ++cellsAsked;
        auto cell = t.dequeueReusableCell(QStringLiteral("row"));
        return cell ? cell : std::make_shared<toolkit::TableViewCell>(0, QStringLiteral("row"));
    }
};

// Where the top of the row stands below the top of the visible area.
inline double topBelowViewTop(const toolkit::TableView &t, const toolkit::IndexPath &p) {
    return t.frame().height() - (t.contentOffset().y + t.rectForRow(p).maxY());
}

// The raw finger travel that shows the content pulled `shown` points past its top.
inline double rawPullFor(const toolkit::ScrollView &sv, double shown) {
    const double dim = sv.frame().height();
    return dim * (1.0 / (1.0 - shown / dim) - 1.0) / 0.55;
}

inline std::shared_ptr<toolkit::Event> scrollEvent(uint32_t phase, double dy) {
    auto e = std::make_shared<toolkit::Event>(toolkit::EventType::ScrollWheel);
    e->setHasPreciseScrollingDeltas(true);
    e->setScrollingDelta(0, dy);
    e->setPhase(phase);
    return e;
}

// How far the content is pulled down past its top (d of the pull-down view, negated).
inline double pulledBy(const toolkit::ScrollView &sv) {
    return -(sv.contentSize().height - sv.frame().height() + sv.contentOffset().y);
}

} // namespace listtest

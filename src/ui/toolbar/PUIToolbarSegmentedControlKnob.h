#pragma once

// The raised knob of a toolbar segmented control: it covers the selected
// segment and shows its title again, blue with a glow when it has unread items.

#include "View.h"

#include <QString>

#include <memory>

class PUIToolbarSegmentedControl;

class PUIToolbarSegmentedControlKnob : public toolkit::View {
public:
    explicit PUIToolbarSegmentedControlKnob(const foundation::Rect &frame = foundation::Rect());

    bool highlighted() const { return highlighted_; }
    void setHighlighted(bool h) { highlighted_ = h; }
    QString title() const { return title_; }
    void setTitle(const QString &t) { title_ = t; }
    // The control set, else the control the knob sits in.
    std::shared_ptr<PUIToolbarSegmentedControl> segment() const;
    void setSegment(std::weak_ptr<PUIToolbarSegmentedControl> s) { segment_ = std::move(s); }

    void drawRect(const foundation::Rect &dirty) override;

private:
    bool highlighted_ = false;
    QString title_;
    std::weak_ptr<PUIToolbarSegmentedControl> segment_;
};

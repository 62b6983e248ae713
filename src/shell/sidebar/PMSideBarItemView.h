#pragma once

// One item of the side bar: an account heading (its avatar, with glow marks
// for the account's views with fresh items) or a view row (its icon, etched
// with a gradient and an inner shadow, glowing when it has fresh items).
// Hovering shows a pill-shaped tool tip with the title to its right; the
// toolkit's own tool tip never shows. A press that drags moves the window and
// clicks nothing. Main thread only.

#include "PMSidebarViewDelegate.h"
#include "PUIView.h"

#include "AttributedString.h"
#include "Image.h"
#include "IndexPath.h"

#include <QString>

#include <cstdint>
#include <memory>

class PMSideBarView;

class PMSideBarItemView : public PUIView {
public:
    // The pill's motions.
    static constexpr double kTooltipFadeInDelay = 0.38;
    static constexpr double kTooltipFadeInDuration = 0.2;
    static constexpr double kTooltipFadeOutDuration = 0.3;
    static constexpr double kTooltipReleaseDelay = 0.1;
    static constexpr double kTooltipReleaseDuration = 0.2;
    static constexpr double kTooltipDragFadeDuration = 0.2;
    static constexpr double kTooltipHeight = 26;
    // The avatar of a heading, in points.
    static constexpr double kAvatarSide = 48;
    static constexpr double kAvatarCornerRadius = 4;

    explicit PMSideBarItemView(const foundation::Rect &frame = foundation::Rect());
    ~PMSideBarItemView() override;

    std::shared_ptr<PMSidebarViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PMSidebarViewDelegate> d) { delegate_ = std::move(d); }
    int64_t section() const { return section_; }
    void setSection(int64_t s) { section_ = s; }
    toolkit::IndexPath indexPath() const { return indexPath_; }
    void setIndexPath(toolkit::IndexPath p) { indexPath_ = p; }
    // Heading: bits 0–3 (fresh statuses, mentions, comments, messages); row: 1 or 0.
    int64_t badge() const { return badge_; }
    void setBadge(int64_t b);
    bool highlight() const { return highlight_; }
    void setHighlight(bool h);
    QString imageName() const { return imageName_; }
    void setImageName(const QString &name);
    // The heading's avatar; takes precedence over imageName.
    toolkit::ImageRef image() const { return image_; }
    void setImage(toolkit::ImageRef image);
    bool overLight() const { return overLight_; }
    void setOverLight(bool o) { overLight_ = o; }
    bool sectionHeading() const { return sectionHeading_; }
    void setSectionHeading(bool h);
    bool sectionHeadingSelected() const { return sectionHeadingSelected_; }
    void setSectionHeadingSelected(bool s);
    bool didDrag() const { return didDrag_; }
    void setDidDrag(bool d) { didDrag_ = d; }

    // The pill while it shows (null otherwise).
    std::shared_ptr<PUIView> tooltip() const { return tooltip_; }
    // The title: "HelveticaNeue" 16 points, white, centred (null before a title).
    toolkit::AttributedStringRef tooltipString() const { return tooltipString_; }
    // The title of the pill.
    void setToolTip(const QString &title);
    // Always empty, so that no other tool tip shows.
    QString toolTip() const { return QString(); }
    // (0, 0, title width within 400 points + 18, 26).
    foundation::Rect tooltipRect() const;
    // Makes the pill with that frame (a new one replaces any old one).
    void drawTooltip(const foundation::Rect &rect);
    // Its superview's bar, when it is in one.
    std::shared_ptr<PMSideBarView> sidebarView() const;

    void drawRect(const foundation::Rect &dirty) override;
    void mouseDown(const toolkit::Event &e) override;
    void mouseDragged(const toolkit::Event &e) override;
    void mouseUp(const toolkit::Event &e) override;
    void mouseEntered(const toolkit::Event &e) override;
    void mouseExited(const toolkit::Event &e) override;

private:
    toolkit::ImageRef sourceImage() const;
    bool isPressed() const;
    void tooltipNudge();
    void tooltipFade();
    void tooltipSlideOut();
    void removeTooltip(const std::shared_ptr<PUIView> &pill);
    // The drag that turned the press into a window move; true when it redrew.
    bool beginDrag();

    std::weak_ptr<PMSidebarViewDelegate> delegate_;
    int64_t section_ = 0;
    toolkit::IndexPath indexPath_;
    int64_t badge_ = 0;
    bool highlight_ = false;
    QString imageName_;
    toolkit::ImageRef image_;
    bool overLight_ = false;
    bool sectionHeading_ = false;
    bool sectionHeadingSelected_ = false;
    bool didDrag_ = false;
    std::shared_ptr<PUIView> tooltip_;
    toolkit::AttributedStringRef tooltipString_;
};

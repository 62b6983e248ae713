#pragma once

// The bar that slides down from under a stream screen's toolbar while there
// are unread statuses: its hint ("12 New Statuses", "999+" from 1000) with
// the unread icon, centred together. Dragging it moves the window.

#include "Control.h"

#include <QString>

#include <cstdint>

class PMTimelineStatusesUnreadBar : public toolkit::Control {
public:
    static constexpr double kIconWidth = 16;
    static constexpr double kIconHeight = 15;
    static constexpr double kIconSpacing = 5;

    explicit PMTimelineStatusesUnreadBar(const foundation::Rect &frame = foundation::Rect());
    ~PMTimelineStatusesUnreadBar() override;

    int64_t unreadCount() const { return unreadCount_; }
    void setUnreadCount(int64_t count);
    // One "%@"; null means the default "%@ 条新信息".
    const QString &hintFormat() const { return hintFormat_; }
    void setHintFormat(const QString &format);
    bool showsArrow() const { return showsArrow_; }
    void setShowsArrow(bool shows);
    bool flatMode() const { return flatMode_; }
    void setFlatMode(bool flat);

    // The text drawn: the count (below 0 as 0, "999+" from 1000) in the format.
    QString unreadHint() const;
    static QString unreadHint(int64_t count, const QString &format);

    void drawRect(const foundation::Rect &dirty) override;

private:
    int64_t unreadCount_ = 0;
    QString hintFormat_;
    bool showsArrow_ = true;
    bool flatMode_ = false;
};

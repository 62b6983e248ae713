#pragma once

// One row of the status menu: an icon, a title and an unread badge. It turns
// blue while the pointer is over it and blinks once when clicked.

#include "TableViewCell.h"

#include <cstdint>

class PMStatusItemMenuViewCell : public toolkit::TableViewCell {
public:
    static const QString kReuseIdentifier;
    static constexpr double kFlashStep = 0.02;

    PMStatusItemMenuViewCell();
    QString className() const override { return QStringLiteral("PMStatusItemMenuViewCell"); }

    QString imagePartialName() const { return imagePartialName_; }
    void setImagePartialName(const QString &name) { imagePartialName_ = name; }
    QString text() const { return text_; }
    void setText(const QString &text) { text_ = text; }
    bool hovering() const { return hovering_; }
    void setHovering(bool hovering);
    bool lastCell() const { return lastCell_; }
    void setLastCell(bool last) { lastCell_ = last; }
    int64_t unreadCount() const { return unreadCount_; }
    void setUnreadCount(int64_t count) { unreadCount_ = count; }
    bool highlightImage() const { return unreadCount_ > 0; }

    // Blinks once like a native menu item: off after a moment, then on again.
    void flashSelection();
    // The icon's image name for the current state ("menu-timeline-blue" …); empty without icon.
    QString iconImageName() const;

    void prepareForReuse() override;
    void mouseEntered(const toolkit::Event &e) override;
    void mouseExited(const toolkit::Event &e) override;
    bool acceptsFirstMouse(const toolkit::Event &) const override { return true; }
    void drawRect(const foundation::Rect &dirty) override;

private:
    QString imagePartialName_;
    QString text_;
    bool hovering_ = false;
    bool lastCell_ = false;
    int64_t unreadCount_ = 0;
};

#pragma once

// A user row of 70 points: the avatar, the screen name with a verification
// badge and the bio, on the list's cell background (pressed and hover looks).
// Subclasses reserve room on the right through accessoryViewWidth. Main thread only.

#include "TableViewCell.h"

#include <memory>

class KQHeadImageView;
class PliroUser;

class PMUserCell : public toolkit::TableViewCell {
public:
    explicit PMUserCell(int style = 0, const QString &reuseIdentifier = QString());
    // Adds the subviews; the cell must be held by a shared pointer first.
    virtual void setUp();

    const std::shared_ptr<KQHeadImageView> &avatarView() const { return avatarView_; }
    const std::shared_ptr<PliroUser> &user() const { return user_; }
    // Another object than the current one is stored and its avatar loaded; the same does nothing.
    virtual void setUser(const std::shared_ptr<PliroUser> &user);
    bool isMe() const { return isMe_; }
    void setIsMe(bool me) { isMe_ = me; }
    bool isMouseInside() const { return cellFlags_.isMouseInside; }
    bool isTrackingPress() const { return cellFlags_.isTracking; }

    virtual double accessoryViewWidth() const { return 0; }
    // The width of the name and the bio.
    double textWidth() const { return bounds().width() - 80 - accessoryViewWidth() - 15; }

    void layoutSubviews() override;
    void prepareForReuse() override;
    void willMoveToSuperview(const std::shared_ptr<toolkit::View> &newSuperview) override;
    void updateViewAnimated();

    void mouseEntered(const toolkit::Event &e) override;
    void mouseExited(const toolkit::Event &e) override;
    void mouseDown(const toolkit::Event &e) override;
    void mouseUp(const toolkit::Event &e) override;
    void mouseDragged(const toolkit::Event &e) override;
    void drawRect(const foundation::Rect &dirty) override;

private:
    std::shared_ptr<KQHeadImageView> avatarView_;
    std::shared_ptr<PliroUser> user_;
    bool isMe_ = false;
    struct {
        bool isMouseInside : 1 = false;
        bool isTracking : 1 = false;
    } cellFlags_;
};

/*
 * Keeps the profile's three texts as separate text renderers and the avatar as a view of its own,
 * with a setter for each value. The accessors hand out the very objects the header holds, so a
 * change made through one of them reaches the header too.
 */
#pragma once

// The profile tab's header: the user's avatar (a click opens it large), the
// name, location and ID in selectable text, and the verification badge.

#include "PUIView.h"

#include <memory>

class KQActionWebImageView;
class KQUserViewController;

namespace toolkit {
class TextRenderer;
}

class PMUserProfileTableHeaderView : public PUIView {
public:
    explicit PMUserProfileTableHeaderView(const foundation::Rect &frame = foundation::Rect());
    static std::shared_ptr<PMUserProfileTableHeaderView> create(const foundation::Rect &frame);

    // Locks the weak reference, so the result is null when no controller was set or when it is
    // already gone; test it before use.
    std::shared_ptr<KQUserViewController> userViewController() const { return userViewController_.lock(); }
    void setUserViewController(const std::weak_ptr<KQUserViewController> &c) { userViewController_ = c; }
    const QString &verifiedIconName() const { return verifiedIconName_; }
    void setVerifiedIconName(const QString &name);
    const std::shared_ptr<KQActionWebImageView> &avatarView() const { return avatarView_; }
    // This returns a reference to the member itself: copy the pointer to keep the renderer beyond
    // the header's life.
    const std::shared_ptr<toolkit::TextRenderer> &nameRenderer() const { return nameRenderer_; }
    const std::shared_ptr<toolkit::TextRenderer> &locationRenderer() const { return locationRenderer_; }
    const std::shared_ptr<toolkit::TextRenderer> &userIDRenderer() const { return userIDRenderer_; }

    void setName(const QString &name);
    // An empty location reads "Earth".
    void setLocation(const QString &location);
    void setUserID(const QString &userID);
    void setAvatarURL(const QString &url);
    void viewAvatar(KQActionWebImageView &sender);

    void layoutRenderers();
    void drawRect(const foundation::Rect &dirty) override;
    std::shared_ptr<toolkit::TextRenderer> textRendererAtPoint(foundation::Point point) override;

private:
    // Weak, so that the header never keeps its controller alive. A controller that owns the view
    // would otherwise form a cycle with it.
    std::weak_ptr<KQUserViewController> userViewController_;
    QString verifiedIconName_;
    std::shared_ptr<KQActionWebImageView> avatarView_;
    std::shared_ptr<toolkit::TextRenderer> nameRenderer_;
    std::shared_ptr<toolkit::TextRenderer> locationRenderer_;
    std::shared_ptr<toolkit::TextRenderer> userIDRenderer_;
};

#pragma once

// One conversation of the direct-message list, 70 points high: the marker strip
// (unread, else replied), the correspondent's avatar, screen name and the text
// of the most recent message. Main thread only.

#include "Geometry.h"
#include "TableViewCell.h"

#include <memory>

class KQHeadImageView;
class PliroAccount;
class PliroDirectMessageConversation;

class PMConversationCell : public toolkit::TableViewCell {
public:
    PMConversationCell(int style, const QString &reuseIdentifier);
    ~PMConversationCell() override;
    // Adds the avatar; the cell must be held by a shared pointer first.
    static std::shared_ptr<PMConversationCell> create(const QString &reuseIdentifier);

    static foundation::Rect avatarRect() { return foundation::Rect(27, 10, 50, 50); }
    foundation::Rect disclosureRect() const { return foundation::Rect(0, 0, 27, bounds().height()); }
    // "unread-indicator.png", "mini-reply.png" or empty: the marker the row shows now.
    QString markerImageName() const;

    std::shared_ptr<PliroAccount> account() const { return account_; }
    void setAccount(const std::shared_ptr<PliroAccount> &account) { account_ = account; }
    const std::shared_ptr<PliroDirectMessageConversation> &conversation() const { return conversation_; }
    // Another conversation loads its correspondent's avatar; any call redraws.
    void setConversation(const std::shared_ptr<PliroDirectMessageConversation> &conversation);
    const std::shared_ptr<KQHeadImageView> &avatarView() const { return avatarView_; }

    void layoutSubviews() override;
    void prepareForReuse() override;
    void setSelected(bool selected, bool animated) override;
    void drawRect(const foundation::Rect &dirty) override;

private:
    std::shared_ptr<PliroAccount> account_;
    std::shared_ptr<PliroDirectMessageConversation> conversation_;
    std::shared_ptr<KQHeadImageView> avatarView_;
};

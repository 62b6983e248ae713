#pragma once

// The header of one account in the status menu: a grey strip with the account's
// screen name and its avatar at the right. Headers after the first keep 4
// points of white above them.

#include "KQWebImageView.h"
#include "PUIView.h"

#include <cstdint>

class PMStatusItemMenuSectionView : public PUIView {
public:
    explicit PMStatusItemMenuSectionView(const foundation::Rect &frame);
    QString className() const override { return QStringLiteral("PMStatusItemMenuSectionView"); }

    const std::shared_ptr<KQWebImageView> &avatarView() const { return avatarView_; }
    QString screenName() const { return screenName_; }
    void setScreenName(const QString &name) {
        screenName_ = name;
        setNeedsDisplay();
    }
    int64_t section() const { return section_; }
    void setSection(int64_t section) { section_ = section; }

    void didMoveToSuperview() override;
    void drawRect(const foundation::Rect &dirty) override;

private:
    std::shared_ptr<KQWebImageView> avatarView_;
    QString screenName_;
    int64_t section_ = 0;
};

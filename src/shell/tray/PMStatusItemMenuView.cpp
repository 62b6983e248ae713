#include "PMStatusItemMenuView.h"

#include "AutoresizingMask.h"
#include "Dispatch.h"
#include "DrawingContext.h"
#include "Image.h"
#include "KQMenuTableView.h"
#include "LocalizedStrings.h"
#include "PMStatusItemMenuSectionView.h"
#include "PMStatusItemMenuViewCell.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroUser.h"
#include "TextUtils.h"
#include "Window.h"

using foundation::Rect;

namespace {

// The thin white strip with a grey rule above the "New Pliro" row.
class LastSectionHeader : public toolkit::View {
public:
    using View::View;
    void drawRect(const Rect &) override {
        auto *ctx = toolkit::DrawingContext::current();
        if (!ctx) return;
        ctx->fillRect(bounds(), Qt::white);
        ctx->fillRect(Rect(0, 5, bounds().width(), 1), QColor::fromRgbF(0.8f, 0.8f, 0.8f));
    }
};

} // namespace

std::shared_ptr<PMStatusItemMenuView> PMStatusItemMenuView::create(const Rect &frame) {
    auto view = std::make_shared<PMStatusItemMenuView>(frame);
    view->tableView_->setDataSource(std::static_pointer_cast<PMStatusItemMenuView>(view));
    view->tableView_->setDelegate(std::static_pointer_cast<PMStatusItemMenuView>(view));
    view->addSubview(view->tableView_);
    return view;
}

PMStatusItemMenuView::PMStatusItemMenuView(const Rect &frame)
    : View(frame), tableView_(std::make_shared<KQMenuTableView>(Rect(0, 0, frame.width(), frame.height()))) {
    tableView_->setBackgroundColor(Qt::white);
    tableView_->setAlwaysBounceVertical(true);
    tableView_->setAutoresizingMask(toolkit::FlexibleSize);
}

std::shared_ptr<PliroAccount> PMStatusItemMenuView::accountAt(int64_t section) const {
    const auto &accounts = Pliro::sharedPliro()->accounts();
    if (section < 0 || section >= int64_t(accounts.size())) return nullptr;
    return accounts[size_t(section)];
}

void PMStatusItemMenuView::reloadData() {
    tableView_->setFrame(Rect(0, 0, bounds().width(), bounds().height()));
    tableView_->reloadData();
}

double PMStatusItemMenuView::contentHeight() const {
    const int64_t a = numberOfAccounts();
    if (a == 0) return kLastHeaderHeight + kRowHeight;
    return kFirstHeaderHeight + double(a - 1) * kHeaderHeight + double(a * kRowsPerAccount) * kRowHeight +
           kLastHeaderHeight + kRowHeight;
}

void PMStatusItemMenuView::sizeToFit() {
    setFrame(Rect(0, 0, defaultWidth(), contentHeight()));
    tableView_->setFrame(Rect(0, 0, defaultWidth(), contentHeight()));
}

int64_t PMStatusItemMenuView::numberOfAccounts() const {
    return int64_t(Pliro::sharedPliro()->accounts().size());
}

QString PMStatusItemMenuView::titleKeyForRow(int64_t row) {
    static const char *keys[] = {QT_TRANSLATE_NOOP("Pliro", "status_bar_tweets_key"),
                                 QT_TRANSLATE_NOOP("Pliro", "status_bar_mentions_key"),
                                 QT_TRANSLATE_NOOP("Pliro", "status_bar_comments_key"),
                                 QT_TRANSLATE_NOOP("Pliro", "status_bar_messages_key"),
                                 QT_TRANSLATE_NOOP("Pliro", "status_bar_followers_key")};
    return row >= 0 && row < kRowsPerAccount ? QString::fromLatin1(keys[row]) : QString();
}

QString PMStatusItemMenuView::textForCellAtIndexPath(const toolkit::IndexPath &p) const {
    if (p.section >= numberOfAccounts()) return foundation::localized("New Pliro");
    return foundation::localized(titleKeyForRow(p.row));
}

int64_t PMStatusItemMenuView::unreadCountForIndexPath(const toolkit::IndexPath &p) const {
    auto account = accountAt(p.section);
    if (!account) return 0;
    switch (p.row) {
    case 0:
        return account->newStatusesCount();
    case 1:
        return account->newMentionsCount();
    case 2:
        return account->newCommentsCount();
    case 3:
        return account->newDirectMessagesCount();
    case 4:
        return account->newFollowersCount();
    default:
        return 0;
    }
}

QString PMStatusItemMenuView::imagePartialNameAtIndex(int64_t row) {
    static const char *names[] = {"timeline", "mentions", "comments", "messages", "followers"};
    return row >= 0 && row < kRowsPerAccount ? QString::fromLatin1(names[row]) : QString();
}

qint64 PMStatusItemMenuView::numberOfSectionsInTableView(toolkit::TableView &) {
    return numberOfAccounts() + 1;
}

qint64 PMStatusItemMenuView::numberOfRowsInSection(toolkit::TableView &, qint64 section) {
    return section < numberOfAccounts() ? kRowsPerAccount : 1;
}

std::shared_ptr<toolkit::TableViewCell> PMStatusItemMenuView::cellForRow(toolkit::TableView &tableView,
                                                                         const toolkit::IndexPath &p) {
    auto cell = std::dynamic_pointer_cast<PMStatusItemMenuViewCell>(
        tableView.dequeueReusableCell(PMStatusItemMenuViewCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<PMStatusItemMenuViewCell>();
    const bool account = p.section < numberOfAccounts();
    cell->setLastCell(p.row + 1 == numberOfRowsInSection(tableView, p.section));
    cell->setText(textForCellAtIndexPath(p));
    cell->setUnreadCount(unreadCountForIndexPath(p));
    cell->setImagePartialName(account ? imagePartialNameAtIndex(p.row) : QString());
    cell->setNeedsDisplay();
    return cell;
}

std::shared_ptr<toolkit::View> PMStatusItemMenuView::headerViewForSection(toolkit::TableView &,
                                                                          qint64 section) {
    auto account = accountAt(section);
    if (!account) return std::make_shared<LastSectionHeader>(Rect(0, 0, defaultWidth(), kLastHeaderHeight));
    auto header = std::make_shared<PMStatusItemMenuSectionView>(
        Rect(0, 0, defaultWidth(), section == 0 ? kFirstHeaderHeight : kHeaderHeight));
    header->setScreenName(account->user() ? foundation::boundedLine(account->user()->screenName())
                                          : QString());
    const QImage avatar = account->profileImage();
    if (!avatar.isNull()) header->avatarView()->setImage(std::make_shared<toolkit::Image>(avatar));
    header->setSection(section);
    return header;
}

void PMStatusItemMenuView::didClickRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath,
                                       const toolkit::Event &) {
    auto cell = std::dynamic_pointer_cast<PMStatusItemMenuViewCell>(tableView.cellForRow(indexPath));
    if (!cell) return;
    cell->flashSelection();
    std::weak_ptr<PMStatusItemMenuView> weak = std::static_pointer_cast<PMStatusItemMenuView>(sharedView());
    foundation::dispatch::after(kRouteDelay, [weak, indexPath] {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate()) d->menuViewDidClickRowAtIndexPath(*self, indexPath);
    });
}

void PMStatusItemMenuView::keyDown(const toolkit::Event &e) {
    constexpr uint16_t kEscapeKeyCode = 53;
    if (e.keyCode() == kEscapeKeyCode) {
        if (auto w = window()) w->orderOut();
        return;
    }
    View::keyDown(e);
}

// The status actions of a stream screen: what a row's buttons, its context
// menu and the shell's status menu do, and which of their items are enabled.

#include "KQStatusStreamViewController.h"

#include "Alert.h"
#include "Event.h"
#include "KQComposeWindowController.h"
#include "KQEventHandler.h"
#include "KQStatusCell.h"
#include "KQStatusMenuItems.h"
#include "KQStatusTableView.h"
#include "LocalizedStrings.h"
#include "PMComposeViewAdditions.h"
#include "PMStatusAvatarView.h"
#include "PMStatusViewController.h"
#include "PUIActiveTextRange.h"
#include "PUIApplicationDelegate.h"
#include "PUIAttributedText.h"
#include "PUITableViewPinchPreviewController.h"
#include "PUIViewGeometry.h"
#include "PliroAccount.h"
#include "PliroBaseStatus.h"
#include "PliroComment.h"
#include "PliroPicture.h"
#include "PliroStatus.h"
#include "PliroUser.h"
#include "Window.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

#include <functional>
#include <map>

using foundation::Point;
using foundation::Rect;

namespace {

// The status actions the shell's status menu sends, by the screen operation each runs.
using Operation = std::function<void(KQStatusStreamViewController &, KQStatusCell &)>;
const std::map<QString, Operation> &operations() {
    using S = KQStatusStreamViewController;
    static const auto &table = *new std::map<QString, Operation>{
        {QStringLiteral("reply:"), [](S &s, KQStatusCell &c) { s.reply(c); }},
        {QStringLiteral("repost:"), [](S &s, KQStatusCell &c) { s.repost(c); }},
        {QStringLiteral("like:"), [](S &, KQStatusCell &c) { c.likeFromMenu(); }},
        {QStringLiteral("favoritePliro:"), [](S &s, KQStatusCell &c) { s.favoritePliro(c); }},
        {QStringLiteral("copy:"), [](S &s, KQStatusCell &c) { s.copyStatus(c); }},
        {QStringLiteral("viewReplies:"), [](S &s, KQStatusCell &c) { s.viewReplies(c); }},
        {QStringLiteral("viewQuotedItemReplies:"), [](S &s, KQStatusCell &c) { s.viewQuotedItemReplies(c); }},
        {QStringLiteral("viewPhoto:"), [](S &, KQStatusCell &c) { c.viewPhoto(); }},
        {QStringLiteral("viewUserDetails:"), [](S &s, KQStatusCell &c) { s.viewUserDetails(c); }},
        {QStringLiteral("directMessageTo:"), [](S &s, KQStatusCell &c) { s.directMessageTo(c); }},
        {QStringLiteral("viewOnWebPage:"), [](S &s, KQStatusCell &c) { s.viewOnWebPage(c); }},
        {QStringLiteral("viewPliroSourceApp:"), [](S &, KQStatusCell &c) { c.viewPliroSourceApp(); }},
        {QStringLiteral("deletePliro:"), [](S &s, KQStatusCell &c) { s.deletePliro(c); }},
    };
    return table;
}

QString actionOf(const QAction &item) {
    const QString action = item.property(KQStatusListViewController::kStatusActionProperty).toString();
    return action.isEmpty() ? item.objectName() : action;
}

bool isMine(const PliroBaseStatus &status, const PliroAccount *account) {
    auto author = status.user();
    auto me = account ? account->user() : nullptr;
    return author && me && author->userID() == me->userID();
}

bool hasMiddlePicture(const PliroBaseStatus &status) {
    if (!status.middlePic().isEmpty()) return true;
    auto quoted = status.quotedBaseStatus();
    return quoted && !quoted->middlePic().isEmpty();
}

QString screenNameOf(const PliroBaseStatus &status) {
    auto user = status.user();
    return user ? user->screenName() : QString();
}

// A sheet of the screen's window hung from the row, or nothing without a window.
void runRowSheet(const std::shared_ptr<toolkit::Alert> &alert, KQStatusCell &cell,
                 std::function<void(int)> completion) {
    auto window = cell.window();
    if (!window) return;
    if (auto avatar = cell.avatar()) alert->setIcon(avatar->image());
    alert->beginSheetModalForWindow(window, KQStatusStreamViewController::sheetRectForCell(cell),
                                    std::move(completion));
}

} // namespace

// --- the row acted on -------------------------------------------------------------------

std::shared_ptr<KQStatusCell> KQStatusStreamViewController::selectedStatusCell() const {
    auto table = tableView();
    const auto selected = table ? table->indexPathForSelectedRow() : std::nullopt;
    if (!selected) return nullptr;
    auto cell = std::dynamic_pointer_cast<KQStatusCell>(table->cellForRow(*selected));
    return cell && cell->status() ? cell : nullptr;
}

std::shared_ptr<PliroBaseStatus> KQStatusStreamViewController::selectedStatus() const {
    auto table = tableView();
    const auto selected = table ? table->indexPathForSelectedRow() : std::nullopt;
    if (!selected || selected->section != dataSection()) return nullptr;
    return statusAtIndexPath(*selected);
}

// --- composer --------------------------------------------------------------------------------

Point KQStatusStreamViewController::composerPointForCell(const KQStatusCell &cell) const {
    auto column = columnViewController();
    if (!column || !column->isInMainStyleWindow() || !cell.window()) return Point();
    const Rect f = cell.frameOnScreen();
    const double width = KQComposeWindowController::defaultWindowSize().width;
    const double x = PUIViewGeometry::onLeftSideOfScreen(cell) ? f.maxX() + 30 : f.minX() - width - 30;
    return Point(x, f.maxY());
}

namespace {
// Reply (1) or repost (2) of the row's status, beside the row with the pointer toward it.
void openRowComposer(KQStatusStreamViewController &screen, KQStatusCell &cell, int64_t type) {
    auto status = cell.status();
    if (!status) return;
    const Point p = screen.composerPointForCell(cell);
    const bool screenOnLeft = screen.isViewLoaded() && PUIViewGeometry::onLeftSideOfScreen(*screen.view());
    const int64_t direction = screenOnLeft ? 0 : 1;
    if (type == 1)
        KQComposeWindowController::replyToStatus(status, screen.account(), p, direction);
    else
        KQComposeWindowController::repostStatus(status, screen.account(), p, direction);
}
} // namespace

void KQStatusStreamViewController::reply(KQStatusCell &cell) {
    openRowComposer(*this, cell, 1);
}

void KQStatusStreamViewController::repost(KQStatusCell &cell) {
    openRowComposer(*this, cell, 2);
}

void KQStatusStreamViewController::directMessageTo(KQStatusCell &cell) {
    auto status = cell.status();
    if (!status) return;
    PMComposeViewAdditions::sendMessageToUser(std::static_pointer_cast<toolkit::View>(cell.sharedView()),
                                              status->user(), account());
}

// --- copy, favourite, like, delete -------------------------------------------------------------

void KQStatusStreamViewController::copyStatus(KQStatusCell &cell) {
    auto status = cell.status();
    if (!status) return;
    QString text = QStringLiteral("@%1: %2").arg(screenNameOf(*status), status->text());
    std::shared_ptr<PliroBaseStatus> pictureOwner = status;
    if (auto plain = std::dynamic_pointer_cast<PliroStatus>(status))
        if (auto reposted = plain->retweetedStatus()) {
            text += QStringLiteral("\n转发：\n@%1: %2").arg(screenNameOf(*reposted), reposted->text());
            pictureOwner = reposted;
        }
    const auto &pictures = pictureOwner->pics();
    if (!pictures.empty()) {
        text += QStringLiteral("\n配图：");
        for (const auto &picture : pictures)
            if (picture) text += QStringLiteral("\n") + picture->originalImage();
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

bool KQStatusStreamViewController::canFavoriteBaseStatus(const PliroBaseStatus &status) const {
    return dynamic_cast<const PliroStatus *>(&status) != nullptr;
}

void KQStatusStreamViewController::favoritePliro(KQStatusCell &cell) {
    auto status = std::dynamic_pointer_cast<PliroStatus>(cell.status());
    if (auto a = account(); a && status) a->toggleFavoriteOfStatus(status);
}

void KQStatusStreamViewController::like(KQStatusCell &cell) {
    likeAction(cell);
}

bool KQStatusStreamViewController::likeAction(KQStatusCell &cell) {
    auto a = account();
    if (!cell.status()) return false;
    if (a && a->superpowerAuthorized()) {
        auto status = std::dynamic_pointer_cast<PliroStatus>(cell.status());
        if (!status) return false;
        a->toggleLikeOfStatus(status);
        return true;
    }
    askForSuperpowerWithView(cell);
    return false;
}

void KQStatusStreamViewController::askForSuperpowerWithView(KQStatusCell &cell) {
    auto alert = toolkit::Alert::create(
        foundation::localized("Superpower Authorize Required"), foundation::localized("Authorize Superpower"),
        foundation::localized("Cancel"),
        foundation::localized(
            "You need authorize superpower to use this function, would you like to authorize now?"));
    std::weak_ptr<PliroAccount> weakAccount = account();
    runRowSheet(alert, cell, [weakAccount](int code) {
        auto a = weakAccount.lock();
        if (code != toolkit::Alert::DefaultReturn || !a) return;
        if (auto *delegate = PUIApplicationDelegate::currentDelegate())
            delegate->startSuperpowerAuthorizationForAccount(a);
    });
}

void KQStatusStreamViewController::deletePliro(KQStatusCell &cell) {
    auto status = cell.status();
    if (!status) return;
    auto alert = toolkit::Alert::create(foundation::localized("Delete Pliro?"),
                                        foundation::localized("Delete"), foundation::localized("Cancel"),
                                        PUIAttributedText::boundedForDisplay(status->text()));
    // The row may show another status by the time the sheet ends: the status is kept.
    std::weak_ptr<PliroAccount> weakAccount = account();
    runRowSheet(alert, cell, [weakAccount, status](int code) {
        auto a = weakAccount.lock();
        if (code == toolkit::Alert::DefaultReturn && a) a->deleteStatus(status);
    });
}

Rect KQStatusStreamViewController::sheetRectForCell(const KQStatusCell &cell) {
    const Rect row = cell.convertRectToView(cell.bounds(), nullptr);
    return Rect(row.x(), row.maxY(), row.width(), 0);
}

// --- showing more ----------------------------------------------------------------------------------

void KQStatusStreamViewController::viewStatus(const std::shared_ptr<PliroBaseStatus> &status) {
    auto plain = std::dynamic_pointer_cast<PliroStatus>(status);
    if (!plain || !canViewConversation(*plain)) return;
    auto column = columnViewController();
    if (!column) return;
    auto screen = std::make_shared<PMStatusViewController>();
    screen->setTitle(foundation::localized("Replies"));
    screen->setStatus(plain);
    screen->setAccount(account());
    column->pushViewController(screen, true);
}

void KQStatusStreamViewController::viewReplies(KQStatusCell &cell) {
    auto status = cell.status();
    if (!status) return;
    if (status->isComment()) {
        if (pinchPreviewController())
            pinchPreviewController()->toggleExpandedModeForCell(
                std::static_pointer_cast<toolkit::TableViewCell>(cell.sharedView()));
        return;
    }
    viewStatus(status);
}

void KQStatusStreamViewController::viewQuotedItemReplies(KQStatusCell &cell) {
    auto status = cell.status();
    if (!status) return;
    std::shared_ptr<PliroBaseStatus> target;
    if (auto comment = std::dynamic_pointer_cast<PliroComment>(status))
        target = comment->replyToStatus();
    else
        target = status->quotedBaseStatus();
    if (target) viewStatus(target);
}

void KQStatusStreamViewController::viewUserDetails(KQStatusCell &cell) {
    auto status = cell.status();
    auto author = status ? status->user() : nullptr;
    if (!author) return;
    if (auto column = columnViewController()) column->pushUserViewControllerWithUser(author, account());
}

void KQStatusStreamViewController::viewOnWebPage(KQStatusCell &cell) {
    if (auto status = cell.status()) KQEventHandler::openStatusPageForStatus(status);
}

// --- links, mentions and topics ---------------------------------------------------------------------

void KQStatusStreamViewController::viewActiveRange(QAction &item) {
    // The raw text the list kept with the item: its title doubles every "&".
    openActiveRangeWithValue(item.data().toString(), item.property("tag").toInt());
}

void KQStatusStreamViewController::textRendererDidClickActiveRange(toolkit::TextRenderer &renderer,
                                                                   const toolkit::ActiveRange &range) {
    auto string = renderer.attributedString();
    if (!string) return;
    const foundation::Range r = range.rangeValue();
    openActiveRangeWithValue(string->string().mid(r.location, r.length), range.rangeFlavor());
}

void KQStatusStreamViewController::textRendererDidClickActiveRange(
    PUIAttributedTextRenderer &renderer, const std::shared_ptr<toolkit::ActiveRange> &range) {
    if (range) textRendererDidClickActiveRange(static_cast<toolkit::TextRenderer &>(renderer), *range);
}

void KQStatusStreamViewController::openActiveRangeWithValue(const QString &value, int flavor) {
    auto column = columnViewController();
    switch (flavor) {
    case PUIActiveTextRange::Topic:
        if (column && value.size() > 2)
            column->pushTrendViewControllerWithTrendName(value.mid(1, value.size() - 2), account());
        break;
    case PUIActiveTextRange::Mention:
        if (column && value.size() > 1) column->pushUserViewControllerWithUsername(value.mid(1), account());
        break;
    case PUIActiveTextRange::Link:
        KQEventHandler::openURL(value);
        break;
    default:
        break;
    }
}

// --- validation ----------------------------------------------------------------------------------------

bool KQStatusStreamViewController::validateMenuItem(QAction &item, KQStatusCell &cell) {
    auto status = cell.status();
    if (!status) return false;
    auto a = account();
    const bool plain = canFavoriteBaseStatus(*status);
    const bool superpower = a && a->superpowerAuthorized();
    const QString action = actionOf(item);
    if (action == QLatin1String("repost:") || action == QLatin1String("viewOnWebPage:") ||
        action == QLatin1String("viewPliroSourceApp:") || action == QLatin1String("copy:"))
        return plain;
    if (action == QLatin1String("viewReplies:")) {
        if (auto comment = std::dynamic_pointer_cast<PliroComment>(status))
            return comment->replyToComment() != nullptr;
        return status->canReply();
    }
    if (action == QLatin1String("favoritePliro:")) {
        if (!plain) return false;
        item.setText(foundation::localized(
            std::static_pointer_cast<PliroStatus>(status)->favorited() ? "Unfavorite" : "Favorite"));
        return true;
    }
    if (action == QLatin1String("reply:")) return status->canReply();
    if (action == QLatin1String("viewUserDetails:") || action == QLatin1String("viewActiveRange:") ||
        action == QLatin1String("openLinkButton:"))
        return true;
    if (action == QLatin1String("deletePliro:")) return isMine(*status, a.get());
    if (action == QLatin1String("viewPhoto:")) return hasMiddlePicture(*status);
    if (action == QLatin1String("directMessageTo:")) return superpower;
    if (action == QLatin1String("like:")) return superpower && plain;
    return false;
}

bool KQStatusStreamViewController::respondsToAction(const QString &action) const {
    return operations().count(action) != 0;
}

bool KQStatusStreamViewController::validateMenuItem(QAction &item) const {
    auto cell = selectedStatusCell();
    return cell && const_cast<KQStatusStreamViewController *>(this)->validateMenuItem(item, *cell);
}

void KQStatusStreamViewController::performAction(const QString &action, QAction *sender) {
    auto it = operations().find(action);
    auto cell = selectedStatusCell();
    if (it == operations().end() || !cell) return;
    // Shortcuts reach here without their menu having been shown: validate now.
    QAction probe;
    probe.setProperty(kStatusActionProperty, action);
    if (!validateMenuItem(sender ? *sender : probe, *cell)) return;
    it->second(*this, *cell);
}

bool KQStatusStreamViewController::performKeyAction(const toolkit::Event &e) {
    if (auto table = tableView(); table && table->performKeyAction(e)) return true;
    if (e.keyCode() == 124) {
        if (auto cell = selectedStatusCell()) {
            viewReplies(*cell);
            return true;
        }
    }
    return KQStatusListViewController::performKeyAction(e);
}

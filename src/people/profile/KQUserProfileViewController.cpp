/*
 * Fills the grouped table of a profile tab from one user and acts on clicks in its rows. setUser
 * stores the user, builds the header and reloads; the table then asks for counts, heights and
 * cells, which are read from the user at that moment. Whether the screen shows the account's own
 * user decides the section numbers and the action button, so the screen has to be set before the
 * user. The remark takes its own path: a sheet, a request through the account, then the model, the
 * table and a notification.
 */
#include "KQUserProfileViewController.h"

#include "Alert.h"
#include "DrawingContext.h"
#include "Image.h"
#include "KQAccountUserViewController.h"
#include "KQActionWebImageView.h"
#include "KQUserViewController.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "PMGroupedTableView.h"
#include "PMPromptPanel.h"
#include "PMUserProfileActionButton.h"
#include "PMUserProfileTableHeaderView.h"
#include "PMUserProfileViewCell.h"
#include "PUIFontAdditions.h"
#include "PliroAPI+UserMethods.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroAccountStream.h"
#include "PliroRequestError.h"
#include "PliroUser.h"
#include "StringDrawing.h"
#include "TextUtils.h"
#include "Window.h"

#include <QVariantMap>

using foundation::localized;
using foundation::Rect;
using toolkit::IndexPath;

namespace {

// Spaces and tabs at both ends.
QString trimmedBio(const QString &text) {
    // The kept text is the half-open range from a to b: two spaces, "hi" and a tab give a = 2 and
    // b = 4. Blank text ends with a equal to b and gives an empty string. Line breaks stay.
    qsizetype a = 0, b = text.size();
    while (a < b && (text[a] == QLatin1Char(' ') || text[a] == QLatin1Char('\t')))
        ++a;
    while (b > a && (text[b - 1] == QLatin1Char(' ') || text[b - 1] == QLatin1Char('\t')))
        --b;
    return text.mid(a, b - a);
}

// Spaces, tabs and line breaks at both ends.
QString trimmedRemark(const QString &text) {
    auto blank = [](QChar c) {
        // The last three are Unicode's line separator, paragraph separator and next line. A remark
        // made of blanks alone comes out empty, which confirmRemark treats as a value like any
        // other.
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
               c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85);
    };
    qsizetype a = 0, b = text.size();
    while (a < b && blank(text[a]))
        ++a;
    while (b > a && blank(text[b - 1]))
        --b;
    return text.mid(a, b - a);
}

} // namespace

bool KQUserProfileViewController::hasFavouritesTab() const {
    // Only the account's own screen has one; a plain screen of the own user has the following tab there.
    return isOwnUser() && std::dynamic_pointer_cast<KQAccountUserViewController>(userViewController());
}

bool KQUserProfileViewController::isOwnUser() const {
    // The screen is held weakly. Without one the answer is false, and the table is laid out as for
    // another user, with three sections.
    auto c = userViewController();
    return c && c->isMe();
}

void KQUserProfileViewController::setUser(const std::shared_ptr<PliroUser> &user) {
    user_ = user;
    // Without a user the header isn't rebuilt and the table isn't reloaded.
    if (!user_) return;
    view();
    // At a scale of 2 the header's 50-point avatar covers 100 pixels, so the larger picture is
    // used.
    const bool large = toolkit::DrawingContext::currentScale() > 1;
    const QString avatar = large ? user_->profileLargeImageUrl() : user_->profileImageUrl();
    auto header = PMUserProfileTableHeaderView::create(Rect(0, 0, view()->bounds().width(), 65));
    header->setName(foundation::boundedLine(user_->screenName()));
    header->setLocation(foundation::boundedLine(user_->location()));
    header->setUserID(QString::number(qlonglong(user_->userID())));
    header->setAvatarURL(avatar);
    header->setUserViewController(userViewController_);
    // The verified icon wins when both conditions hold; a null name leaves the header without an
    // icon.
    header->setVerifiedIconName(user_->verified()  ? QStringLiteral("verified.png")
                                : user_->isDaren() ? QStringLiteral("daren.png")
                                                   : QString());
    if (!isOwnUser()) {
        auto button =
            std::make_shared<PMUserProfileActionButton>(Rect(header->bounds().width() - 12 - 34, 5, 34, 31));
        button->setImage(toolkit::Image::named(QStringLiteral("action.png")));
        button->setBackgroundColor(QColor::fromRgbF(0.97f, 0.97f, 0.97f, 1));
        auto &layer = button->layer();
        layer.setBorderColor(QColor::fromRgbF(0.82f, 0.82f, 0.82f, 1));
        layer.setBorderWidth(1);
        layer.setCornerRadius(4);
        // A white line under the bottom edge: the button seems pressed into the header.
        layer.setShadowColor(Qt::white);
        layer.setShadowOffset(foundation::Point(0, -1));
        layer.setShadowOpacity(1);
        // The left and top margins give way on a resize, so the button keeps its 12 points to the
        // right edge and 5 to the bottom.
        button->setAutoresizingMask(toolkit::FlexibleLeftMargin | toolkit::FlexibleTopMargin);
        button->setUser(user_);
        if (auto c = userViewController()) button->setAccount(c->account());
        header->addSubview(button);
    }
    // Stored before the reload, because headerViewForSection hands the header to the table from
    // this field.
    headerView_ = header;
    tableView()->reloadData();
}

QString KQUserProfileViewController::titleAtIndexPath(const IndexPath &ip) const {
    if (ip.section == 0) {
        static const char *titles[] = {
            QT_TRANSLATE_NOOP("Pliro", "bio"), QT_TRANSLATE_NOOP("Pliro", "location"),
            QT_TRANSLATE_NOOP("Pliro", "gender"), QT_TRANSLATE_NOOP("Pliro", "verified")};
        if (ip.row >= 0 && ip.row < 4) return localized(titles[ip.row]);
    } else if (ip.section == remarkSection()) {
        // For the own user remarkSection is INT64_MAX, which no section of the table reaches, so
        // section 1 goes on to the tabs branch.
        if (ip.row == 0) return localized("remark");
    } else if (ip.section == tabsSection()) {
        // The order of these rows is repeated in textAtIndexPath and
        // performActionForRowAtIndexPath; a row that moves has to move in all three.
        static const char *titles[] = {
            QT_TRANSLATE_NOOP("Pliro", "following"), QT_TRANSLATE_NOOP("Pliro", "followers"),
            QT_TRANSLATE_NOOP("Pliro", "pliros"), QT_TRANSLATE_NOOP("Pliro", "favorites")};
        if (ip.row >= 0 && ip.row < 4) return localized(titles[ip.row]);
    }
    return QString();
}

// The shown value, bounded: the row is measured and drawn from this text only.
QString KQUserProfileViewController::textAtIndexPath(const IndexPath &ip) const {
    if (!user_) return QString();
    if (ip.section == 0) {
        switch (ip.row) {
        case 0:
            return foundation::boundedText(trimmedBio(user_->description()));
        case 1:
            return foundation::boundedLine(user_->location());
        case 2:
            return user_->gender() == 1   ? localized("Male")
                   : user_->gender() == 2 ? localized("Female")
                                          : localized("Unknow");
        case 3:
            return user_->verifiedReason().isNull() ? QStringLiteral("")
                                                    : foundation::boundedText(user_->verifiedReason());
        }
    } else if (ip.section == remarkSection()) {
        if (ip.row == 0) return foundation::boundedText(user_->remark());
    } else if (ip.section == tabsSection()) {
        switch (ip.row) {
        case 0:
            return QString::number(user_->friendsCount());
        case 1:
            return QString::number(user_->followersCount());
        case 2:
            return QString::number(user_->statusesCount());
        case 3:
            return QString::number(user_->favouritesCount());
        }
    }
    return QString();
}

std::shared_ptr<toolkit::View>
KQUserProfileViewController::headerViewForSection(toolkit::TableView &tableView, qint64 section) {
    // The table has no header of its own: the profile header stands before the first section.
    if (section == 0 && headerView_) {
        // Set on each request, so the header follows a table whose width has changed since setUser
        // made it.
        headerView_->setFrame(Rect(0, 0, tableView.bounds().width(), 65));
        return headerView_;
    }
    return PMGroupedTableViewController::headerViewForSection(tableView, section);
}

std::shared_ptr<PMGroupedCell> KQUserProfileViewController::makeCell() {
    return std::make_shared<PMUserProfileViewCell>(0, cellReuseIdentifier());
}

void KQUserProfileViewController::configureCell(PMGroupedCell &cell, const IndexPath &ip) {
    if (auto *c = dynamic_cast<PMUserProfileViewCell *>(&cell)) {
        c->setTitle(titleAtIndexPath(ip));
        c->setText(textAtIndexPath(ip));
    }
}

qint64 KQUserProfileViewController::numberOfSectionsInTableView(toolkit::TableView &) {
    return isOwnUser() ? 2 : 3;
}

qint64 KQUserProfileViewController::numberOfRowsInSection(toolkit::TableView &, qint64 section) {
    // The verification reason is the last row of the section, so leaving it out for an unverified
    // user doesn't shift the others.
    if (section == 0) return user_ && user_->verified() ? 4 : 3;
    if (section == remarkSection()) return 1;
    if (section == tabsSection()) return 4;
    return 0;
}

double KQUserProfileViewController::heightForRow(toolkit::TableView &tableView, const IndexPath &ip) {
    // A very narrow table gives a negative width here; the lower limit of 1 in the measurement
    // catches it.
    const double width = tableView.bounds().width() - 2 * paddingLeftRight() - 100;
    const auto size =
        toolkit::StringDrawing::size(textAtIndexPath(ip), PUIFontAdditions::defaultFontOfSize(12),
                                     foundation::Size(std::max(1.0, width), 0));
    // Text 15 points high makes a row of 43, while text of 12 points or less stays at the minimum
    // of 40.
    return std::max(40.0, size.height + 28);
}

// Has to agree with performActionForRowAtIndexPath on which rows lead somewhere. The favourites
// count is shown for every user, but its row can be clicked only where a favourites tab exists.
bool KQUserProfileViewController::canPerformActionByRowAtIndexPath(const IndexPath &ip) {
    if (ip.section == remarkSection()) return true;
    if (ip.section == tabsSection())
        return ip.row >= 0 && (ip.row <= 2 || (ip.row == 3 && hasFavouritesTab()));
    return false;
}

void KQUserProfileViewController::performActionForRowAtIndexPath(const IndexPath &ip) {
    if (ip.section == remarkSection()) {
        editRemark();
        return;
    }
    if (ip.section != tabsSection()) return;
    // Held strongly for the whole click, so the screen can't go away between the checks and the
    // tab change.
    auto screen = userViewController();
    if (!screen) return;
    const bool own = isOwnUser();
    switch (ip.row) {
    case 0:
        if (own) {
            if (auto column = columnViewController())
                column->pushUserFollowingListControllerWithUser(user_, screen->account());
        } else {
            // Tab 2 is the following list on another user's screen, but the favourites on the
            // account's own screen, where row 3 uses the same index.
            screen->goTabIndex(2);
        }
        break;
    case 1:
        if (own) {
            if (auto column = columnViewController())
                column->pushUserFollowerListControllerWithUser(user_, screen->account());
        } else {
            screen->goTabIndex(1);
        }
        break;
    case 2:
        screen->firstTab();
        break;
    case 3:
        if (hasFavouritesTab()) screen->goTabIndex(2);
        break;
    }
}

void KQUserProfileViewController::editRemark() {
    if (!user_ || !view() || !view()->window()) return;
    auto panel = PMPromptPanel::create();
    panel->setPrompt(
        localized("Please enter the remark for @%1")
            .arg(foundation::boundedLine(user_->screenName(), foundation::kMaximumQuotedLength)));
    panel->setPromptValue(user_->remark());
    // The panel is kept in remarkPanel_ and given this block, so a strong self in the block could
    // form a cycle that keeps both alive.
    std::weak_ptr<KQUserProfileViewController> weakSelf =
        std::static_pointer_cast<KQUserProfileViewController>(shared_from_this());
    panel->setConfirmBlock([weakSelf](PMPromptPanel &p) {
        if (auto self = weakSelf.lock()) self->confirmRemark(p);
    });
    remarkPanel_ = panel;
    // The sheet is anchored to a line of no height along the far edge of the view: a view at y 20
    // that is 400 high gives y 420.
    const Rect r = view()->convertRectToView(view()->bounds(), nullptr);
    panel->beginSheetInWindow(view()->window(), Rect(r.x(), r.y() + r.height(), r.width(), 0));
}

void KQUserProfileViewController::confirmRemark(PMPromptPanel &panel) {
    // The completion keeps the panel through this pointer, since remarkPanel_ may be cleared or
    // replaced before the answer comes.
    auto strong = std::static_pointer_cast<PMPromptPanel>(panel.shared_from_this());
    const QString remark = trimmedRemark(panel.promptValue());
    const QString old = user_ ? user_->remark() : QString();
    auto screen = userViewController();
    // An unchanged remark closes the sheet without a request. Null and empty strings compare equal
    // in Qt, so leaving an unset remark blank ends here too. The old remark is compared untrimmed,
    // so one stored with outer blanks differs from its trimmed form and is sent.
    if (!user_ || remark == old || !screen || !screen->account()) {
        strong->endSheet();
        // The field may hold a newer sheet by now; it is cleared only if it still holds this one.
        if (remarkPanel_ == strong) remarkPanel_.reset();
        return;
    }
    strong->setLoading(true);
    std::weak_ptr<KQUserProfileViewController> weakSelf =
        std::static_pointer_cast<KQUserProfileViewController>(shared_from_this());
    auto account = screen->account();
    std::weak_ptr<PliroAccount> weakAccount = account;
    // The edited user is captured, so a setUser during the request can't make the answer change
    // another user's remark.
    auto user = user_;
    account
        ->authenticatedRequestWithCompletion(
            [weakSelf, strong, weakAccount, user, remark](const foundation::ObjectRef &result,
                                                          const foundation::ObjectRef &) {
                // Comes before the result is looked at, so the sheet leaves its loading state
                // after a failure as well as a success.
                strong->setLoading(false);
                if (auto error = std::dynamic_pointer_cast<PliroRequestError>(result)) {
                    auto alert = toolkit::Alert::create(localized("Update Failed"), localized("OK"),
                                                        QString(), error->errorStringInChinese());
                    // After an error the sheet stays open and the user keeps the old remark.
                    alert->runApplicationModal({});
                    return;
                }
                // Any result other than a PliroRequestError counts as success. The model changes
                // before the reload and the notification, so both the rows and the observers read
                // the new remark.
                user->setRemark(remark);
                // If the controller is gone, the model is still updated, the notification posted
                // and the sheet ended; just the table and the panel field are skipped.
                auto self = weakSelf.lock();
                if (self && self->tableView()) self->tableView()->reloadData();
                QVariantMap info;
                info.insert(QStringLiteral("userID"), QVariant::fromValue<quint64>(user->userID()));
                info.insert(QStringLiteral("remark"), remark);
                // The account is held weakly here, so the notification's sender is null if the
                // account has been released meanwhile.
                foundation::NotificationCenter::defaultCenter().post(PliroUserRemarkDidUpdateNotification,
                                                                     weakAccount.lock(), info);
                strong->endSheet();
                if (self && self->remarkPanel_ == strong) self->remarkPanel_.reset();
            })
        ->updateRemark(remark, user->userID());
}

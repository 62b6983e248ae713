/*
 * Builds the options menu for a user and carries out its choices through the account. reloadData
 * lays out the lines at once and sends a relationship request; followStatus later fills in the
 * title and enables the follow line. Follow and unfollow go to the server and change local state
 * when it confirms, while mute and highlight first ask for a duration in a second menu. Results
 * are reported as toasts over the target view, and the shared iFollowThem_ flag decides which way
 * the follow line acts.
 */
#include "PMUserOptionsMenuController.h"

#include "ContextMenuPresenter.h"
#include "Dispatch.h"
#include "HostView.h"
#include "KQEventHandler.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "PMComposeViewAdditions.h"
#include "PUIToastView.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroRequestError.h"
#include "PliroStatusUserFilter.h"
#include "PliroStatusUserHighlighter.h"
#include "PliroUser.h"
#include "ServiceSettings.h"
#include "TextUtils.h"
#include "View.h"

#include <QAction>
#include <QJsonObject>
#include <QJsonValue>
#include <QMenu>

// Posted with the user as its object, after the server has confirmed a follow or an unfollow.
const QString PMUserOptionsMenuControllerDidChangeFollowingNotification =
    QStringLiteral("PMUserOptionsMenuControllerDidChangeFollowingNotification");

using foundation::localized;

// Needs the controller to be owned by a shared_ptr, so callbacks and posted blocks can hold it.
std::shared_ptr<PMUserOptionsMenuController> PMUserOptionsMenuController::self() {
    return std::static_pointer_cast<PMUserOptionsMenuController>(shared_from_this());
}

QString PMUserOptionsMenuController::profilePageURL() const {
    const QString host = foundation::ServiceSettings::current()->webHost();
    // Without a user the path ends in 0.
    return QStringLiteral("http://") + host + QLatin1Char('/') + QString::number(user_ ? user_->userID() : 0);
}

QString PMUserOptionsMenuController::quotedName() const {
    // The menu is as wide as its widest line, and these lines quote the name.
    return user_ ? foundation::boundedLine(user_->screenName(), foundation::kMaximumQuotedLength) : QString();
}

void PMUserOptionsMenuController::reloadData() {
    reset();
    // Cleared before the early return below, so followStatus can't change a line that belonged to
    // the previous menu.
    followItem_ = nullptr;
    directMessageItem_ = nullptr;
    iFollowThem_ = false;
    if (!user_) return;

    if (account_) {
        const auto me = account_->user();
        // For the account's own user the menu is just this title and the profile line: muting,
        // highlighting, following and messaging are left out.
        if (me && me->isEqual(user_.get())) {
            addTitleItemWithTitle(localized("@%1 is your self").arg(quotedName()), true);
        } else {
            addTitleItemWithTitle(localized("Checking Follow Status..."), true);
            // The request leaves before followItem_ exists, so its answer has to come after this
            // method has built the lines; an earlier one would change the title but leave the
            // follow line disabled.
            updateUserRelationship();

            if (account_->containsFilterForUser(user_)) {
                // The blocks receive the controller as an argument instead of capturing it, so its
                // own lines do not hold a reference back to it.
                addItemWithTitle(localized("Unmute"),
                                 [](PUIContextMenuController &c, const PUIActionItemRef &) {
                                     auto &self = static_cast<PMUserOptionsMenuController &>(c);
                                     // Looked up at the moment of choice, as the filter may have
                                     // been removed since the menu was built.
                                     if (auto filter = self.account_->filterForUser(self.user_))
                                         self.account_->removeFilter(filter);
                                     self.showToast(localized("Unmuted"));
                                 });
            } else {
                addItemWithTitle(
                    localized("Mute"), [](PUIContextMenuController &c, const PUIActionItemRef &) {
                        auto &self = static_cast<PMUserOptionsMenuController &>(c);
                        // The member function passed along is what the chosen duration is sent to;
                        // the highlight line below uses the same menu with another one.
                        self.showDurationMenuLater(
                            localized("How long would you like to mute @%1 for?").arg(self.quotedName()),
                            &PMUserOptionsMenuController::muteDurationSelected);
                    });
            }
            if (account_->containsHighlighterForUser(user_)) {
                addItemWithTitle(localized("Disable highlight for this user"),
                                 [](PUIContextMenuController &c, const PUIActionItemRef &) {
                                     auto &self = static_cast<PMUserOptionsMenuController &>(c);
                                     // A highlighter is taken out through removeFilter, the same
                                     // call that removes a mute filter.
                                     if (auto h = self.account_->highlighterForUser(self.user_))
                                         self.account_->removeFilter(h);
                                     self.showToast(localized("Unhighlighted"));
                                 });
            } else {
                addItemWithTitle(
                    localized("Highlight new statuses from this user"),
                    [](PUIContextMenuController &c, const PUIActionItemRef &) {
                        auto &self = static_cast<PMUserOptionsMenuController &>(c);
                        self.showDurationMenuLater(
                            localized("How long would you like to highlight @%1 for?").arg(self.quotedName()),
                            &PMUserOptionsMenuController::highlightDurationSelected);
                    });
            }
            // Added without an action and disabled, since whether it should follow or unfollow is
            // unknown until followStatus runs. After a failed check it stays that way.
            followItem_ = addItemWithTitle(localized("Follow"), nullptr);
            followItem_->setEnabled(false);
            if (account_->superpowerAuthorized()) {
                directMessageItem_ =
                    addItemWithTitle(localized("Direct Message"), [](PUIContextMenuController &c,
                                                                     const PUIActionItemRef &item) {
                        static_cast<PMUserOptionsMenuController &>(c).directMessageItemSelected(item);
                    });
            }
            addSeparator();
        }
    }

    // Reached for any user, even with no account set, so a menu with a user always has this line.
    const QString host = foundation::ServiceSettings::current()->webHost();
    addItemWithTitle(
        localized("Open Profile on ") + host, [](PUIContextMenuController &c, const PUIActionItemRef &) {
            KQEventHandler::openURL(static_cast<PMUserOptionsMenuController &>(c).profilePageURL());
        });
}

// followStatus gets the answer in either case, as a request error or as the relationship data.
void PMUserOptionsMenuController::updateUserRelationship() {
    if (!account_ || !user_) return;
    account_
        ->authenticatedRequest(PLIRO_CALLBACK(self(), &PMUserOptionsMenuController::followStatus, nullptr))
        ->lookupRelationships(user_->userID());
}

void PMUserOptionsMenuController::followStatus(const foundation::ObjectRef &result,
                                               const foundation::ObjectRef &) {
    if (std::dynamic_pointer_cast<PliroRequestError>(result)) {
        setTitle(localized("Failed Check Follow Status"));
        return;
    }
    const QJsonObject target = PliroAPI::jsonValue(result).toObject();
    // A missing member counts as false.
    const bool a = target.value(QStringLiteral("followed_by")).toBool(false);
    const bool b = target.value(QStringLiteral("following")).toBool(false);
    user_->setFollowing(a);
    user_->setFollowMe(b);
    if (followItem_) {
        followItem_->setTitle(a ? localized("Unfollow") : localized("Follow"));
        // The action is attached together with the right title, so the line can't be chosen before
        // the direction is known.
        followItem_->setChosenBlock([](PUIContextMenuController &c, const PUIActionItemRef &item) {
            static_cast<PMUserOptionsMenuController &>(c).followItemSelected(item);
        });
        followItem_->setEnabled(true);
    }
    iFollowThem_ = a;
    // Both values go into one arg call, which replaces them in a single pass; chained calls would
    // also replace a "%2" found inside the name.
    setTitle(localized("@%1 %2").arg(quotedName(),
                                     b ? localized("is following you") : localized("does not follow you")));
}

void PMUserOptionsMenuController::followItemSelected(const PUIActionItemRef &) {
    if (!account_ || !user_) return;
    // Goes by the last confirmed answer, which followStatus and the two response methods keep up
    // to date.
    if (iFollowThem_) {
        account_
            ->authenticatedRequest(
                PLIRO_CALLBACK(self(), &PMUserOptionsMenuController::unfollowActionResponse, nullptr))
            ->unfollowUserID(user_->userID());
    } else {
        account_
            ->authenticatedRequest(
                PLIRO_CALLBACK(self(), &PMUserOptionsMenuController::followActionResponse, nullptr))
            ->followUserID(user_->userID());
    }
}

void PMUserOptionsMenuController::followActionResponse(const foundation::ObjectRef &result,
                                                       const foundation::ObjectRef &) {
    // A failed request changes nothing and shows nothing, so choosing the line again sends the
    // same request.
    if (std::dynamic_pointer_cast<PliroRequestError>(result)) return;
    // The user is updated before the notification goes out, so its observers read the new state.
    user_->setFollowing(true);
    iFollowThem_ = true;
    foundation::NotificationCenter::defaultCenter().post(
        PMUserOptionsMenuControllerDidChangeFollowingNotification, user_);
    showToast(localized("Followed"));
}

void PMUserOptionsMenuController::unfollowActionResponse(const foundation::ObjectRef &result,
                                                         const foundation::ObjectRef &) {
    if (std::dynamic_pointer_cast<PliroRequestError>(result)) return;
    user_->setFollowing(false);
    // Makes a later choice of the follow line send a follow request again.
    iFollowThem_ = false;
    foundation::NotificationCenter::defaultCenter().post(
        PMUserOptionsMenuControllerDidChangeFollowingNotification, user_);
    showToast(localized("Unfollowed"));
}

void PMUserOptionsMenuController::muteDurationSelected(QAction *item) {
    if (!item || !account_ || !user_) return;
    // The line's data holds the duration in seconds, put there by durationChooserMenuWithTitle.
    account_->addFilterWithUser(user_, double(item->data().toLongLong()));
    // The account adds nothing for a user without screen name or ID.
    if (account_->containsFilterForUser(user_)) showToast(localized("Muted"));
}

void PMUserOptionsMenuController::highlightDurationSelected(QAction *item) {
    if (!item || !account_ || !user_) return;
    account_->addHighlighterWithUser(user_, double(item->data().toLongLong()));
    // The toast depends on the highlighter really being there, as with muting above.
    if (account_->containsHighlighterForUser(user_)) showToast(localized("Highlighted"));
}

void PMUserOptionsMenuController::directMessageItemSelected(const PUIActionItemRef &) {
    PMComposeViewAdditions::sendMessageToUser(targetView(), user_, account_);
}

// Mute and highlight share this builder: the title asks the question, and the selector names the
// method that receives the chosen line.
std::shared_ptr<QMenu>
PMUserOptionsMenuController::durationChooserMenuWithTitle(const QString &title,
                                                          DurationSelector itemSelector) {
    auto menu = std::make_shared<QMenu>();
    QAction *question = menu->addAction(title);
    // A disabled line serves as the heading, so it can't be chosen as a duration.
    question->setEnabled(false);
    menu->addSeparator();
    // The titles are marked here for translation but translated further down, when the lines are
    // made, so the table can be constant.
    static constexpr struct {
        const char *title;
        int64_t seconds;
    } kDurations[] = {{QT_TRANSLATE_NOOP("Pliro", "1 Day"), kOneDay},
                      {QT_TRANSLATE_NOOP("Pliro", "1 Week"), kOneWeek},
                      {QT_TRANSLATE_NOOP("Pliro", "1 Month"), kOneMonth},
                      {QT_TRANSLATE_NOOP("Pliro", "Forever"), kForever}};
    // The menu lives no longer than the call that shows it, so the controller is kept weakly.
    const std::weak_ptr<PMUserOptionsMenuController> weak = self();
    for (const auto &d : kDurations) {
        QAction *line = menu->addAction(localized(d.title));
        line->setData(QVariant::fromValue<qlonglong>(d.seconds));
        // The line is also the connection's context, so the connection ends with the line and the
        // captured pointer is not used after it.
        QObject::connect(line, &QAction::triggered, line, [weak, line, itemSelector] {
            if (auto me = weak.lock(); me && itemSelector) ((*me).*itemSelector)(line);
        });
    }
    return menu;
}

void PMUserOptionsMenuController::showDurationMenuWithTitle(const QString &title,
                                                            DurationSelector resultSelector) {
    auto view = targetView();
    // By the time this runs the view may be gone or out of its window; with nowhere to place the
    // menu, the question is dropped.
    if (!view || !view->hostView()) return;
    auto root = view->hostView()->rootView();
    const foundation::Rect b = view->bounds();
    // The menu opens from the middle of the target view: bounds of 50 by 50 at the origin give
    // (25, 25), converted to the root view's coordinates because the menu is popped up on the root
    // view.
    const foundation::Point point =
        view->convertPointToView(foundation::Point(b.midX(), b.midY()), root.get());
    // The lines hold the controller weakly; this reference makes sure they still find it while the
    // menu is up.
    auto keep = self();
    auto menu = durationChooserMenuWithTitle(title, resultSelector);
    toolkit::ContextMenuPresenter::popUpMenu(menu, *root, point);
}

void PMUserOptionsMenuController::showDurationMenuLater(const QString &title,
                                                        DurationSelector resultSelector) {
    // Once the menu that offered it has closed, not from inside its event loop.
    auto keep = self();
    // Holds the controller strongly, since the closing menu may have been the last thing keeping
    // it. The title is copied too, so it keeps the name as it was when the line was chosen.
    foundation::dispatch::mainAsync(
        [keep, title, resultSelector] { keep->showDurationMenuWithTitle(title, resultSelector); });
}

void PMUserOptionsMenuController::showToast(const QString &text) {
    // Says nothing when the target view is gone; PMUserAvatarView clears it on destruction, so
    // late answers end here quietly.
    if (auto view = targetView()) PUIToastView::showToast(text, view->bounds(), view);
}

/*
 * Runs a search screen fed from two sides, the field's pop-up and the table's rows. Picks from the
 * pop-up and saved searches meet in showSearchResultsWithText, which cleans the text and pushes
 * the fitting screen, while a trend row pushes its screen directly. The table is worked out from
 * the account's saved searches and trends_ whenever it asks, so the notification handler and the
 * trends reply have only to reload it. Two timers, started on appearance and cancelled on
 * disappearance, delay the keyboard focus and the trends request.
 */
#include "KQSearchesViewController.h"

#include "ClassRegistry.h"
#include "DrawingContext.h"
#include "Event.h"
#include "HostView.h"
#include "KeyedArchiver.h"
#include "LocalizedStrings.h"
#include "PMSearchStatusesStreamViewController.h"
#include "PMTrendTitleCell.h"
#include "PMUserSearchViewController.h"
#include "PUIApplicationDelegate.h"
#include "Pliro.h"
#include "PliroAPI+StatusMethods.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroCallback.h"
#include "PliroRequestError.h"
#include "PliroSearchStatusesStream.h"
#include "PliroUser.h"

#include <QLineEdit>

#include <algorithm>

using foundation::ObjectRef;
using foundation::Rect;
using toolkit::IndexPath;

namespace {

const foundation::ClassRegistration<KQSearchesViewController> reg("KQSearchesViewController");

const QString kAccountIDKey = QStringLiteral("account_id");

QColor grey255(int v) {
    return QColor(v, v, v);
}

// The tag is one of the Action values. It comes back with the picked item in
// didSelectAutocompleteItem and decides there what is opened.
PliroAutocompleteResultItemRef actionItem(int64_t tag, const QString &text) {
    auto item = std::make_shared<PliroAutocompleteResultItem>();
    item->setAutocompleteType(PliroAutocompleteResultItem::kTypeAction);
    item->setTag(tag);
    item->setAutocompleteText(text);
    return item;
}

} // namespace

// Besides its base parts a copy takes only the account. Views, timers, trends and the observer
// token start out empty, so the copy builds its own in viewDidLoad and loads the trends itself.
KQSearchesViewController::KQSearchesViewController(const KQSearchesViewController &other)
    : PMGroupedTableViewController(other), PUIAccountViewController(other), account_(other.account_) {}

KQSearchesViewController::~KQSearchesViewController() {
    cancelDelayedCalls();
    // searchField() hands out the field's pointer, so the field can outlive the screen; its layout
    // closure is dropped here. The field is null when the view was never loaded.
    if (textField_) textField_->setLayoutClosure(nullptr);
}

QString KQSearchesViewController::title() const {
    return foundation::localized("Search");
}

QString KQSearchesViewController::searchTextForAction(const QString &text, int64_t tag) {
    // Trimming comes first so that a marker behind spaces is still found, and again at the end
    // because removing it can bare new spaces. For OpenTopic, " # rain # " becomes "# rain #",
    // then " rain ", then "rain". A lone "@" for users or "#" for a topic leaves an empty string,
    // which callers take as nothing to search for.
    QString t = PUIAutocompleteTextField::trimmedText(text);
    if ((tag == SearchUsers || tag == GoToUser) && t.startsWith(u'@')) {
        t.remove(0, 1);
    } else if (tag == OpenTopic) {
        if (t.startsWith(u'#')) t.remove(0, 1);
        if (t.endsWith(u'#')) t.chop(1);
    }
    return PUIAutocompleteTextField::trimmedText(t);
}

void KQSearchesViewController::viewDidLoad() {
    PMGroupedTableViewController::viewDidLoad();
    setTitle(title());
    auto container = containerView();
    container->setOpaque(false);
    container->setBackgroundColor(grey255(247));
    // The table ends below the search strip.
    tableView()->setLayoutClosure([](toolkit::View &v) {
        auto s = v.superview();
        if (!s) return v.frame();
        const Rect b = s->bounds();
        // The y axis grows upwards here, so the table keeps the bottom edge and gives up height at
        // the top: in a container 600 high it gets 555. The max stops the height from going
        // negative in a container lower than the strip.
        return Rect(b.minX(), b.minY(), b.width(), std::max(0.0, b.height() - kStripHeight));
    });

    // The width of 100 is only a starting value; the layout closure stretches the strip over its
    // superview.
    strip_ = std::make_shared<toolkit::View>(Rect(0, 0, 100, kStripHeight));
    strip_->setOpaque(true);
    strip_->setMovesWindowWhenDragged(true);
    strip_->setLayoutClosure([](toolkit::View &v) {
        auto s = v.superview();
        if (!s) return v.frame();
        const Rect b = s->bounds();
        return Rect(b.minX(), b.maxY() - kStripHeight, b.width(), kStripHeight);
    });
    strip_->setDrawingClosure([](toolkit::View &strip, toolkit::DrawingContext &ctx, const Rect &) {
        const Rect b = strip.bounds();
        ctx.save();
        ctx.clipToRect(b);
        ctx.drawLinearGradient(grey255(237), grey255(217), foundation::Point(0, b.maxY()),
                               foundation::Point(0, b.minY()));
        ctx.restore();
        // A one-point line along the bottom edge, drawn after the gradient so that it isn't
        // painted over.
        ctx.fillRect(Rect(b.minX(), b.minY(), b.width(), 1), grey255(130));
    });
    container->addSubview(strip_);

    textField_ = PUIAutocompleteTextField::create(Rect(10, 8, 80, kStripHeight - 18));
    textField_->setOpaque(false);
    textField_->setShowsClearButton(true);
    textField_->setDrawsSearchFieldFrame(true);
    textField_->setContentInsets(foundation::EdgeInsets(6, 10, 6, 11));
    textField_->setFont(
        toolkit::Font::named(QStringLiteral("HelveticaNeue"), 13).value_or(toolkit::Font::systemFont(13)));
    textField_->setTextColor(QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    textField_->setDatasource(std::weak_ptr<PUIAutocompleteTextFieldDatasource>(sharedSelf()));
    // The field's layout closure and the notification observer capture this weak pointer. A strong
    // one in the closure would keep the screen alive through the field it owns.
    std::weak_ptr<KQSearchesViewController> weakSelf = sharedSelf();
    textField_->setLayoutClosure([weakSelf](toolkit::View &field) {
        auto strip = field.superview();
        const Rect b = strip ? strip->bounds() : Rect();
        foundation::EdgeInsets insets;
        if (auto self = weakSelf.lock())
            if (auto column = self->columnViewController()) insets = column->toolbarContentInsets();
        // The column's toolbar insets push the field inwards, with at least 10 points on each
        // side. In a strip 300 wide, insets of 70 left and 0 right give left = 75, right = 10 and
        // a width of 215.
        const double left = std::max(insets.left + 5, 10.0);
        const double right = std::max(insets.right + 5, 10.0);
        return Rect(left, 8, b.width() - left - right, b.height() - 18);
    });
    strip_->addSubview(textField_);

    // The observer is tied to the account held at this moment, and setAccount doesn't move it, so
    // the account has to be set before the view loads.
    savedSearchesToken_ = foundation::NotificationCenter::defaultCenter().addObserver(
        PliroAccountSavedSearchesDidChangeNotification, account_,
        [weakSelf](const foundation::Notification &n) {
            if (auto self = weakSelf.lock()) self->savedSearchesDidChangeNotification(n);
        });
    tableView()->reloadData();
}

void KQSearchesViewController::viewDidAppear(bool animated) {
    PMGroupedTableViewController::viewDidAppear(animated);
    // A second appearance without a disappearance in between would otherwise leave the earlier
    // timers running beside the new ones.
    cancelDelayedCalls();
    std::weak_ptr<KQSearchesViewController> weakSelf = sharedSelf();
    focusTimer_ = foundation::Timer::scheduled(kFocusDelay, false, [weakSelf](foundation::Timer &) {
        auto self = weakSelf.lock();
        if (!self || !self->textField_) return;
        if (auto *host = self->textField_->hostView()) host->makeFirstResponder(self->textField_);
    });
    // Text left from an earlier visit is selected, so the next typing replaces it.
    if (textField_) textField_->lineEdit()->selectAll();
    if (!trendsLoaded_)
        trendsTimer_ = foundation::Timer::scheduled(kTrendsDelay, false, [weakSelf](foundation::Timer &) {
            if (auto self = weakSelf.lock()) self->refreshTrends();
        });
}

void KQSearchesViewController::viewDidDisappear(bool animated) {
    PMGroupedTableViewController::viewDidDisappear(animated);
    cancelDelayedCalls();
}

// Resetting the pointers as well lets this be called repeatedly and makes isTrendsRequestPending()
// false. It stops only calls that are still waiting: a trends request already sent can be answered
// after the screen has disappeared.
void KQSearchesViewController::cancelDelayedCalls() {
    if (focusTimer_) focusTimer_->invalidate();
    if (trendsTimer_) trendsTimer_->invalidate();
    focusTimer_.reset();
    trendsTimer_.reset();
}

void KQSearchesViewController::savedSearchesDidChangeNotification(const foundation::Notification &) {
    if (auto table = tableView()) table->reloadData();
}

void KQSearchesViewController::refreshTrends() {
    if (!account_) return;
    account_
        ->authenticatedRequest(
            PLIRO_CALLBACK(sharedSelf(), &KQSearchesViewController::trendsResponse, nullptr))
        ->trendsInHourly();
}

void KQSearchesViewController::trendsResponse(const ObjectRef &result, const ObjectRef &) {
    // A failure keeps the loading row for the next appearance; any answer, an
    // empty list included, is this hour's trends.
    if (!result || std::dynamic_pointer_cast<PliroRequestError>(result)) return;
    // An answer that isn't a boxed string list counts as an empty list: box is null, trends_ is
    // cleared and the loading row goes away.
    const auto box = std::dynamic_pointer_cast<foundation::Box<QStringList>>(result);
    // Both members are set before the reload, because the row count and isLoadingRow read them.
    trendsLoaded_ = true;
    trends_ = box ? box->value() : QStringList();
    if (auto table = tableView()) table->reloadData();
}

std::vector<PliroAutocompleteResultItemRef>
KQSearchesViewController::autocompleteItemsForText(PUIAutocompleteTextField &, const QString &text) {
    std::vector<PliroAutocompleteResultItemRef> items;
    const bool authorized = account_ && account_->superpowerAuthorized();
    auto offer = [&](int64_t tag, const char *format) {
        // Each action cleans the text in its own way, so one text can bring some offers and not
        // others: "#" alone is offered as a user name but not as a topic.
        const QString t = searchTextForAction(text, tag);
        if (!t.isEmpty()) items.push_back(actionItem(tag, foundation::localized(format).arg(t)));
    };
    if (authorized) {
        // QT_TRANSLATE_NOOP only marks the literal for translation; the lookup happens in offer,
        // which receives it as a plain pointer.
        offer(SearchStatuses, QT_TRANSLATE_NOOP("Pliro", "Statuses with \"%1\""));
        offer(SearchUsers, QT_TRANSLATE_NOOP("Pliro", "Users with \"%1\""));
    }
    offer(OpenTopic, QT_TRANSLATE_NOOP("Pliro", "Statuses with topic #%1#"));
    offer(GoToUser, QT_TRANSLATE_NOOP("Pliro", "Go to user @%1"));
    if (!authorized)
        items.push_back(
            actionItem(Authorize, foundation::localized("Authorize superpower to enable more options")));
    return items;
}

void KQSearchesViewController::didSelectAutocompleteItem(PUIAutocompleteTextField &field,
                                                         const PliroAutocompleteResultItemRef &item) {
    // A pick that arrives while another screen lies on top is dropped, so nothing is pushed over
    // that screen.
    if (!isTopViewController() || !item) return;
    // The search uses the field's text and not the item's, since the item's text carries the
    // wording of the offer around it.
    const QString text = PUIAutocompleteTextField::trimmedText(field.text());
    if (text.isEmpty()) return;
    showSearchResultsWithText(text, item->tag());
}

void KQSearchesViewController::showSearchResultsWithText(const QString &text, int64_t tag) {
    auto column = columnViewController();
    if (!column || !account_) return;
    if (tag == Authorize) {
        // The authorization may have been granted after the pop-up was filled, so it is checked
        // again before it is started.
        if (account_->superpowerAuthorized()) return;
        if (auto *delegate = PUIApplicationDelegate::currentDelegate())
            delegate->startSuperpowerAuthorizationForAccount(account_);
        return;
    }
    // Typed text only travels as a request parameter or a screen title.
    const QString t = searchTextForAction(text, tag);
    // Text that isn't empty can still clean down to nothing, such as "@" with GoToUser; no screen
    // is pushed then.
    if (t.isEmpty()) return;
    switch (tag) {
    case SearchStatuses: {
        auto stream = std::make_shared<PliroSearchStatusesStream>();
        stream->setAccount(account_);
        stream->setKeyword(t);
        auto screen = std::make_shared<PMSearchStatusesStreamViewController>();
        screen->setAccount(account_);
        screen->setStatusStream(stream);
        column->pushViewController(screen, true);
        break;
    }
    case SearchUsers: {
        auto screen = std::make_shared<PMUserSearchViewController>();
        screen->setAccount(account_);
        screen->setKeyword(t);
        column->pushViewController(screen, true);
        break;
    }
    case OpenTopic:
        column->pushTrendViewControllerWithTrendName(t, account_);
        break;
    case GoToUser:
        column->pushUserViewControllerWithUsername(t, account_);
        break;
    default:
        break;
    }
}

// The key itself tells its kind. The user test comes first, so it wins if both tests accept a key,
// and a key that neither accepts is searched for in statuses.
void KQSearchesViewController::openSearchWithSearchKey(const QString &key) {
    int64_t tag = SearchStatuses;
    if (PliroAccount::isUserSearch(key))
        tag = SearchUsers;
    else if (PliroAccount::isTopicSearch(key))
        tag = OpenTopic;
    showSearchResultsWithText(PliroAccount::searchKeywordForSearchKey(key), tag);
}

// Up, down, escape and return end here and don't reach the base class; other keys are passed on to
// it.
void KQSearchesViewController::keyDown(const toolkit::Event &e) {
    switch (e.keyCode()) {
    case 126: // up
    case 125: // down
    case 53:  // escape
    case 36:  // return
        return;
    default:
        PMGroupedTableViewController::keyDown(e);
    }
}

// --- the table

bool KQSearchesViewController::hasSavedSearchesSection() const {
    // Section numbers depend on this: trends are section 1 while a search is saved and section 0
    // otherwise. Saving the first search or removing the last one therefore renumbers the trends,
    // which a full reload takes care of.
    return account_ && account_->savedSearches() && !account_->savedSearches()->isEmpty();
}

bool KQSearchesViewController::isLoadingRow(const IndexPath &indexPath) const {
    return !trendsLoaded_ && indexPath.section == trendsSection() && indexPath.row == 0;
}

std::shared_ptr<PMGroupedCell> KQSearchesViewController::makeCell() {
    return std::make_shared<PMTrendTitleCell>(0, cellReuseIdentifier());
}

qint64 KQSearchesViewController::numberOfSectionsInTableView(toolkit::TableView &) {
    return hasSavedSearchesSection() ? 2 : 1;
}

qint64 KQSearchesViewController::numberOfRowsInSection(toolkit::TableView &, qint64 section) {
    // One row stands for the spinner until the trends arrive. After that an empty list gives a
    // section without rows.
    if (section == trendsSection()) return trendsLoaded_ ? qint64(trends_.size()) : 1;
    if (section == 0 && hasSavedSearchesSection()) return qint64(account_->savedSearches()->size());
    return 0;
}

bool KQSearchesViewController::canPerformActionByRowAtIndexPath(const IndexPath &indexPath) {
    return !isLoadingRow(indexPath);
}

void KQSearchesViewController::configureCell(PMGroupedCell &groupedCell, const IndexPath &indexPath) {
    auto *cell = dynamic_cast<PMTrendTitleCell *>(&groupedCell);
    if (!cell) return;
    const bool loading = isLoadingRow(indexPath);
    // Cells are reused, so the loading state, the remove button and the account are set on each
    // call; a trend row could otherwise keep the button of a saved search. For a saved search this
    // drops a button left from earlier use, and the later setCanRemove(true) makes a new, hidden
    // one.
    cell->setLoading(loading);
    cell->setCanRemove(false);
    cell->setAccount(account_);
    if (loading) {
        cell->setText(QString());
        return;
    }
    const qint64 row = indexPath.row;
    if (indexPath.section != trendsSection()) {
        // A section other than the trends one is reported only while hasSavedSearchesSection()
        // finds a list, and this dereference relies on that.
        const auto &keys = *account_->savedSearches();
        cell->setText(row >= 0 && row < keys.size() ? keys.at(row) : QString());
        cell->setCanRemove(true);
    } else {
        cell->setText(row >= 0 && row < trends_.size() ? trends_.at(row) : QString());
    }
}

void KQSearchesViewController::didClickRow(toolkit::TableView &, const IndexPath &indexPath,
                                           const toolkit::Event &) {
    if (isLoadingRow(indexPath) || !account_) return;
    const qint64 row = indexPath.row;
    if (indexPath.section == trendsSection()) {
        // The row is checked against the current list, which may have changed since the table last
        // asked for its rows.
        if (row < 0 || row >= trends_.size()) return;
        if (auto column = columnViewController())
            column->pushTrendViewControllerWithTrendName(trends_.at(row), account_);
        return;
    }
    const auto &keys = account_->savedSearches();
    if (!keys || row < 0 || row >= keys->size()) return;
    // A saved key still has to be split into a kind and a keyword; trends are plain names and skip
    // that step.
    openSearchWithSearchKey(keys->at(row));
}

std::shared_ptr<toolkit::ViewController> KQSearchesViewController::copy() const {
    return std::make_shared<KQSearchesViewController>(*this);
}

void KQSearchesViewController::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PMGroupedTableViewController::encodeWithCoder(coder);
    // Without a user no ID is written. initWithCoder then misses the key and returns null, so such
    // a screen isn't restored.
    if (account_ && account_->user()) coder.encodeUInt64(account_->user()->userID(), kAccountIDKey);
}

ObjectRef KQSearchesViewController::initWithCoder(foundation::KeyedUnarchiver &coder, ObjectRef self) {
    self = PMGroupedTableViewController::initWithCoder(coder, self);
    if (!self || !coder.containsKey(kAccountIDKey)) return nullptr;
    // Only the ID is archived; the account is looked up among those Pliro holds now, so the
    // restored screen works on that object.
    account_ = Pliro::sharedPliro()->accountWithUserID(coder.decodeUInt64(kAccountIDKey));
    return account_ ? self : nullptr;
}

/*
 * Feeds a table of statuses and builds the menu for one of them. The model list is copied when the
 * table is about to reload, and counts, heights and cells are then answered from that copy, so
 * changes to the model cannot shift rows between two reloads. In find mode a filtered list takes
 * the copy's place and the loading row disappears. Menu entries carry their action as a property
 * and their argument as data, to be run later by whoever handles the item. Archiving keeps the
 * account and display style but no statuses.
 */
#include "KQStatusListViewController.h"

#include "ClassRegistry.h"
#include "Event.h"
#include "HostView.h"
#include "KQComposeWindow.h"
#include "KQDateFormatter.h"
#include "KQStatusCell.h"
#include "KQStatusMenuItems.h"
#include "KQStatusTableView.h"
#include "KeyedArchiver.h"
#include "LocalizedStrings.h"
#include "PMStatusGapCell.h"
#include "PUIAttributedText.h"
#include "PUIAttributedTextRenderer.h"
#include "PUITableViewAdditions.h"
#include "PUITableViewEndCell.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroBaseStatus+StatusListAdditions.h"
#include "PliroBaseStatus.h"
#include "PliroDummyGapStatus.h"
#include "PliroStatus.h"
#include "PliroStatusStreamFilterSimpleSearchFilter.h"
#include "PliroUser.h"
#include "TextUtils.h"

#include <QAction>
#include <QMenu>

using toolkit::IndexPath;

// Menu items are tagged under this key here and read back under it by the cell that runs them, so
// both sides must use the constant.
const char *const KQStatusListViewController::kStatusActionProperty = "statusAction";

namespace {
const foundation::ClassRegistration<KQStatusListViewController> reg("KQStatusListViewController");
const QString kAccountIDKey = QStringLiteral("account_id");
const QString kDisplayStyleKey = QStringLiteral("cell_displaystyle");
const QString kStatusCellID = QStringLiteral("KQStatusCell");
const QString kGapCellID = QStringLiteral("PMStatusGapCell");
const QString kEndCellID = QStringLiteral("PUITableViewEndCell");
} // namespace

KQStatusListViewController::KQStatusListViewController() : statuses_(std::make_shared<PliroStatusList>()) {}

// A copy shares the account and keeps the display style, but starts with a list of its own that is
// empty; neither the shown nor the filtered rows are carried over.
KQStatusListViewController::KQStatusListViewController(const KQStatusListViewController &other)
    : PMSearchableTableViewController(other), PUIAccountViewController(other),
      statuses_(std::make_shared<PliroStatusList>()), account_(other.account_),
      cellDisplayStyle_(other.cellDisplayStyle_) {}

KQStatusListViewController::~KQStatusListViewController() {
    // A cell that outlives the screen forwards nothing.
    if (auto table = tableView())
        for (const auto &cell : table->visibleCells())
            if (auto statusCell = std::dynamic_pointer_cast<KQStatusCell>(cell))
                statusCell->setController({});
}

std::shared_ptr<KQStatusListViewController> KQStatusListViewController::sharedListSelf() {
    return std::static_pointer_cast<KQStatusListViewController>(sharedSelf());
}

// Null becomes an empty list, which lets the other methods dereference statuses_ without a check.
// The list is shared with the caller, and the rows on screen follow it only at the next reload.
void KQStatusListViewController::setStatuses(const std::shared_ptr<PliroStatusList> &statuses) {
    statuses_ = statuses ? statuses : std::make_shared<PliroStatusList>();
}

// Copies the list itself, not just the pointer to it; the statuses in it stay shared.
void KQStatusListViewController::tableWillReload() {
    shownStatuses_ = *statuses_;
}

// Changes the rows without touching statuses_; the next run of tableWillReload() replaces them
// with the model again.
void KQStatusListViewController::setShownStatuses(PliroStatusList statuses) {
    shownStatuses_ = std::move(statuses);
}

// Null for another section or a row out of range: with three statuses rows 0 to 2 answer and row 3
// does not. Callers must check the result.
std::shared_ptr<PliroBaseStatus> KQStatusListViewController::statusAtIndexPath(const IndexPath &p) const {
    const PliroStatusList &list = findMode() ? filteredStatus_ : shownStatuses_;
    if (p.section != dataSection() || p.row < 0 || p.row >= qint64(list.size())) return nullptr;
    return list[size_t(p.row)];
}

// In find mode the result is a section number no row has, so the comparisons with it in the row
// methods fail without testing the mode again.
qint64 KQStatusListViewController::loadingSection() const {
    if (findMode()) return std::numeric_limits<qint64>::max();
    return dataSection() + 1;
}

std::shared_ptr<KQStatusTableView> KQStatusListViewController::statusTableView() const {
    return std::dynamic_pointer_cast<KQStatusTableView>(tableView());
}

// --- hooks ----------------------------------------------------------------------------

std::shared_ptr<KQPullToRefreshTableView>
KQStatusListViewController::makeTableView(const foundation::Rect &frame, int style) const {
    return std::make_shared<KQStatusTableView>(frame, style);
}

void KQStatusListViewController::viewDidLoad() {
    PMSearchableTableViewController::viewDidLoad();
    if (auto table = statusTableView()) {
        // The handler is stored in this controller's own table, so a strong pointer there would
        // keep the controller alive through its own view.
        std::weak_ptr<KQStatusListViewController> weak = sharedListSelf();
        // Must be installed before the reload below, which otherwise would count the rows of a
        // copy not yet taken.
        table->setWillReloadHandler([weak] {
            if (auto self = weak.lock()) self->tableWillReload();
        });
        table->reloadData(); // an empty list shows its loading row
    }
}

// Searches the model rather than the shown copy, so a match may be a status the table has not
// displayed yet. The result is rebuilt from scratch on each query, and the table is not reloaded
// here.
void KQStatusListViewController::filterItemsWithQuery(const QString &query) {
    auto filter = PliroStatusStreamFilterSimpleSearchFilter::defaultStatusStreamFilter();
    filter->setQuery(query);
    filteredStatus_.clear();
    for (const auto &status : *statuses_)
        if (filter->validStatus(status)) filteredStatus_.push_back(status);
}

void KQStatusListViewController::didExitFindMode() {
    filteredStatus_.clear();
}

void KQStatusListViewController::selectFirstFilteredRow() {
    // The table's own count is checked as well as the list, because the filter can already have
    // matches while the table still has no row to select.
    auto table = tableView();
    if (!table || !findMode() || filteredStatus_.empty() || table->numberOfRowsInSection(dataSection()) == 0)
        return;
    table->selectRow(IndexPath(dataSection(), 0), true, toolkit::TableView::ScrollPosition::ToVisible);
}

void KQStatusListViewController::didHitReturnButtonInFindMode() {
    selectFirstFilteredRow();
}

bool KQStatusListViewController::textFieldShouldTabToNext(toolkit::TextField &) {
    selectFirstFilteredRow();
    return true;
}

void KQStatusListViewController::pullToRefreshViewShouldRefresh(KQPullDownView &) {
    loadNewer();
}

void KQStatusListViewController::viewWillAppear(bool animated) {
    if (auto table = tableView())
        for (const auto &cell : table->visibleCells())
            cell->prepareForDisplay();
    PMSearchableTableViewController::viewWillAppear(animated);
}

// --- table ------------------------------------------------------------------------------

qint64 KQStatusListViewController::numberOfSectionsInTableView(toolkit::TableView &) {
    // The second section holds the single loading row, which find mode drops.
    return findMode() ? 1 : 2;
}

// This overload ignores find mode for the data section and counts the shown copy; the table's
// overload below handles filtered rows before it gets here.
qint64 KQStatusListViewController::numberOfRowsInSection(qint64 section) {
    if (section == loadingSection()) return 1;
    return section == dataSection() ? qint64(shownStatuses_.size()) : 0;
}

qint64 KQStatusListViewController::numberOfRowsInSection(toolkit::TableView &, qint64 section) {
    if (findMode()) return section == dataSection() ? qint64(filteredStatus_.size()) : 0;
    return numberOfRowsInSection(section);
}

double KQStatusListViewController::heightForRow(toolkit::TableView &table, const IndexPath &p) {
    if (p.section == loadingSection()) return kLoadingRowHeight;
    auto status = statusAtIndexPath(p);
    return status ? heightForBaseStatus(table, *status) : 0;
}

// Measuring needs the status table type, so a row in another kind of table gets height 0. The
// display style goes into the measurement and must match the one given to the cell.
double KQStatusListViewController::heightForBaseStatus(toolkit::TableView &table, PliroBaseStatus &status) {
    auto *statusTable = dynamic_cast<KQStatusTableView *>(&table);
    if (!statusTable) return 0;
    return PliroBaseStatusStatusListAdditions::heightInTableView(status, *statusTable, cellDisplayStyle());
}

std::shared_ptr<toolkit::TableViewCell> KQStatusListViewController::loadingCell(toolkit::TableView &table) {
    auto cell = std::dynamic_pointer_cast<PUITableViewEndCell>(table.dequeueReusableCell(kEndCellID));
    if (!cell) cell = std::make_shared<PUITableViewEndCell>(0, kEndCellID);
    return cell;
}

std::shared_ptr<toolkit::TableViewCell> KQStatusListViewController::cellForRow(toolkit::TableView &table,
                                                                               const IndexPath &p) {
    if (p.section == loadingSection()) return loadingCell(table);
    auto status = statusAtIndexPath(p);
    if (!status) return loadingCell(table); // never asked for: rows come from the counts above
    // The type alone does not make a gap: a PliroDummyGapStatus whose isGap() is false goes on to
    // an ordinary status cell.
    if (auto gap = std::dynamic_pointer_cast<PliroDummyGapStatus>(status); gap && gap->isGap()) {
        auto cell = std::dynamic_pointer_cast<PMStatusGapCell>(table.dequeueReusableCell(kGapCellID));
        if (!cell) cell = std::make_shared<PMStatusGapCell>(kGapCellID);
        cell->setGapStatus(gap);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KQStatusCell>(table.dequeueReusableCell(kStatusCellID));
    if (!cell) cell = KQStatusCell::create(kStatusCellID);
    setUpStatusCell(*cell, status);
    return cell;
}

// The cell may come from the reuse queue with another row's state, so the values that are merely
// false are set too. The status must not be null, since its time and text are read here.
void KQStatusListViewController::setUpStatusCell(KQStatusCell &cell,
                                                 const std::shared_ptr<PliroBaseStatus> &status) {
    cell.setDisplayStyle(cellDisplayStyle());
    cell.setIsSpecial(false);
    cell.setViewRepliesButtonHidden(false);
    cell.setController(sharedListSelf());
    cell.setColumnIdentifier(columnIdentifier());
    cell.setStatus(status);
    cell.setAccount(account());
    cell.setAlwaysShowsControls(false);
    cell.setTimeText(KQDateFormatter::shared().stringForTime(status->createdAt()));
    cell.content()->setAttributedText(PliroBaseStatusStatusListAdditions::attributedText(*status));
    auto quoted = status->quotedBaseStatus();
    // Passing null matters for a status without a quote: it replaces the quoted text left by the
    // row the cell showed before.
    cell.quotedContent()->setAttributedText(
        quoted ? PliroBaseStatusStatusListAdditions::attributedText(*quoted) : nullptr);
}

// Updates the visible rows in place, with no reload. Rows further away get a fresh text when their
// cell is set up, and gap and loading cells are skipped by the cast.
void KQStatusListViewController::refreshTimeTexts() {
    auto table = tableView();
    if (!table) return;
    for (const auto &c : table->visibleCells())
        if (auto cell = std::dynamic_pointer_cast<KQStatusCell>(c))
            if (auto status = cell->status())
                cell->setTimeText(KQDateFormatter::shared().stringForTime(status->createdAt()));
}

bool KQStatusListViewController::shouldSelectRow(toolkit::TableView &, const IndexPath &,
                                                 const toolkit::Event *e) {
    // A right press leaves the selection as it is. Without an event the row may be selected.
    return !(e && e->type() == toolkit::EventType::RightMouseDown);
}

void KQStatusListViewController::scrollViewDidScroll(toolkit::ScrollView &) {
    KQComposeWindow::dissociateAllNipples();
}

// --- other operations ---------------------------------------------------------------------

void KQStatusListViewController::scrollToTop() {
    if (auto table = tableView()) table->scrollToTop(true);
}

void KQStatusListViewController::relayout() {
    auto table = tableView();
    if (!table) return;
    // A count of 0 stands for no new rows: the same call that inserts news is used here just to
    // measure again.
    PUITableViewAdditions::pushNewRowsWithCount(*table, 0, dataSection());
    // Measured anew above; a row whose height did not change (its thumbnail sets it)
    // keeps its frame and its cell, and would go on showing the old drawing.
    for (const auto &cell : table->visibleCells())
        if (auto row = std::dynamic_pointer_cast<KQStatusCell>(cell)) row->redrawWithCurrentLayout();
}

void KQStatusListViewController::reloadListWithNewsOfCount(uint64_t count) {
    if (auto table = tableView()) PUITableViewAdditions::pushNewRowsWithCount(*table, count, dataSection());
}

// Takes the front entry as the newest, so the list must be kept newest first. An empty list or a
// null front entry gives 0.
uint64_t KQStatusListViewController::newestStatusID() const {
    return statuses_->empty() || !statuses_->front() ? 0 : statuses_->front()->sid();
}

// --- menu ---------------------------------------------------------------------------------

QAction *KQStatusListViewController::menuItemWithTitle(const QString &title, const QString &action,
                                                       QMenu &menu) {
    // The menu is the item's parent and deletes it, so callers must not keep the pointer beyond
    // the menu's life.
    auto *item = new QAction(title, &menu);
    item->setProperty(kStatusActionProperty, action);
    item->setEnabled(true);
    menu.addAction(item);
    return item;
}

// Adds the fixed entries first, then the source app, then what the text of the status and that of
// its quoted status contain. The quoted text comes last, so a mention found in both is listed with
// the outer status.
void KQStatusListViewController::addMenuItemsForStatus(const std::shared_ptr<PliroBaseStatus> &status,
                                                       QMenu &menu) {
    for (const auto &entry : KQStatusMenuItems::items())
        menu.addAction(KQStatusMenuItems::makeAction(entry, &menu));
    // The source entry needs both a name to show and an address to open, and only a PliroStatus
    // offers them.
    if (auto plain = std::dynamic_pointer_cast<PliroStatus>(status);
        plain && !plain->source().isEmpty() && !plain->sourceUrl().isEmpty()) {
        menu.addSeparator();
        QString title = foundation::localized("From %@");
        // The placeholder is replaced after translation, so a translation may put the source
        // anywhere in the phrase.
        title.replace(QStringLiteral("%@"),
                      foundation::boundedLine(plain->source(), foundation::kMaximumQuotedLength));
        menuItemWithTitle(title, QStringLiteral("viewPliroSourceApp:"), menu);
    }
    addActiveRangesWithStatus(status, menu, false);
    addActiveRangesWithStatus(status ? status->quotedBaseStatus() : nullptr, menu, true);
}

namespace {
// The text's mentions, topics and links, each once.
void addActiveRanges(const PUIActiveTextRangeList &ranges, const toolkit::AttributedString &string,
                     QMenu &menu) {
    using L = KQStatusListViewController;
    for (const auto &range : ranges) {
        const foundation::Range r = range->rangeValue();
        const QString raw = string.string().mid(r.location, r.length);
        bool listed = false;
        // The whole menu is searched, not only this text's entries, so a second call for the
        // quoted status also skips what the first one listed. The comparison uses the raw data
        // because the title may have doubled ampersands: "#a&b#" is titled "#a&&b#".
        for (QAction *item : menu.actions())
            if (item->property(L::kStatusActionProperty).toString() == QLatin1String("viewActiveRange:") &&
                item->data().toString() == raw)
                listed = true;
        if (listed) continue;
        // Qt reads "&" as a mnemonic: shown doubled, kept raw in the data.
        auto *item = L::menuItemWithTitle(QString(raw).replace(QLatin1Char('&'), QStringLiteral("&&")),
                                          QStringLiteral("viewActiveRange:"), menu);
        item->setData(raw);
        // Keeps the kind of range with the item, since the raw text alone does not carry it.
        item->setProperty("tag", range->rangeFlavor());
    }
}
} // namespace

void KQStatusListViewController::addActiveRangesWithStatus(const std::shared_ptr<PliroBaseStatus> &status,
                                                           QMenu &menu, bool quoted) {
    // Lets the caller pass a missing quoted status without a check.
    if (!status) return;
    auto text = PliroBaseStatusStatusListAdditions::attributedText(*status);
    auto ranges = text ? text->activeRanges() : nullptr;
    auto string = text ? text->attributedString() : nullptr;
    if (!string) return;
    // The link buttons, which no range covers: each opens as its click does.
    const auto buttons = PUIAttributedTextRenderer::linkButtonsOf(*string);
    // Leaves before the separator is added when the text has neither ranges nor link buttons.
    if ((!ranges || ranges->empty()) && buttons.empty()) return;
    menu.addSeparator();
    // The ranges can be null here, when link buttons alone brought the code this far.
    if (ranges) addActiveRanges(*ranges, *string, menu);
    for (const auto &button : buttons) {
        auto *item = menuItemWithTitle(QString(button.title).replace(QLatin1Char('&'), QStringLiteral("&&")),
                                       QStringLiteral("openLinkButton:"), menu);
        item->setData(button.shortURL);
        // Tells the handler which of the two texts the button belongs to; the short link alone
        // would not say.
        item->setProperty("quoted", quoted);
    }
}

// --- archive and copy -----------------------------------------------------------------------

std::shared_ptr<toolkit::ViewController> KQStatusListViewController::copy() const {
    return std::make_shared<KQStatusListViewController>(*this);
}

void KQStatusListViewController::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PMSearchableTableViewController::encodeWithCoder(coder);
    auto user = account_ ? account_->user() : nullptr;
    // Without an account or user the id is written as 0, which initWithCoder() refuses, so such a
    // list is not restored.
    coder.encodeInt64(int64_t(user ? user->userID() : 0), kAccountIDKey);
    coder.encodeInt32(int32_t(cellDisplayStyle_), kDisplayStyleKey);
}

// Null means the list cannot be restored: the base class failed, the stored id is not positive, or
// Pliro has no account with that id. Statuses are not archived, so a restored list has to be
// loaded again.
foundation::ObjectRef KQStatusListViewController::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                                foundation::ObjectRef self) {
    self = PMSearchableTableViewController::initWithCoder(coder, self);
    if (!self) return nullptr;
    const int64_t userID = coder.decodeInt64(kAccountIDKey);
    // The id was stored as a signed number; the test keeps 0 and negative values from being looked
    // up, where a negative one would turn into a huge unsigned id.
    auto account = userID > 0 ? Pliro::sharedPliro()->accountWithUserID(uint64_t(userID)) : nullptr;
    if (!account) return nullptr;
    setAccount(account);
    cellDisplayStyle_ = coder.decodeInt32(kDisplayStyleKey);
    return self;
}

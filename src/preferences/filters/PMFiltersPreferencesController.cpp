/*
 * Shows the chosen account's keyword, client, muted-user and highlighted-user filters in four
 * tables, and adds or removes them. An identifier string ("keyword", "source", "user",
 * "user-highlight") links each button to its table and filter list. Add and remove handlers change
 * the account and leave the tables alone; the filter-change notification then triggers reload,
 * which refills all four. Table rows stand in the order of the account's lists, and removal
 * depends on that. Keywords and clients are entered in two dialogs built once in setUp and reused.
 */
#include "PMFiltersPreferencesController.h"

#include "Clock.h"
#include "LocalizedStrings.h"
#include "PMPreferencePaneIcons.h"
#include "PMPreferencesAccountChooser.h"
#include "PUIDialogSheet.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroStatusKeywordFilter.h"
#include "PliroStatusSourceFilter.h"
#include "PliroStatusUserFilter.h"
#include "PliroStatusUserHighlighter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The arrows select rows (so "−" removes the row they reach), also the row the frame
// already stands on when the table took the focus by Tab (Qt frames it unselected).
class FilterTableView : public QTableView {
protected:
    // The base class moves the current cell first, and the row is selected afterwards if that left
    // it unselected. This happens when the key cannot move further, such as Up on the first row.
    void keyPressEvent(QKeyEvent *e) override {
        QTableView::keyPressEvent(e);
        const bool moves = e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_Home ||
                           e->key() == Qt::Key_End || e->key() == Qt::Key_PageUp ||
                           e->key() == Qt::Key_PageDown;
        // Control moves the frame without selecting and Shift extends the selection. Selecting
        // here would undo both.
        if (!moves || (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) return;
        const QModelIndex current = currentIndex();
        if (current.isValid() && !selectionModel()->isRowSelected(current.row(), QModelIndex()))
            selectionModel()->select(current,
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

const char *const kIdentifierProperty = "identifier";

// A vector of derived pointers does not convert to a vector of base pointers, so a new one is
// built. The elements still point to the account's own filter objects in the same order, which
// lets removal pass one back.
template <class T>
std::vector<std::shared_ptr<PliroStatusFilter>> asFilters(const std::vector<std::shared_ptr<T>> &list) {
    return std::vector<std::shared_ptr<PliroStatusFilter>>(list.begin(), list.end());
}

// Gives null when no button carries the identifier, as for an add button of "user", since the user
// sections have none.
QToolButton *findByIdentifier(const std::vector<QToolButton *> &buttons, const QString &identifier) {
    for (QToolButton *b : buttons)
        if (b->property(kIdentifierProperty).toString() == identifier) return b;
    return nullptr;
}

} // namespace

// Construction takes two steps because setUp calls weak_from_this, which is empty until a
// shared_ptr owns the object. Called from the constructor, it would leave every handler with a
// dead pointer, and no button would do anything.
std::shared_ptr<PMFiltersPreferencesController> PMFiltersPreferencesController::create() {
    auto pane = std::make_shared<PMFiltersPreferencesController>();
    pane->setUp();
    return pane;
}

PMFiltersPreferencesController::PMFiltersPreferencesController() : view_(std::make_unique<QWidget>()) {}

// The adding panels are created without a parent, so they are deleted here. The help popover is a
// child of view_ and goes with it. A signal raised by a panel during this deletion does nothing,
// because the weak pointer in its handler has already expired.
PMFiltersPreferencesController::~PMFiltersPreferencesController() {
    delete keywordAddingPanel_.data();
    delete sourceAddingPanel_.data();
}

QIcon PMFiltersPreferencesController::toolbarItemImage() const {
    return PMPreferencePaneIcons::icon(PMPreferencePaneIcons::Picture::Filters);
}

QString PMFiltersPreferencesController::toolbarItemLabel() const {
    return foundation::localized("Filter");
}

QDialog *PMFiltersPreferencesController::keywordAddingPanel() const {
    return qobject_cast<QDialog *>(keywordAddingPanel_.data());
}

QDialog *PMFiltersPreferencesController::sourceAddingPanel() const {
    return qobject_cast<QDialog *>(sourceAddingPanel_.data());
}

QFrame *PMFiltersPreferencesController::howToAddView() const {
    return qobject_cast<QFrame *>(howToAddView_.data());
}

QToolButton *PMFiltersPreferencesController::addButton(const QString &identifier) const {
    return findByIdentifier(addButtons_, identifier);
}

QToolButton *PMFiltersPreferencesController::removeButton(const QString &identifier) const {
    return findByIdentifier(removeButtons_, identifier);
}

// Builds the widgets before connecting them, since the connections use pointers that makeSection
// and makeAddingPanel fill in. It loads no filters itself; the tables stay empty until
// viewWillAppear or a notification.
void PMFiltersPreferencesController::setUp() {
    view_->setObjectName(identifier());
    auto *layout = new QVBoxLayout(view_.get());
    auto *top = PMPreferencesAccountChooser::makeRow(accountChooser_);
    helpButton_ = new QToolButton;
    helpButton_->setObjectName(QStringLiteral("addHelpButton"));
    helpButton_->setText(QStringLiteral("?"));
    helpButton_->setToolTip(foundation::localized("How to add filters"));
    top->addWidget(helpButton_);
    layout->addLayout(top);

    auto *grid = new QGridLayout;
    grid->addWidget(makeSection(foundation::localized("Keywords"), QStringLiteral("keyword"), true,
                                keywordTableView_, keywordModel_),
                    0, 0);
    grid->addWidget(makeSection(foundation::localized("Clients"), QStringLiteral("source"), true,
                                clientTableView_, clientModel_),
                    0, 1);
    // The user sections get no add button, because users are muted or highlighted from their
    // avatar's menu, as the help text explains.
    grid->addWidget(makeSection(foundation::localized("Muted Users"), QStringLiteral("user"), false,
                                userTableView_, userModel_),
                    1, 0);
    grid->addWidget(makeSection(foundation::localized("Highlighted Users"), QStringLiteral("user-highlight"),
                                false, highlightUserTableView_, highlightUserModel_),
                    1, 1);
    layout->addLayout(grid, 1);

    filterPromotionsButton_ = new QCheckBox(foundation::localized("Hide advertisements"));
    filterPromotionsButton_->setObjectName(QStringLiteral("filterPromotionsButton"));
    layout->addWidget(filterPromotionsButton_);

    // The handlers hold the pane weakly. A strong pointer would form a cycle, pane to view to
    // connection to pane, and the pane would never be freed.
    std::weak_ptr<PMFiltersPreferencesController> weak = weak_from_this();
    // Turns a member function without arguments into a slot. The locked pointer keeps the pane
    // alive until the action returns, even if the action drops the last other owner.
    const auto on = [weak](void (PMFiltersPreferencesController::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    QObject::connect(accountChooser_, &QComboBox::activated, view_.get(),
                     on(&PMFiltersPreferencesController::chooseAccount));
    QObject::connect(helpButton_, &QToolButton::clicked, view_.get(),
                     on(&PMFiltersPreferencesController::addHelpButtonPressed));
    QObject::connect(filterPromotionsButton_, &QCheckBox::clicked, view_.get(),
                     on(&PMFiltersPreferencesController::filterPromotionButtonPressed));
    // The button passes itself along, so one handler serves every section and tells them apart by
    // the identifier property.
    for (QToolButton *b : addButtons_)
        QObject::connect(b, &QToolButton::clicked, view_.get(), [weak, b] {
            if (auto self = weak.lock()) self->addFilterButtonPressed(b);
        });
    for (QToolButton *b : removeButtons_)
        QObject::connect(b, &QToolButton::clicked, view_.get(), [weak, b] {
            if (auto self = weak.lock()) self->removeFilterButtonPressed(b);
        });

    keywordAddingPanel_ = makeAddingPanel(
        QStringLiteral("keywordAddingPanel"), foundation::localized("Hide statuses that contain:"),
        keywordTextField_, keywordDurationPopupButton_, keywordAddingConfirmButton_,
        &PMFiltersPreferencesController::confirmAddingKeywordFilter,
        &PMFiltersPreferencesController::cancelAddingKeywordFilter);
    sourceAddingPanel_ = makeAddingPanel(
        QStringLiteral("sourceAddingPanel"), foundation::localized("Hide statuses sent from the client:"),
        sourceTextField_, sourceDurationPopupButton_, sourceAddingConfirmButton_,
        &PMFiltersPreferencesController::confirmAddingSourceFilter,
        &PMFiltersPreferencesController::cancelAddingSourceFilter);

    auto &center = foundation::NotificationCenter::defaultCenter();
    // This is how the tables learn of an added or removed filter, as the handlers below do not
    // reload. Changes to other accounts are ignored. The null test keeps a notification without an
    // object from matching when no account is selected.
    observers_.push_back(center.addObserver(
        PliroAccountFilterSetDidChangeNotification, nullptr, [weak](const foundation::Notification &n) {
            auto self = weak.lock();
            if (self && self->selectedAccount_ && n.object == self->selectedAccount_) self->reload();
        }));
    // A chosen account signed out while the pane is open: show the first one.
    observers_.push_back(center.addObserver(PliroAccountSetDidChangeNotification, nullptr,
                                            [weak](const foundation::Notification &) {
                                                if (auto self = weak.lock()) self->viewWillAppear();
                                            }));
}

// Creates one titled table with its buttons and returns the table and model through the reference
// parameters. The model is a child of the table, so both are freed together with the view. The
// identifier ends up in the object names too, for example "sourceTableView" and "remove-source".
QWidget *PMFiltersPreferencesController::makeSection(const QString &title, const QString &identifier,
                                                     bool canAdd, QTableView *&table,
                                                     QStandardItemModel *&model) {
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(title);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    table = new FilterTableView;
    table->setObjectName(identifier + QStringLiteral("TableView"));
    model = new QStandardItemModel(0, 2, table);
    model->setHorizontalHeaderLabels({title, foundation::localized("Expires")});
    // Column identifiers as the cells read them.
    model->setHeaderData(0, Qt::Horizontal, QStringLiteral("keyword"), Qt::UserRole);
    model->setHeaderData(1, Qt::Horizontal, QStringLiteral("expire"), Qt::UserRole);
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected, but one press of the remove button takes away a single row,
    // the one lastSelectedRow picks.
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(table, 1);
    auto *row = new QHBoxLayout;
    // The identifier is stored as a property for the click handlers. The name prefix depends on
    // the text being exactly "+", and any other text gives "remove-".
    const auto button = [&](const QString &text, std::vector<QToolButton *> &into) {
        auto *b = new QToolButton;
        b->setText(text);
        b->setProperty(kIdentifierProperty, identifier);
        b->setObjectName((text == QLatin1String("+") ? QStringLiteral("add-") : QStringLiteral("remove-")) +
                         identifier);
        row->addWidget(b);
        into.push_back(b);
    };
    if (canAdd) button(QStringLiteral("+"), addButtons_);
    button(QStringLiteral("\u2212"), removeButtons_);
    row->addStretch(1);
    layout->addLayout(row);
    return box;
}

// Builds one input dialog and returns its field, duration list and confirm button through the
// reference parameters. The two member functions say what Add and Cancel do, which lets the
// keyword and client panels share this code.
QDialog *PMFiltersPreferencesController::makeAddingPanel(const QString &name, const QString &prompt,
                                                         QLineEdit *&field, QComboBox *&duration,
                                                         QPushButton *&confirm,
                                                         void (PMFiltersPreferencesController::*ok)(),
                                                         void (PMFiltersPreferencesController::*cancel)()) {
    auto *panel = new QDialog;
    panel->setObjectName(name);
    auto *layout = new QVBoxLayout(panel);
    auto *label = new QLabel(prompt);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    field = new QLineEdit;
    layout->addWidget(field);
    auto *durationRow = new QHBoxLayout;
    durationRow->addWidget(new QLabel(foundation::localized("For:")));
    duration = new QComboBox;
    // The order must match filterDurationForPopupItemIndex, which translates the position and not
    // the text: "7 Days" is index 2 and gives 604800 seconds.
    duration->addItems({foundation::localized("Forever"), foundation::localized("1 Day"),
                        foundation::localized("7 Days"), foundation::localized("30 Days")});
    durationRow->addWidget(duration);
    durationRow->addStretch(1);
    layout->addLayout(durationRow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancelButton = new QPushButton(foundation::localized("Cancel"));
    confirm = new QPushButton(foundation::localized("Add"));
    buttons->addWidget(cancelButton);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);

    std::weak_ptr<PMFiltersPreferencesController> weak = weak_from_this();
    const auto call = [weak](void (PMFiltersPreferencesController::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    QObject::connect(confirm, &QPushButton::clicked, panel, call(ok));
    QObject::connect(cancelButton, &QPushButton::clicked, panel, call(cancel));
    // Escape cancels like the button.
    QObject::connect(panel, &QDialog::rejected, panel, call(cancel));
    // Both panels report to the same method, which reads the fields of both. Both must therefore
    // exist before any text changes, and setUp creates them before a sheet can open.
    QObject::connect(field, &QLineEdit::textChanged, panel,
                     call(&PMFiltersPreferencesController::controlTextDidChange));
    return panel;
}

// The chooser is rebuilt first because it decides which account is shown, and reload reads
// selectedAccount_. The earlier choice is passed in so that it can be kept.
void PMFiltersPreferencesController::viewWillAppear() {
    selectedAccount_ = PMPreferencesAccountChooser::rebuild(*accountChooser_, selectedAccount_);
    reload();
}

void PMFiltersPreferencesController::chooseAccount() {
    auto account = PMPreferencesAccountChooser::accountAtIndex(accountChooser_->currentIndex());
    // An index without an account leaves the current choice and its tables as they are.
    if (!account) return;
    selectedAccount_ = account;
    reload();
}

// Refreshes everything from selectedAccount_. Without an account the check box is cleared and
// disabled, and the four tables become empty because filtersForIdentifier returns an empty list.
// Calling setChecked does not emit clicked, so nothing is written back to the account.
void PMFiltersPreferencesController::reload() {
    filterPromotionsButton_->setChecked(selectedAccount_ && selectedAccount_->filterAdvertisements());
    filterPromotionsButton_->setEnabled(bool(selectedAccount_));
    for (const QString &identifier : {QStringLiteral("keyword"), QStringLiteral("source"),
                                      QStringLiteral("user"), QStringLiteral("user-highlight")}) {
        auto *table = tableForIdentifier(identifier);
        auto *model = qobject_cast<QStandardItemModel *>(table->model());
        reloadTable(*model, filtersForIdentifier(identifier));
        // The header sized "Expires" for its title alone and does not look at new rows.
        table->resizeColumnToContents(1);
    }
}

void PMFiltersPreferencesController::reloadTable(
    QStandardItemModel &model, const std::vector<std::shared_ptr<PliroStatusFilter>> &filters) {
    // Read once, so that all rows count their remaining days from the same moment.
    const double now = foundation::Clock::timeIntervalSinceReferenceDate();
    // Removes the rows but keeps the header. Using clear() would also drop the column identifiers
    // stored there, and textForColumn would then return empty text for every cell.
    model.setRowCount(0);
    for (const auto &filter : filters) {
        QList<QStandardItem *> row;
        for (int column = 0; column < model.columnCount(); ++column) {
            const QString id = model.headerData(column, Qt::Horizontal, Qt::UserRole).toString();
            auto *item = new QStandardItem(textForColumn(*filter, id, now));
            item->setEditable(false);
            row << item;
        }
        // Rows are appended in list order without sorting. removeFilterButtonPressed uses the row
        // number as an index into the same list, so sorting here would make it remove the wrong
        // filter.
        model.appendRow(row);
    }
}

// Returns a fresh copy of the list on each call. An unknown identifier or a missing account gives
// an empty list, so callers need no separate check before looping.
std::vector<std::shared_ptr<PliroStatusFilter>>
PMFiltersPreferencesController::filtersForIdentifier(const QString &identifier) const {
    if (!selectedAccount_) return {};
    if (identifier == QLatin1String("keyword")) return asFilters(selectedAccount_->keywordFilters());
    if (identifier == QLatin1String("source")) return asFilters(selectedAccount_->clientFilters());
    if (identifier == QLatin1String("user")) return asFilters(selectedAccount_->userFilters());
    if (identifier == QLatin1String("user-highlight")) return asFilters(selectedAccount_->userHighlighters());
    return {};
}

QTableView *PMFiltersPreferencesController::tableForIdentifier(const QString &identifier) const {
    if (identifier == QLatin1String("keyword")) return keywordTableView_;
    if (identifier == QLatin1String("source")) return clientTableView_;
    if (identifier == QLatin1String("user")) return userTableView_;
    if (identifier == QLatin1String("user-highlight")) return highlightUserTableView_;
    return nullptr;
}

QString PMFiltersPreferencesController::textForColumn(const PliroStatusFilter &filter, const QString &column,
                                                      double now) {
    if (column == QLatin1String("keyword")) return filter.title();
    if (column != QLatin1String("expire")) return QString();
    // A duration of 0 marks a filter without end, the value that "Forever" yields in
    // filterDurationForPopupItemIndex. It is tested before the expiry time is used.
    if (filter.duration() <= 0) return foundation::localized("Forever");
    // An expired filter not yet pruned reads 0, never less.
    const long days = std::max(0L, long(std::ceil((filter.expireTime() - now) / 86400.0)));
    return foundation::localized("%ld days").replace(QStringLiteral("%ld"), QString::number(days));
}

// Converts a position in the duration list to seconds: 1, 7 and 30 times 86400 for indexes 1 to 3.
// Index 0 and anything unexpected, such as -1 for no selection, give 0, which means for ever.
double PMFiltersPreferencesController::filterDurationForPopupItemIndex(int index) {
    switch (index) {
    case 1:
        return 86400;
    case 2:
        return 604800;
    case 3:
        return 2592000;
    default:
        return 0;
    }
}

// Picks the row to remove, or -1 when nothing is selected. The current row is preferred as the one
// last clicked or reached by key. If it is not selected, the bottom of the last selected range is
// used: with rows 1 and 3 selected, a Control-click that deselects 3 leaves it current, and the
// answer is 1.
int PMFiltersPreferencesController::lastSelectedRow(const QTableView &table) {
    const QItemSelectionModel *selection = table.selectionModel();
    if (!selection || !selection->hasSelection()) return -1;
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), QModelIndex())) return current.row();
    const QItemSelection ranges = selection->selection();
    return ranges.isEmpty() ? -1 : ranges.last().bottom();
}

// Resets the panel before showing it, because the same dialog is used again and would still hold
// the previous text and duration.
void PMFiltersPreferencesController::beginSheet(QDialog &panel, QLineEdit &field, QComboBox &duration,
                                                QPushButton &confirm) {
    field.clear();
    duration.setCurrentIndex(0);
    confirm.setDefault(true);
    // Called directly because clearing an already empty field emits no textChanged. Without it the
    // Add button would be enabled on the first opening.
    controlTextDidChange();
    PUIDialogSheet::begin(panel, view_.get());
    field.setFocus();
}

// A missing sender or an identifier other than the two that can be added opens nothing.
void PMFiltersPreferencesController::addFilterButtonPressed(QObject *sender) {
    const QString identifier = sender ? sender->property(kIdentifierProperty).toString() : QString();
    if (identifier == QLatin1String("keyword"))
        beginSheet(*keywordAddingPanel(), *keywordTextField_, *keywordDurationPopupButton_,
                   *keywordAddingConfirmButton_);
    else if (identifier == QLatin1String("source"))
        beginSheet(*sourceAddingPanel(), *sourceTextField_, *sourceDurationPopupButton_,
                   *sourceAddingConfirmButton_);
}

// Updates both panels whichever field changed, so it needs no sender. An Add button is enabled
// exactly when its own field has text.
void PMFiltersPreferencesController::controlTextDidChange() {
    // White space counts as text.
    keywordAddingConfirmButton_->setEnabled(!keywordTextField_->text().isEmpty());
    sourceAddingConfirmButton_->setEnabled(!sourceTextField_->text().isEmpty());
}

void PMFiltersPreferencesController::confirmAddingKeywordFilter() {
    const QString text = keywordTextField_->text();
    // Repeats the button's own condition for calls that arrive another way. The visibility test
    // makes a second confirmation after the panel has closed do nothing, so a filter is not added
    // twice.
    if (text.isEmpty() || !keywordAddingPanel()->isVisible()) return;
    const double seconds = filterDurationForPopupItemIndex(keywordDurationPopupButton_->currentIndex());
    PUIDialogSheet::end(*keywordAddingPanel(), QDialog::Accepted);
    // Done after the sheet has ended, from values read beforehand. The account can have gone while
    // the panel was open; the panel then closes and nothing is added.
    if (selectedAccount_) selectedAccount_->addFilterWithKeyword(text, seconds);
}

void PMFiltersPreferencesController::cancelAddingKeywordFilter() {
    // Ending a sheet as rejected can bring the rejected signal back here. QDialog hides itself
    // before emitting it, so the visibility test stops that second pass, and likewise the one
    // after Escape.
    if (keywordAddingPanel()->isVisible()) PUIDialogSheet::end(*keywordAddingPanel(), QDialog::Rejected);
}

// Works like confirmAddingKeywordFilter, but the text is matched to a client name and goes to
// addFilterWithClientName.
void PMFiltersPreferencesController::confirmAddingSourceFilter() {
    const QString text = sourceTextField_->text();
    if (text.isEmpty() || !sourceAddingPanel()->isVisible()) return;
    const double seconds = filterDurationForPopupItemIndex(sourceDurationPopupButton_->currentIndex());
    PUIDialogSheet::end(*sourceAddingPanel(), QDialog::Accepted);
    if (selectedAccount_) selectedAccount_->addFilterWithClientName(text, seconds);
}

void PMFiltersPreferencesController::cancelAddingSourceFilter() {
    if (sourceAddingPanel()->isVisible()) PUIDialogSheet::end(*sourceAddingPanel(), QDialog::Rejected);
}

void PMFiltersPreferencesController::removeFilterButtonPressed(QObject *sender) {
    const QString identifier = sender ? sender->property(kIdentifierProperty).toString() : QString();
    QTableView *table = tableForIdentifier(identifier);
    if (!table || !selectedAccount_) return;
    // The list is read anew, not remembered from the last reload. This local copy also keeps the
    // chosen filter alive while the account removes it.
    const auto filters = filtersForIdentifier(identifier);
    const int row = lastSelectedRow(*table);
    // Covers an empty selection (-1) and a list that has become shorter than the table still
    // shows.
    if (row < 0 || size_t(row) >= filters.size()) return;
    selectedAccount_->removeFilter(filters[size_t(row)]);
}

// Runs on clicked, when the box has already changed, so isChecked is the new state.
void PMFiltersPreferencesController::filterPromotionButtonPressed() {
    if (selectedAccount_) selectedAccount_->setFilterAdvertisements(filterPromotionsButton_->isChecked());
}

// Creates the help popover on first use and shows the same one afterwards. As a Qt::Popup window
// it closes when the user clicks outside it.
void PMFiltersPreferencesController::addHelpButtonPressed() {
    if (!howToAddView_) {
        auto *frame = new QFrame(view_.get(), Qt::Popup);
        frame->setObjectName(QStringLiteral("howToAddView"));
        frame->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(frame);
        auto *text = new QLabel(foundation::localized(
            "Keywords and clients are added here with the + buttons, for a day, a week, a month or for ever. "
            "To mute or highlight a user, choose Mute or Highlight in the menu of the user's avatar; they "
            "are listed here and removed here."));
        text->setWordWrap(true);
        text->setFixedWidth(280);
        layout->addWidget(text);
        howToAddView_ = frame;
    }
    QFrame *popover = howToAddView();
    // The size must be settled before the position is worked out, since centring uses the width.
    // With the button's centre at x 500 and a width of 300, the left edge lands at 350.
    popover->adjustSize();
    // Below the button, centred on it.
    const QPoint bottom = helpButton_->mapToGlobal(QPoint(helpButton_->width() / 2, helpButton_->height()));
    popover->move(bottom.x() - popover->width() / 2, bottom.y());
    popover->show();
}

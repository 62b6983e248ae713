/*
 * Drives the filters pane of the preferences window by mouse and keys, and checks the tables
 * against the filter lists of the chosen account. A filter goes from an add button through its
 * sheet into the account, and the tables follow the account's change notifications. The cases that
 * use the window set up their accounts first, then open it and click pane 2. Expiry depends on the
 * fixture's clock, which one case moves forward before pruning. The last case leaves the pane's
 * own widgets and loads the home stream before and after a keyword is added, to see the filter
 * take effect.
 */
#include "PaneTestSupport.h"

#include "Clock.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "PliroBaseStatus.h"
#include "PliroStatusKeywordFilter.h"
#include "PliroStatusSourceFilter.h"
#include "PliroStatusUserFilter.h"
#include "PliroStatusUserHighlighter.h"
#include "PliroTimelineStream.h"
#include "WindowInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

using namespace panetest;

class FiltersPane : public PanesLive {
protected:
    // Reads the model and not the painted cells, so rows scrolled out of sight count and shortened
    // texts come back whole.
    QStringList column(QTableView *table, int c) {
        QStringList out;
        for (int r = 0; r < table->model()->rowCount(); ++r)
            out << table->model()->index(r, c).data().toString();
        return out;
    }
    // Through the "+" button and the sheet, as typed.
    void addKeyword(const QString &text, int durationIndex) {
        QTest::mouseClick(filters->addButton("keyword"), Qt::LeftButton);
        // A failed ASSERT here leaves only this helper; the calling test goes on and fails at its
        // own checks.
        ASSERT_TRUE(filters->keywordAddingPanel()->isVisible());
        QTest::keyClicks(filters->keywordTextField(), text);
        // The index is the number of Down presses from the popup's first item. That works for
        // several calls in a row only if the popup is back at its first item each time the sheet
        // opens.
        for (int i = 0; i < durationIndex; ++i)
            QTest::keyClick(filters->keywordDurationPopupButton(), Qt::Key_Down);
        QTest::mouseClick(filters->keywordAddingConfirmButton(), Qt::LeftButton);
    }
    // The "Expires" texts that do not fit their cells (cut to "Forev…").
    static QStringList cutExpiries(QTableView *table) {
        // Pending layout work has to run first, or the widths measured below may be those from
        // before the last change.
        QCoreApplication::processEvents();
        QStringList cut;
        for (int r = 0; r < table->model()->rowCount(); ++r) {
            const QModelIndex index = table->model()->index(r, 1);
            // visualRect gives the width the column really has, sizeHintForIndex the width the
            // text asks for. A cell narrower than its hint is listed, so an empty result means
            // every expiry text fits.
            if (table->visualRect(index).width() < table->sizeHintForIndex(index).width())
                cut << index.data().toString();
        }
        return cut;
    }
    void clickRow(QTableView *table, int row, Qt::KeyboardModifiers modifiers = {}) {
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // table, whose headers would shift the point.
        const QRect r = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, r.center());
    }
};

TEST_F(FiltersPane, KeywordsAddedForATimeReadTheirDaysLeftAndGoWhenPruned) {
    auto account = named(uid, "pliro_demo");
    openWindow();
    clickPane(2);
    EXPECT_EQ(filters->accountChooser()->currentText(), "pliro_demo");
    // Empty: refused; blanks count as text.
    QTest::mouseClick(filters->addButton("keyword"), Qt::LeftButton);
    EXPECT_FALSE(filters->keywordAddingConfirmButton()->isEnabled());
    // Calls the handler directly, past the disabled button: it must refuse empty text by itself.
    filters->confirmAddingKeywordFilter();
    EXPECT_TRUE(account->keywordFilters().empty());
    // Cancel is found as the first push button among the sheet's children, so this depends on the
    // order in which the sheet creates its buttons.
    QTest::mouseClick(filters->keywordAddingPanel()->findChildren<QPushButton *>().at(0),
                      Qt::LeftButton); // Cancel
    EXPECT_FALSE(filters->keywordAddingPanel()->isVisible());

    // Popup items 1, 0 and 2 in turn, giving one day, no expiry and seven days. The middle call
    // also shows that neither the text nor the duration of the call before it is left over.
    addKeyword("rain", 1);
    addKeyword("   ", 0);
    addKeyword("week", 2);
    EXPECT_FALSE(filters->keywordAddingPanel()->isVisible());
    EXPECT_EQ(column(filters->keywordTableView(), 0), (QStringList{"rain", "   ", "week"}));
    EXPECT_EQ(column(filters->keywordTableView(), 1), (QStringList{"1 days", "Forever", "7 days"}));
    // Clients by their own sheet, 30 days.
    QTest::mouseClick(filters->addButton("source"), Qt::LeftButton);
    QTest::keyClicks(filters->sourceTextField(), "Bot Client");
    // Three steps down from the first item reach the 30 days expected below.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(filters->sourceDurationPopupButton(), Qt::Key_Down);
    QTest::keyClick(filters->sourceTextField(), Qt::Key_Return); // the default button
    EXPECT_EQ(column(filters->clientTableView(), 0), QStringList{"Bot Client"});
    EXPECT_EQ(column(filters->clientTableView(), 1), QStringList{"30 days"});
    EXPECT_EQ(cutExpiries(filters->keywordTableView()), QStringList());
    EXPECT_EQ(cutExpiries(filters->clientTableView()), QStringList());
    savePicture();

    // A day and a second later: pruning takes the one-day keyword out of the table.
    clock->advance(86401);
    // The clock is now 86401 seconds on, one second past the day that "rain" had. "week" has
    // 604800 - 86401 = 518399 seconds left, just under six days, which rounds up to "6 days". The
    // table is read without any reload by the test, so the pruning itself must have refreshed it.
    account->pruneFilters();
    EXPECT_EQ(column(filters->keywordTableView(), 0), (QStringList{"   ", "week"}));
    EXPECT_EQ(column(filters->keywordTableView(), 1), (QStringList{"Forever", "6 days"}));
}

// The texts come from static functions that take the time as an argument, so no window is opened
// and the clock stays out of it.
TEST_F(FiltersPane, DaysLeftNeverGoBelowZeroAndOtherColumnsShowNothing) {
    auto filter = std::make_shared<PliroStatusKeywordFilter>();
    filter->setKeyword("old");
    filter->setCreateTime(100);
    // The filter ends at 86500. At 100 a whole day is left; at 86499 one second is left and still
    // reads "1 days"; at 259300 the remainder is -172800 seconds and is held at zero.
    filter->setExpireTime(100 + 86400);
    struct Case {
        const char *name;
        double now;
        const char *column;
        QString text;
    } cases[] = {
        {"title", 0, "keyword", "old"},
        {"a full day", 100, "expire", "1 days"},
        {"part of a day rounds up", 100 + 86399, "expire", "1 days"},
        {"expired, not yet pruned", 100 + 3 * 86400, "expire", "0 days"},
        {"unknown column", 100, "other", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PMFiltersPreferencesController::textForColumn(*filter, c.column, c.now), c.text) << c.name;
    // Indexes on either side of the popup items used in these tests, 0 to 3, give a duration of 0.
    EXPECT_EQ(PMFiltersPreferencesController::filterDurationForPopupItemIndex(4), 0);
    EXPECT_EQ(PMFiltersPreferencesController::filterDurationForPopupItemIndex(-1), 0);
}

TEST_F(FiltersPane, RemovingTakesTheLastSelectedRowOfTheButtonsTable) {
    auto account = named(uid, "pliro_demo");
    openWindow();
    clickPane(2);
    for (const char *k : {"a", "b", "c"})
        account->addFilterWithKeyword(k, 0);
    auto muted = std::make_shared<PliroUser>();
    muted->setUserID(4242);
    muted->setScreenName("Bob_Li");
    account->addFilterWithUser(muted, 0);
    auto marked = std::make_shared<PliroUser>();
    marked->setUserID(4343);
    marked->setScreenName("Alice_Chen");
    // 604800 seconds is 7 * 86400, hence the "7 days" below.
    account->addHighlighterWithUser(marked, 604800);
    EXPECT_EQ(column(filters->userTableView(), 0), QStringList{"Bob_Li"});
    EXPECT_EQ(column(filters->highlightUserTableView(), 1), QStringList{"7 days"});

    // a and c selected, c last: only c goes.
    clickRow(filters->keywordTableView(), 0);
    // Control adds the row to the selection; a plain click would replace the first one.
    clickRow(filters->keywordTableView(), 2, Qt::ControlModifier);
    EXPECT_EQ(filters->keywordTableView()->selectionModel()->selectedRows().size(), 2);
    QTest::mouseClick(filters->removeButton("keyword"), Qt::LeftButton);
    EXPECT_EQ(column(filters->keywordTableView(), 0), (QStringList{"a", "b"}));
    // Nothing selected: nothing goes.
    QTest::mouseClick(filters->removeButton("keyword"), Qt::LeftButton);
    EXPECT_EQ(account->keywordFilters().size(), 2u);

    // An identifier nobody knows does nothing; each known one takes its own table.
    clickRow(filters->userTableView(), 0);
    // Both user tables now hold a selection, so the removal below shows that a button acts on its
    // own table only.
    clickRow(filters->highlightUserTableView(), 0);
    QObject stranger;
    // The handlers tell which table is meant from the sender's "identifier" property, so a bare
    // QObject can stand for a button.
    stranger.setProperty("identifier", "everything");
    filters->removeFilterButtonPressed(&stranger);
    filters->addFilterButtonPressed(&stranger);
    EXPECT_FALSE(filters->keywordAddingPanel()->isVisible());
    EXPECT_FALSE(filters->sourceAddingPanel()->isVisible());
    EXPECT_EQ(account->userFilters().size(), 1u);
    QTest::mouseClick(filters->removeButton("user-highlight"), Qt::LeftButton);
    EXPECT_TRUE(account->userHighlighters().empty());
    EXPECT_EQ(account->userFilters().size(), 1u);
    clickRow(filters->userTableView(), 0); // the reload took the selection
    QTest::mouseClick(filters->removeButton("user"), Qt::LeftButton);
    EXPECT_TRUE(account->userFilters().empty());
    EXPECT_EQ(account->keywordFilters().size(), 2u);
}

// By keys: Tab into a table frames its first row, an arrow selects the row it reaches
// (the one framed too, with one row), and "−" then removes it.
TEST_F(FiltersPane, TheArrowsSelectRowsSoMinusRemovesTheRowTheyReach) {
    auto account = named(uid, "pliro_demo");
    openWindow();
    clickPane(2);
    auto muted = std::make_shared<PliroUser>();
    muted->setUserID(4242);
    muted->setScreenName("Bob_Li");
    account->addFilterWithUser(muted, 0);
    QTableView *table = filters->userTableView();
    QWidget *window = table->window();
    window->activateWindow();
    QCoreApplication::processEvents();
    // The limit ends the loop if Tab never reaches the table; the assertion after it then reports
    // the failure.
    for (int i = 0; i < 40 && window->focusWidget() != table; ++i)
        windowinput::keyInto(*window, Qt::Key_Tab);
    ASSERT_EQ(window->focusWidget(), table);
    // Focus alone selects nothing, so "−" would have no row to remove until an arrow is pressed.
    EXPECT_FALSE(table->selectionModel()->hasSelection());
    windowinput::keyInto(*window, Qt::Key_Down);
    EXPECT_TRUE(table->selectionModel()->isRowSelected(0, QModelIndex()));
    windowinput::keyInto(*window, Qt::Key_Tab);
    // One Tab leaves the table for its remove button and does not step to the next cell.
    ASSERT_EQ(window->focusWidget(), filters->removeButton("user"));
    windowinput::keyInto(*window, Qt::Key_Space);
    EXPECT_TRUE(account->userFilters().empty());
}

TEST_F(FiltersPane, TheChosenAccountStaysAcrossPanesAndOnlyItsChangesReload) {
    auto first = named(uid, "pliro_demo");
    auto second = named(server.userId("Alice_Chen"), "Alice_Chen");
    // The two accounts get opposite settings, so the check box alone tells which one the pane is
    // showing.
    first->setFilterAdvertisements(true);
    second->setFilterAdvertisements(false);
    second->addFilterWithKeyword("second's", 0);
    openWindow();
    clickPane(2);
    EXPECT_EQ(filters->selectedAccount(), first);
    EXPECT_TRUE(filters->filterPromotionsButton()->isChecked());
    QTest::keyClick(filters->accountChooser(), Qt::Key_Down);
    EXPECT_EQ(filters->selectedAccount(), second);
    EXPECT_FALSE(filters->filterPromotionsButton()->isChecked());
    EXPECT_EQ(column(filters->keywordTableView(), 0), QStringList{"second's"});
    clickPane(0);
    clickPane(2);
    EXPECT_EQ(filters->selectedAccount(), second);
    EXPECT_EQ(filters->accountChooser()->currentText(), "Alice_Chen");
    // The check box edits the chosen account only.
    QTest::mouseClick(filters->filterPromotionsButton(), Qt::LeftButton, {}, QPoint(6, 8)); // on the box
    EXPECT_TRUE(second->filterAdvertisements());

    // A change announced for the other account is not shown; the chosen one's is.
    second->keywordFilters().clear();
    // Clearing the list directly announces nothing, so the table still has its old row. That row
    // is the probe: had the pane reloaded on the other account's notification, the count would be
    // 0 already.
    foundation::NotificationCenter::defaultCenter().post(PliroAccountFilterSetDidChangeNotification, first);
    EXPECT_EQ(filters->keywordTableView()->model()->rowCount(), 1);
    // Now the chosen account announces its change, and the reload finds the emptied list.
    second->filterSetDidChange();
    EXPECT_EQ(filters->keywordTableView()->model()->rowCount(), 0);

    // The chosen account signed out while the pane is open: the first one, in chooser and tables.
    first->addFilterWithKeyword("first's", 0);
    // Removing the account must move the selection and refill the tables as well as shorten the
    // chooser; the keyword just added to the first account shows the tables were refilled.
    Pliro::sharedPliro()->removeAccount(second);
    EXPECT_EQ(filters->selectedAccount(), first);
    EXPECT_EQ(filters->accountChooser()->count(), 1);
    EXPECT_EQ(filters->accountChooser()->currentText(), "pliro_demo");
    EXPECT_EQ(column(filters->keywordTableView(), 0), QStringList{"first's"});
    // The help popover.
    filters->addHelpButtonPressed();
    ASSERT_TRUE(filters->howToAddView());
    EXPECT_TRUE(filters->howToAddView()->isVisible());
    filters->howToAddView()->hide();
}

TEST_F(FiltersPane, AKeywordAddedInThePaneHidesMatchingStatusesOfTheHomeStream) {
    auto account = named(uid, "pliro_demo");
    // Each call builds a new stream, so the second one loads under the filters the account has by
    // then and keeps no statuses from the first.
    const auto load = [&] {
        auto stream = std::make_shared<PliroTimelineStream>();
        stream->setAccount(account);
        stream->loadNewer();
        EXPECT_TRUE(servicetest::waitFor([&] { return !stream->isLoadingNewer(); }));
        // Work still queued on the dispatcher is run before the statuses are read, after the
        // loading flag has gone down.
        foundation::dispatch::drainForTests();
        QStringList texts;
        for (const auto &status : *stream->statuses())
            texts << status->text();
        return texts;
    };
    const QStringList before = load();
    ASSERT_FALSE(before.isEmpty());
    // A piece of the first status's text (the stand-in's texts need not have blanks).
    const QString word = before.first().left(4);
    // left(4) returns less when the text is shorter, and a shorter piece would make a weaker
    // keyword.
    ASSERT_EQ(word.size(), 4);
    openWindow();
    clickPane(2);
    // Typed through an input method, which commits the text at once.
    QTest::mouseClick(filters->addButton("keyword"), Qt::LeftButton);
    filters->keywordTextField()->insert(word);
    // Two steps down choose the seven days checked below.
    QTest::keyClick(filters->keywordDurationPopupButton(), Qt::Key_Down);
    QTest::keyClick(filters->keywordDurationPopupButton(), Qt::Key_Down);
    QTest::mouseClick(filters->keywordAddingConfirmButton(), Qt::LeftButton);
    ASSERT_EQ(account->keywordFilters().size(), 1u);
    EXPECT_EQ(column(filters->keywordTableView(), 1), QStringList{"7 days"});
    const QStringList after = load();
    // The word was cut from a status of the first load, so at least that one must be gone. How
    // many others contain it is not known, hence less-than and no exact count.
    EXPECT_LT(after.size(), before.size());
    // Compared without regard to case: a status that has the word in other capitals must be hidden
    // too.
    for (const QString &text : after)
        EXPECT_FALSE(text.contains(word, Qt::CaseInsensitive)) << text.toStdString();
}

} // namespace

/*
 * Makes the screens behind the side-bar rows and the status screen from one shared table of
 * replaceable functions. A request folds its row number into range, looks up the function and
 * hands back its result, or null when the entry is empty. The table comes into being on first use
 * with its built-in makers, and the setters then swap entries in place.
 */
#include "PMScreenMakers.h"

#include "KQAccountUserViewController.h"
#include "KQSearchesViewController.h"
#include "LocalizedStrings.h"
#include "PMAccountCommentsViewController.h"
#include "PMAccountMentionsViewController.h"
#include "PMAccountTimelineViewController.h"
#include "PMListsViewController.h"
#include "PMMessagesViewController.h"
#include "PMStatusViewController.h"
#include "PUIViewController.h"
#include "PliroStatus.h"

#include <array>

namespace {

// The returned maker captures nothing, so each call builds a fresh screen. Without an account it
// gives null instead of a screen that has none to show.
template <class Screen> PMScreenMakers::RowMaker accountScreen() {
    return [](const std::shared_ptr<PliroAccount> &account) -> std::shared_ptr<PUIViewController> {
        if (!account) return nullptr;
        auto screen = std::make_shared<Screen>();
        screen->setAccount(account);
        return screen;
    };
}

// The status screens and the messages list come with the program; the other
// rows' screens install their makers as they come.
struct Makers {
    // Four initialisers fill entries 0 to 3; entries 4 to 6 start as empty functions, which
    // makeRow turns into null.
    std::array<PMScreenMakers::RowMaker, PMScreenMakers::kRowCount> rows{
        accountScreen<PMAccountTimelineViewController>(), accountScreen<PMAccountMentionsViewController>(),
        accountScreen<PMAccountCommentsViewController>(), accountScreen<PMMessagesViewController>()};
    PMScreenMakers::StatusMaker status = [](const std::shared_ptr<PliroBaseStatus> &status,
                                            const std::shared_ptr<PliroAccount> &account,
                                            const QString &title) -> std::shared_ptr<PUIViewController> {
        auto s = std::dynamic_pointer_cast<PliroStatus>(status);
        if (!s || !account) return nullptr;
        auto screen = std::make_shared<PMStatusViewController>();
        screen->setStatus(s);
        screen->setAccount(account);
        screen->setTitle(title);
        return screen;
    };
};

// The Profile row: the account's own user screen.
void installProfileMaker(Makers &m) {
    m.rows[5] = [](const std::shared_ptr<PliroAccount> &account) -> std::shared_ptr<PUIViewController> {
        return account ? KQAccountUserViewController::initWithAccount(account) : nullptr;
    };
}

// The Lists and Search rows.
void installListsAndSearchMakers(Makers &m) {
    m.rows[4] = accountScreen<PMListsViewController>();
    m.rows[6] = accountScreen<KQSearchesViewController>();
}

// The install functions get the new table as a parameter because calling makers() from inside this
// initialiser would re-enter it, which C++ forbids. The table is not deleted, so it outlives other
// static objects at exit.
Makers &makers() {
    static Makers &m = []() -> Makers & {
        auto *made = new Makers;
        installProfileMaker(*made);
        installListsAndSearchMakers(*made);
        return *made;
    }();
    return m;
}

// Indexed by row, so the order must match the table. The macro merely marks the text; title()
// translates it at each call.
constexpr const char *kTitles[PMScreenMakers::kRowCount] = {
    QT_TRANSLATE_NOOP("Pliro", "Timeline"), QT_TRANSLATE_NOOP("Pliro", "Mentions"),
    QT_TRANSLATE_NOOP("Pliro", "Comments"), QT_TRANSLATE_NOOP("Pliro", "Messages"),
    QT_TRANSLATE_NOOP("Pliro", "Lists"),    QT_TRANSLATE_NOOP("Pliro", "Profile"),
    QT_TRANSLATE_NOOP("Pliro", "Search")};
constexpr const char *kImages[PMScreenMakers::kRowCount] = {
    "tweet.png", "at.png", "comment.png", "messages.png", "lists.png", "person.png", "magnifying-glass.png"};

} // namespace

QString PMScreenMakers::title(int row) {
    return foundation::localized(kTitles[normalizedRow(row)]);
}

QString PMScreenMakers::imageName(int row) {
    return QString::fromLatin1(kImages[normalizedRow(row)]);
}

// A bad row is dropped here, not folded to 0 as in the lookups, or it would replace the Timeline
// maker.
void PMScreenMakers::setRowMaker(int row, RowMaker maker) {
    if (row < 0 || row >= kRowCount) return;
    makers().rows[size_t(row)] = std::move(maker);
}

std::shared_ptr<PUIViewController> PMScreenMakers::makeRow(int row,
                                                           const std::shared_ptr<PliroAccount> &account) {
    const auto &maker = makers().rows[size_t(normalizedRow(row))];
    return maker ? maker(account) : nullptr;
}

void PMScreenMakers::setStatusMaker(StatusMaker maker) {
    makers().status = std::move(maker);
}

std::shared_ptr<PUIViewController> PMScreenMakers::makeStatus(const std::shared_ptr<PliroBaseStatus> &status,
                                                              const std::shared_ptr<PliroAccount> &account,
                                                              const QString &title) {
    const auto &maker = makers().status;
    return maker ? maker(status, account, title) : nullptr;
}

void PMScreenMakers::resetForTests() {
    // Assigns into the existing table, so the reference held by makers() stays valid. A fresh
    // Makers has entries 4 to 6 empty, hence the two installs.
    makers() = Makers(); // back to the built-in makers
    installProfileMaker(makers());
    installListsAndSearchMakers(makers());
}

#include "PMScreenMakers.h"

#include "KQAccountUserViewController.h"
#include "LocalizedStrings.h"
#include "PUIViewController.h"

#include <array>

namespace {

struct Makers {
    std::array<PMScreenMakers::RowMaker, PMScreenMakers::kRowCount> rows;
    PMScreenMakers::StatusMaker status;
};

// The Profile row: the account's own user screen.
void installProfileMaker(Makers &m) {
    m.rows[5] = [](const std::shared_ptr<PliroAccount> &account) -> std::shared_ptr<PUIViewController> {
        return account ? KQAccountUserViewController::initWithAccount(account) : nullptr;
    };
}

Makers &makers() {
    static Makers &m = []() -> Makers & {
        auto *made = new Makers;
        installProfileMaker(*made);
        return *made;
    }();
    return m;
}

constexpr const char *kTitles[PMScreenMakers::kRowCount] = {"Timeline", "Mentions", "Comments", "Messages",
                                                            "Lists",    "Profile",  "Search"};
constexpr const char *kImages[PMScreenMakers::kRowCount] = {
    "tweet.png", "at.png", "comment.png", "messages.png", "lists.png", "person.png", "magnifying-glass.png"};

} // namespace

QString PMScreenMakers::title(int row) {
    return foundation::localized(kTitles[normalizedRow(row)]);
}

QString PMScreenMakers::imageName(int row) {
    return QString::fromLatin1(kImages[normalizedRow(row)]);
}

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
    makers() = Makers();
}

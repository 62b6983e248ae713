#pragma once

// The screens the root view controller makes without knowing their classes:
// one maker per side-bar row (Timeline, Mentions, Comments, Messages, Lists,
// Profile, Search) and the status screen a routed notification pushes. The
// status screens (rows 0 … 2 and the status screen) and the messages list (row
// 3) are built in; the other
// rows are installed by the screens they make; while one is missing nothing is
// made.
// Main thread only.

#include <QString>

#include <functional>
#include <memory>

class PliroAccount;
class PliroBaseStatus;
class PUIViewController;

class PMScreenMakers {
public:
    static constexpr int kRowCount = 7;

    using RowMaker = std::function<std::shared_ptr<PUIViewController>(const std::shared_ptr<PliroAccount> &)>;
    // A status screen with a title for the status and its account.
    using StatusMaker = std::function<std::shared_ptr<PUIViewController>(
        const std::shared_ptr<PliroBaseStatus> &, const std::shared_ptr<PliroAccount> &,
        const QString &title)>;

    // Rows outside 0 … 6 mean row 0.
    static QString title(int row);
    static QString imageName(int row);

    static void setRowMaker(int row, RowMaker maker);
    // A new screen of the row for the account; null while the row has no maker.
    static std::shared_ptr<PUIViewController> makeRow(int row, const std::shared_ptr<PliroAccount> &account);

    static void setStatusMaker(StatusMaker maker);
    static std::shared_ptr<PUIViewController> makeStatus(const std::shared_ptr<PliroBaseStatus> &status,
                                                         const std::shared_ptr<PliroAccount> &account,
                                                         const QString &title);

    // Tests: back to the built-in makers.
    static void resetForTests();

    // Rows outside 0 … 6 mean row 0.
    static int normalizedRow(int row) { return row >= 1 && row < kRowCount ? row : 0; }
};

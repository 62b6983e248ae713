// Every people list takes the list keys once it is shown: j, k and the arrows move
// the selection, Ctrl+Up goes to the first row, and Return opens what a click on the
// selected row opens. Keys go to the window's QWindow, so the first responder decides.

#include "messages/MessagesTestSupport.h"

#include "PMGroupedTableViewController.h"
#include "PMListsViewController.h"
#include "PMMessagesSuperpowerGuideViewController.h"
#include "PMSearchableTableViewController.h"
#include "PMUserFollowersViewController.h"
#include "PliroList.h"

#include <functional>

using namespace messagestest;
using toolkit::IndexPath;

namespace {

// ListCase below takes the fixture by reference before the class is defined.
class PeopleListKeysTest;

// A shown list screen, the row whose Return is tried, and what shows that it opened.
struct ShownList {
    // Holding the screen here keeps it alive after the function that showed it has returned.
    std::shared_ptr<PUIViewController> screen;
    std::shared_ptr<toolkit::TableView> table;
    // The guide uses 0, the other screens 1.
    qint64 openRow = 1;
    // A function, because the test reads it both before and after Return.
    std::function<QString()> opened;     // what the column or the shell saw last
    std::function<QString()> clickOpens; // the same, expected
};

class PeopleListKeysTest;

struct ListCase {
    const char *name;
    // Runs inside the test body, since the fixture and its window do not exist yet when the cases
    // are listed.
    std::function<ShownList(PeopleListKeysTest &)> show;
};

class PeopleListKeysTest : public MessagesTest, public ::testing::WithParamInterface<ListCase> {
public:
    QString lastPush() const { return column->pushes.isEmpty() ? QString() : column->pushes.back(); }
    ShownList pushing(const std::shared_ptr<PUIViewController> &s,
                      const std::shared_ptr<toolkit::TableView> &t, std::function<QString()> expected) {
        // Capturing this is fine, as the result is used only within the running test.
        return {s, t, 1, [this] { return lastPush(); }, std::move(expected)};
    }
    ShownList followers() {
        // Six followers are made but three are enough to go on, as the test only needs rows 0 and
        // 1.
        server->addGeneratedUsers(6, "fan", demo, 0);
        auto s = std::make_shared<PMUserFollowersViewController>();
        s->setAccount(account);
        s->setUser(account->user());
        column->show(s);
        EXPECT_TRUE(servicetest::waitFor([&] { return s->users().size() >= 3; }));
        compose();
        // A raw pointer is enough, because the returned ShownList holds the screen.
        PMUserFollowersViewController *raw = s.get();
        return pushing(s, s->tableView(),
                       [raw] { return QStringLiteral("user:") + raw->users().at(1)->screenName(); });
    }
    ShownList lists() {
        auto s = std::make_shared<PMListsViewController>();
        s->setAccount(account);
        column->show(s);
        // Both conditions are needed: the rows must be there and no load may still be running that
        // could replace them.
        EXPECT_TRUE(
            servicetest::waitFor([&] { return !account->isLoadingLists() && s->lists().size() >= 2; }));
        servicetest::spin();
        compose();
        return pushing(s, s->tableView(), [] { return QStringLiteral("screen:PMListViewController"); });
    }
    ShownList conversations() {
        // Authorizing first is what makes openList show conversations; guide() leaves it out and
        // gets the guide instead.
        authorizeWithPassword();
        auto s = openList();
        waitForConversations();
        return pushing(s, s->tableView(),
                       [] { return QStringLiteral("screen:PMConversationViewController"); });
    }
    ShownList guide() {
        auto s = openList();
        auto g = s->guideViewController();
        EXPECT_TRUE(g);
        // Its first row asks the shell for the privileged authorization.
        return {g, g ? g->tableView() : nullptr, 0,
                [this] {
                    return QString::number(shell.authorizations.size()) + QStringLiteral(" authorizations");
                },
                [] { return QStringLiteral("1 authorizations"); }};
    }

    std::optional<IndexPath> selected(const ShownList &l) { return l.table->indexPathForSelectedRow(); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) {
        windowinput::keyInto(*window, k, m);
        // Composing after each key brings the rows up to date before a cell is looked at.
        compose();
    }
};

} // namespace

TEST_P(PeopleListKeysTest, KeysMoveTheSelectionAndReturnOpensTheSelectedRow) {
    ShownList l = GetParam().show(*this);
    ASSERT_TRUE(l.table);
    // Two rows are the least that lets the selection move down and back up.
    ASSERT_GE(l.table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(windowHost().firstResponder(), l.table) << "the shown list takes the keys";
    EXPECT_FALSE(selected(l));

    // With nothing selected, the first J picks row 0 instead of stepping past it.
    key(Qt::Key_J);
    EXPECT_EQ(selected(l), IndexPath(0, 0));
    key(Qt::Key_J);
    EXPECT_EQ(selected(l), IndexPath(0, 1));
    ASSERT_TRUE(l.table->cellForRow(IndexPath(0, 1)));
    EXPECT_TRUE(l.table->cellForRow(IndexPath(0, 1))->isSelected());
    key(Qt::Key_K);
    EXPECT_EQ(selected(l), IndexPath(0, 0));
    key(Qt::Key_Down);
    EXPECT_EQ(selected(l), IndexPath(0, 1));
    // Up and then Down ends on row 1 again, so two ignored keys would look the same here; Ctrl+Up
    // and K cover moving upwards.
    key(Qt::Key_Up);
    key(Qt::Key_Down);
    EXPECT_EQ(selected(l), IndexPath(0, 1));
    savePicture(screenPicture(), QString::fromLatin1(GetParam().name));
    key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(selected(l), IndexPath(0, 0));

    // Starts from row 0, so a list with openRow 1 gets one J and the guide, with 0, gets none.
    for (qint64 i = 0; i < l.openRow; ++i)
        key(Qt::Key_J);
    EXPECT_EQ(selected(l), IndexPath(0, l.openRow));
    const QString expected = l.clickOpens();
    // Makes sure the expected result is not there already, or the check after Return would prove
    // nothing.
    EXPECT_NE(l.opened(), expected);
    key(Qt::Key_Return);
    EXPECT_EQ(l.opened(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PeopleListKeysTest,
    ::testing::Values(ListCase{"Followers", [](PeopleListKeysTest &t) { return t.followers(); }},
                      ListCase{"Lists", [](PeopleListKeysTest &t) { return t.lists(); }},
                      ListCase{"Conversations", [](PeopleListKeysTest &t) { return t.conversations(); }},
                      ListCase{"SuperpowerGuide", [](PeopleListKeysTest &t) { return t.guide(); }}),
    [](const ::testing::TestParamInfo<ListCase> &info) { return std::string(info.param.name); });

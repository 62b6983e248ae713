// The compose window controller's hand-offs, driven through a real window: the
// screen capture and its menu item, the recipient picker with the follower
// check, the emoticon popover, and one run by input through all of them.

#include "../ComposeTestSupport.h"

#include "Alert.h"
#include "KQAutoCompleteWindow.h"
#include "KQComposeAvatarView.h"
#include "KQComposeEmoticonPopover.h"
#include "KQComposerButton.h"
#include "KQMentionCompletion.h"
#include "KQScreenCapturer.h"
#include "Label.h"
#include "PMComposeAttachmentList.h"
#include "PMComposeAttachmentView.h"
#include "PMUserPickerSheet.h"
#include "PUIEmoticonPickerViewController.h"
#include "PUIEmoticonView.h"
#include "PliroUploadImage.h"
#include "Popover.h"
#include "QtGeometry.h"
#include "Spinner.h"
#include "TableView.h"
#include "WindowInput.h"

#include "WindowInput.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using foundation::Point;

namespace {

// Fixture for a real compose window whose work passes to a capture tool, a recipient sheet or a
// popover. A test opens a composition first, moves the virtual clock with advance() where a
// hand-off waits for a delay, then acts on the sheet or list that came up. openDirectMessage() and
// lookUp() carry a test as far as the picker's answer, and useTool() puts a script in place of the
// capture tool, so the tests need no installed one. The script lives in dir, which lasts as long
// as the fixture.
class HandOffsTest : public composetest::ComposeTest {
protected:
    // The menu is not popped up here, so aboutToShow is emitted by hand; calling this again after
    // setTools() shows the item's new state. value(0) gives null on an empty menu, where at(0)
    // would not be allowed.
    QAction *captureItem() {
        auto menu = window->addButton()->menu();
        emit menu->aboutToShow();
        return menu->actions().value(0);
    }
    // The body becomes a shell script at one fixed path, so a second call replaces the first tool.
    // "exit 0", for example, becomes a script that ends at once and successfully.
    void useTool(const QString &body) {
        const QString path = dir.filePath(QStringLiteral("tool"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        // Closed before the tool can start: closing flushes the text, and Linux refuses to execute
        // a file that is still open for writing.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        controller->capturer()->setTools({{path, {}}});
    }
    // The seeded user who follows the account (or not), by screen name.
    QString seededName(bool followsBack) {
        QString name;
        server->inspect([&](const sandbox::Store &st) {
            // name.isEmpty() keeps the first match while the loop runs on, and the account's own
            // user is passed over. The direction matters: follows(uid, demo) asks whether the
            // other user follows the account, not the reverse.
            for (const auto &[uid, u] : st.users)
                if (name.isEmpty() && uid != demo && st.follows(uid, demo) == followsBack)
                    name = QString::fromStdString(u.screenName);
        });
        // A seed without such a user would otherwise let the picker tests go on with an empty
        // name.
        EXPECT_FALSE(name.isEmpty());
        return name;
    }
    // Type 3 with no recipient is the state that brings up the picker. The sheet does not come at
    // once: callers advance the clock by 0.25 s before they ask for it.
    void openDirectMessage() {
        open([](PMComposition &c) { c.setType(3); });
        controller->setAccount(account);
    }
    // Looks a name up as the picker's user would and returns when the answer is in. An ASSERT here
    // leaves this helper but not the calling test, so callers check the outcome themselves.
    void lookUp(const QString &name) {
        auto sheet = controller->userPickerSheet();
        sheet->comboBox()->lineEdit()->setText(name);
        // setText() is not typing, so the change is reported by hand before the button's state is
        // read.
        sheet->controlTextDidChange();
        ASSERT_TRUE(sheet->continueButton()->isEnabled());
        sheet->continueButton()->click();
        // The lookup runs against the server in real time; the spinner's stop marks its end,
        // whether the user was accepted or refused.
        ASSERT_TRUE(servicetest::waitFor([&] { return !sheet->spinner()->isAnimating(); }));
    }
    QTemporaryDir dir;
};

TEST_F(HandOffsTest, CaptureScreenIsOffWithoutATool) {
    open();
    // A name that no search for a program will find, and one that can be recognised in the tooltip
    // afterwards.
    controller->capturer()->setTools({{QStringLiteral("pliro-no-such-capture-tool"), {}}});
    QAction *item = captureItem();
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_TRUE(item->toolTip().contains(QStringLiteral("pliro-no-such-capture-tool")));
    useTool(QStringLiteral("exit 0"));
    EXPECT_TRUE(captureItem()->isEnabled());
    EXPECT_FALSE(captureItem()->toolTip().contains(QStringLiteral("Install")));
}

TEST_F(HandOffsTest, ACapturedPictureIsAdmittedOnce) {
    open();
    useTool(QStringLiteral("exit 0"));
    // The capture starts before the clipboard is filled, so the picture counts as new and not as
    // something left there earlier.
    controller->captureImage();
    auto *data = new QMimeData();
    data->setData(QStringLiteral("image/png"), composetest::png(Qt::cyan));
    QGuiApplication::clipboard()->setMimeData(data);
    ASSERT_TRUE(servicetest::waitFor([&] { return !controller->capturer()->isCapturing(); }));
    // The clipboard change and the tool's end both happen during one capture; together they must
    // add one picture, not two.
    ASSERT_EQ(composition->images().size(), 1u);
    // Equal bytes show that the clipboard's PNG data is kept as it came and not encoded again.
    EXPECT_EQ(composition->images()[0]->imageData(), composetest::png(Qt::cyan));
}

TEST_F(HandOffsTest, ACaptureEndingAfterItsWindowAddsNothing) {
    open();
    // exec puts sleep in the shell's own process, so ending the tool ends the sleep too and leaves
    // no orphan. Thirty seconds is far longer than the test needs, so the capture is still running
    // when the window goes.
    useTool(QStringLiteral("exec sleep 30"));
    controller->captureImage();
    auto capturer = controller->capturer();
    std::weak_ptr<KQScreenCapturer> weakCapturer = capturer;
    // The local strong pointer has to go, or the weak one could not expire at the end whatever the
    // controller did.
    capturer.reset();
    composition->close();
    composition.reset();
    controller.reset();
    window.reset();
    // Blocks still queued may hold references; they run here, before the clipboard changes and the
    // expiry is checked.
    foundation::dispatch::drainForTests(5);
    QGuiApplication::clipboard()->setImage(QImage(4, 4, QImage::Format_ARGB32));
    EXPECT_TRUE(weakCapturer.expired()); // the tool went with it
}

TEST_F(HandOffsTest, ADirectMessageWithoutRecipientAsksForOneAndTakesAFollower) {
    givePrivilegedToken();
    signIn();
    openDirectMessage();
    // Nothing hangs on the window until the clock moves: the picker comes after a delay, which
    // leaves time for a recipient to be set.
    EXPECT_FALSE(window->attachedSheet());
    advance(0.25);
    auto sheet = controller->userPickerSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(window->attachedSheet(), sheet);
    EXPECT_EQ(sheet->labelText(), QStringLiteral("Send message to:"));
    EXPECT_EQ(sheet->account(), account);
    uitest::saveTestPicture(sheet->hostView()->renderImage());

    // Someone who does not follow the account is refused, and stored.
    const QString stranger = seededName(false);
    lookUp(stranger);
    // A refusal leaves the picker attached, so another name can be tried without opening it again.
    EXPECT_EQ(window->attachedSheet(), sheet);
    ASSERT_TRUE(controller->pickerAlert());
    EXPECT_EQ(controller->pickerAlert()->messageText(),
              QStringLiteral("Can not send message to %1").arg(stranger));
    EXPECT_EQ(controller->pickerAlert()->informativeText(),
              QStringLiteral("You can only send message to user following you, %1 is not following you")
                  .arg(stranger));
    EXPECT_FALSE(composition->directMessageUser());
    ASSERT_TRUE(windowinput::clickAlertButton(controller->pickerAlert(), toolkit::Alert::DefaultReturn));
    EXPECT_FALSE(controller->pickerAlert()->isShowing());
    // The refused user was still found by the service, and the local database keeps the name for
    // later completion.
    const auto stored = localDatabase()->defaultResultsForType(1);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(std::any_of(stored->begin(), stored->end(),
                            [&](const auto &item) { return item->autocompleteText() == stranger; }));

    // A follower becomes the recipient of the composition and of the window.
    sheet->comboBox()->lineEdit()->clear();
    const QString follower = seededName(true);
    lookUp(follower);
    EXPECT_FALSE(window->attachedSheet());
    ASSERT_TRUE(composition->directMessageUser());
    EXPECT_EQ(composition->directMessageUser()->screenName(), follower);
    // The avatar view must hold the same user object as the composition, not merely an equal name.
    EXPECT_EQ(window->avatarView()->directMessageUser(), composition->directMessageUser());
}

TEST_F(HandOffsTest, TheCounterTakesTheDirectMessageLimitWhenTheRecipientIsChosen) {
    givePrivilegedToken();
    signIn();
    openDirectMessage();
    advance(0.25);
    auto sheet = controller->userPickerSheet();
    ASSERT_TRUE(sheet);
    // No recipient yet: the composition counts as a status.
    EXPECT_EQ(window->countLabel()->text(), QStringLiteral("140"));
    // The follower's name typed into the picker, then Continue clicked.
    windowinput::typeInto(*sheet, seededName(true));
    QPushButton *continueButton = sheet->continueButton();
    ASSERT_TRUE(continueButton->isEnabled());
    // The button's centre is mapped into the host's coordinates because the click is delivered to
    // the host, as real input would be.
    windowinput::clickHostAt(sheet->hostView(),
                             continueButton->mapTo(sheet->hostView(), continueButton->rect().center()));
    // The sheet leaves the window once the follower is accepted, so its going is the sign that the
    // recipient is set.
    ASSERT_TRUE(servicetest::waitFor([&] { return !window->attachedSheet(); }));
    ASSERT_TRUE(composition->directMessageUser());
    // The limit of a direct message before any key: 300 left of 300.
    EXPECT_EQ(window->countLabel()->text(), QStringLiteral("300"));
    uitest::saveTestPicture(window->hostView()->renderImage());
    type(QStringLiteral("a"));
    EXPECT_EQ(window->countLabel()->text(), QStringLiteral("299"));
}

TEST_F(HandOffsTest, ARecipientSetDuringThePickersDelayNeedsNoPicker) {
    openDirectMessage();
    auto user = std::make_shared<PliroUser>();
    user->setUserID(42);
    user->setScreenName(QStringLiteral("set_meanwhile"));
    // Set after the window opened but before the delay has run out: the delayed check must look at
    // the composition when it fires, not at what it was on opening.
    composition->setDirectMessageUser(user);
    advance(0.25);
    EXPECT_FALSE(controller->userPickerSheet());
    EXPECT_FALSE(window->attachedSheet());
}

TEST_F(HandOffsTest, CancelClosesTheWindowAskingWhenDirty) {
    openDirectMessage();
    advance(0.25);
    ASSERT_TRUE(controller->userPickerSheet());
    // Clean: the window closes at once, controller and all.
    std::weak_ptr<KQComposeWindowController> weak = controller;
    controller->userPickerSheet()->cancelButton()->click();
    EXPECT_FALSE(window->isVisible());
    // The fixture's own references go first; if the weak pointer then still holds, something else
    // keeps the closed controller alive.
    composition.reset();
    controller.reset();
    window.reset();
    foundation::dispatch::drainForTests(5);
    EXPECT_TRUE(weak.expired());

    // Dirty: the discard question comes first.
    openDirectMessage();
    // Typed before the clock moves, while no sheet is attached yet, so the keys reach the editor
    // and make the composition dirty.
    type(QStringLiteral("hello"));
    advance(0.25);
    ASSERT_TRUE(controller->userPickerSheet());
    controller->userPickerSheet()->cancelButton()->click();
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(window->attachedSheet());
    // A sheet is attached, but it is no longer the picker: the discard question has taken its
    // place.
    EXPECT_NE(window->attachedSheet(), controller->userPickerSheet());
}

TEST_F(HandOffsTest, AStatusNeverAsksForARecipient) {
    open();
    // Twice the 0.25 s after which the picker shows in the other tests, so a late one would be
    // caught.
    advance(0.5);
    EXPECT_FALSE(controller->userPickerSheet());
    open([](PMComposition &c) {
        c.setType(3);
        c.setDirectMessageUser(composetest::user(5, QStringLiteral("given")));
    });
    advance(0.5);
    EXPECT_FALSE(controller->userPickerSheet());
}

TEST_F(HandOffsTest, ByInputPicturesMentionsAndEmoticons) {
    signIn();
    givePrivilegedToken();
    // Empty answers from the service leave the local database as the source of the mention row
    // clicked further down.
    server->setNextAnswers(composetest::answer(20, "at_users.json", 0, 0, std::string("[]")));
    open();
    controller->setAccount(account);
    auto *host = window->hostView();

    // Two pictures pasted, one at a time.
    for (QColor colour : {QColor(Qt::red), QColor(Qt::green)}) {
        auto *data = new QMimeData();
        data->setData(QStringLiteral("image/png"), composetest::png(colour));
        // The clipboard takes ownership of the data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
        windowinput::keyInto(*window, Qt::Key_V, Qt::ControlModifier);
    }
    ASSERT_EQ(composition->images().size(), 2u);
    advance(0.5);
    auto strip = window->attachmentList();
    // A strong reference keeps the picture alive after it has been removed, so the comparison
    // below stays valid.
    const auto first = composition->images()[0];
    // The first dragged to the end: its tile's drag, moves through the window's host.
    auto tile = strip->existAttachmentViewWithImage(first.get());
    QTest::mouseClick(
        host, Qt::LeftButton, {},
        toolkit::QtGeometry::toQt(tile->convertPointToView(Point(22, 22), nullptr), host->height())
            .toPoint());
    // The steps of the drag are made by hand, because a real QDrag would block in an event loop of
    // its own. The same data object goes through enter, drop and end.
    auto data = tile->beginDrag();
    const QPoint end = toolkit::QtGeometry::toQt(Point(315, 78), host->height()).toPoint();
    QDragEnterEvent enter(end, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host, &enter);
    QDropEvent drop(end, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host, &drop);
    // The tile learns from the drop's accepted flag whether its picture was taken.
    tile->endDrag(drop.isAccepted(), onScreen(Point(315, 78)));
    EXPECT_EQ(composition->images().back(), first);
    // Delete goes with the selected picture (the dragged one).
    ASSERT_EQ(host->firstResponder(), strip);
    QTest::keyClick(host, Qt::Key_Backspace);
    ASSERT_EQ(composition->images().size(), 1u);
    EXPECT_NE(composition->images()[0], first);
    advance(0.5);
    uitest::saveTestPicture(picture());

    // "@pliro_f" lists users; a click on a row completes.
    localDatabase()->addUser(composetest::user(901, QStringLiteral("pliro_fan")));
    // The strip had the focus for the Backspace; without this the text below would not go to the
    // editor.
    host->makeFirstResponder(window->textView());
    type(QStringLiteral("hi @pliro_f"));
    auto completion = controller->mentionCompletion();
    ASSERT_TRUE(completion->isListShown());
    auto list = completion->autocompleteWindow();
    list->hostView()->prepareForComposition();
    uitest::saveTestPicture(list->hostView()->renderImage());
    auto table = list->tableView();
    auto cell = table->cellForRow(toolkit::IndexPath(0, 0));
    ASSERT_TRUE(cell);
    const Point at = cell->convertPointToView(Point(20, 20), nullptr);
    QTest::mouseClick(list->hostView(), Qt::LeftButton, {},
                      toolkit::QtGeometry::toQt(at, list->hostView()->height()).toPoint());
    // Completion replaces the typed "@pliro_f" and adds a blank, so "hi @pliro_f" becomes "hi
    // @pliro_fan " and the emoticon's phrase goes straight behind it.
    EXPECT_EQ(window->textView()->rawText(), QStringLiteral("hi @pliro_fan "));

    // The emoticon button opens the popover; a click on an emoticon inserts it. The compose
    // window is key again, as a window manager leaves it when the list (no focus) has shown.
    window->widgetActivationChanged(true);
    QTest::mouseClick(host, Qt::LeftButton, {},
                      toolkit::QtGeometry::toQt(
                          window->emojiButton()->convertPointToView(Point(15, 13), nullptr), host->height())
                          .toPoint());
    auto popover = controller->emoticonPopover();
    ASSERT_TRUE(popover->isShown());
    auto picker = popover->picker();
    ASSERT_FALSE(picker->emoticonViews().empty());
    auto emoticonCell = picker->emoticonViews()[0];
    auto *popHost = popover->popover()->hostView();
    popHost->prepareForComposition();
    uitest::saveTestPicture(popHost->renderImage());
    const Point on = emoticonCell->convertPointToView(Point(16, 16), nullptr);
    QTest::mouseClick(popHost, Qt::LeftButton, {},
                      toolkit::QtGeometry::toQt(on, popHost->height()).toPoint());
    EXPECT_EQ(window->textView()->rawText(),
              QStringLiteral("hi @pliro_fan ") + emoticonCell->emoticon()->phrase());
    EXPECT_FALSE(popover->isShown());
}

} // namespace

"""The steps of the desktop test: a person's use of the program, one check each.

Places are the program's known layout: the side bar is 68 points wide with a
23-point strip at its top and bottom (the compose button sits in the bottom one),
a 68-point account heading and 42-point rows (Home, Mentions, Comments, Messages,
Lists, Profile, Search); alerts are at most 420 wide (20 narrower than a narrower
window) and at least 132 high, with their buttons 14 points above the bottom edge,
the default one right-most.
"""

import json
import os
import signal
import subprocess
import time

from desktop_test import DEADLINE, SCALE, Program, StepFailed, run, wait_for

DEMO_ID = 1600000909
SIDE_BAR = 68
STRIP = 23
HEADING = 68
ROW = 42
ROWS = {"home": 0, "mentions": 1, "comments": 2, "messages": 3, "lists": 4, "profile": 5, "search": 6}
# The text that went through every layer unchanged: form encoding, CJK and an emoji.
SPECIAL = "a+b&c=d%e 100% 春天来了 \U0001F600"


def side_bar_row(name):
    return SIDE_BAR // 2, STRIP + HEADING + ROW * ROWS[name] + ROW // 2


def alert_button(alert, default_title, alternate_title=None):
    """The centre of an alert's button as its layout places it: the default one
    right-most, the alternate one 10 points to its left, each at least 82 wide."""
    def width(title):
        return max(82, 24 + 8 * len(title))
    right = alert["w"] - 20
    y = alert["h"] - 14 - 13
    if alternate_title is not None:
        right -= width(default_title) + 10
        return right - width(alternate_title) // 2, y
    return right - width(default_title) // 2, y


def is_alert(w):
    return 200 <= w["w"] <= 420 and 132 <= w["h"] <= 320


def is_compose(w):
    # 325 wide at least; a pop-up over it (a recipient picker, 283 wide) is not it.
    return 300 <= w["w"] < 800 and 100 <= w["h"] < 600


def seed():
    with open(os.path.join(os.path.dirname(__file__), "..", "..", "sandbox", "data", "seed.json"),
              encoding="utf-8") as f:
        return json.load(f)


def files_named(root, name):
    found = []
    for folder, _, files in os.walk(root):
        if name in files:
            found.append(os.path.join(folder, name))
    return found


class Steps:
    def __init__(self, t):
        self.t = t
        self.d = t.d
        self.x = t.x
        self.main = None

    # --- helpers
    def start(self, args=()):
        self.t.program = Program(self.d, args)
        return self.t.program

    def main_window(self):
        self.main = self.t.wait("the main window", self.t.main_window)
        return self.main

    def activate_main(self):
        # A click on the side bar's top strip, right of the window buttons.
        self.t.activate(self.main_window(), (SIDE_BAR - 6, 12))

    def start_again(self):
        """A start after an earlier one ended, answering the crash report's question if it asks."""
        p = self.start()
        answered = set()

        def ready():
            main = self.t.main_window()
            if main:
                return main
            for w in self.x.windows(p.pid):
                if w["id"] not in answered and w["h"] < 250 and w["w"] < 450:
                    # "Don't Send", the right-most button of the report's question.
                    answered.add(w["id"])
                    self.d.screenshot("%02d-crash-report-question" % (self.t.step + 1))
                    self.x.click(w, -57, -23)
            return None
        self.main = self.t.wait("the main window (after the crash report's question, if any)", ready)
        return self.main

    def choose(self, row):
        main = self.main_window()
        self.activate_main()
        self.x.click(main, *side_bar_row(row))
        self.settle()

    def compose_window(self, before):
        return self.t.new_window(before, "a compose window", is_compose)

    def press(self, *keys):
        """Keys pressed on the X server: the active window takes them."""
        self.x.key(*keys)

    def answers_key(self, key, what, condition, within=1.0):
        """Presses `key` and fails unless `condition` holds within `within` seconds (scaled)."""
        limit = within * SCALE
        pressed = time.monotonic()
        self.press(key)
        try:
            wait_for(what, condition, timeout=limit, interval=0.02)
        except StepFailed:
            raise StepFailed("the program did not answer %s within %.1f s: waited for %s" % (key, limit, what))
        return time.monotonic() - pressed

    def sent(self, suffix, before):
        requests = self.t.requests_with(suffix, before + 1)
        return requests[-1]

    def field(self, request, name):
        return self.d.form(request, name)

    # --- 1
    def sign_in(self):
        p = self.start()
        login = self.t.wait("the sign-in window", lambda: self.x.window(p.pid, "Pliro"))
        self.d.screenshot("01a-sign-in-window")
        # "Sign in": the wide button above the sign-up link, 76 pixels above the bottom edge.
        self.x.click(login, login["w"] // 2, -76)
        entry = self.t.wait("the browser to be asked for the sign-in page",
                            lambda: next((e for e in self.d.opened() if e.get("signIn") and
                                          ("secondStartExit" in e or "error" in e)), None))
        if "error" in entry:
            raise StepFailed("the browser could not sign in: %s" % entry["error"])
        if not entry.get("answer", "").startswith("pliromac://done?"):
            raise StepFailed("the sign-in page answered %r" % entry.get("answer"))
        if entry["secondStartExit"] != 0:
            raise StepFailed("the second start with the page's answer exited %d" % entry["secondStartExit"])
        main = self.main_window()
        self.t.requests_with("statuses/friends_timeline.json", 1)
        self.t.wait("the sign-in window to close", lambda: login["id"] not in self.t.ids())
        self.t.wait("rows in the home timeline", lambda: self.d.spread(self.lower_rows_area(main)) > 0.05)
        self.settle()
        global COLUMN_WIDTH
        COLUMN_WIDTH = self.main_window()["w"] - SIDE_BAR

    def settle(self):
        """Waits for the main window to stand still (a slide or a load has ended)."""
        main = self.main or self.main_window()
        self.d.wait_still((main["x"], main["y"], main["w"], main["h"]), "the main window")

    # --- 2
    def compose_special(self):
        main = self.main_window()
        self.activate_main()
        before = self.t.ids()
        sent = len(self.d.requests("statuses/update.json"))
        self.x.click(main, 19, -12)
        compose = self.compose_window(before)
        self.t.wait("the compose window to become active", lambda: self.x.active() == compose["id"])
        self.x.type(SPECIAL)
        self.d.screenshot("02a-typed")
        self.x.click(compose, -50, -23)  # Send, right in the compose window's bar
        request = self.sent("statuses/update.json", sent)
        got = self.field(request, "status")
        if got != SPECIAL:
            raise StepFailed("statuses/update carried %r, not %r" % (got, SPECIAL))
        self.t.wait("the compose window to close", lambda: compose["id"] not in self.t.ids())
        self.t.runs_on("after sending")

    # --- 3
    def find_in_comments(self):
        main = self.main_window()
        self.choose("comments")
        self.t.requests_with("comments/to_me.json", 1)
        self.t.wait("the comment rows to show", lambda: self.d.spread(self.lower_rows_area(main)) > 0.05)
        self.settle()
        column = self.first_column_area(main)
        before = self.d.grab(column, "03a-before-finding")
        had = self.content_bands(before)
        below = FIND_ROW_BOTTOM // BAND
        if sum(had[below:]) < (len(had) - below) // 2:
            raise StepFailed("too few rows below the first to see them go: bands with content %s" % had)
        self.press("ctrl+f")
        # Typed at once: the bar's field has the focus when it opens.
        self.x.type(FIND_WORD)
        filtered = [None]

        def only_one_row():
            filtered[0] = self.d.grab(column, "03b-filtered")
            bands = self.content_bands(filtered[0])
            return any(bands[:below]) and not any(bands[below:])
        try:
            self.t.wait("the rows to be filtered by %r to the one that holds it" % FIND_WORD, only_one_row)
        except StepFailed as e:
            bands = self.content_bands(filtered[0])
            raise StepFailed("%s: bands with content before %s, after %s (%s)" % (
                e, "".join("x" if b else "." for b in had), "".join("x" if b else "." for b in bands), filtered[0]))
        # The field's clear button closes the bar: every row is back at its place.
        self.x.click(main, SIDE_BAR + COLUMN_WIDTH - 28, 53)
        # Off the window: the row under the pointer shows its controls in place of its time,
        # and a side-bar row its tool tip.
        self.x.move(main["x"] + main["w"] + 40, main["y"] + 40)
        self.t.wait("every row back at its place once the bar closed (%s)" % before,
                    lambda: self.d.differs(before, self.d.grab(column, "03c-bar-closed")) < 0.03)
        self.press("ctrl+f")
        self.x.type(FIND_WORD)
        self.t.wait("the bar opened again to take the typing and filter the rows", only_one_row)
        self.t.runs_on("after finding")

    def content_bands(self, picture):
        """Which bands of a column's picture hold something (a row's text or picture)."""
        return [v > 0.02 for v in self.d.band_spreads(picture, BAND)]

    def first_column_area(self, main):
        return (main["x"] + SIDE_BAR + 12, main["y"], COLUMN_WIDTH - 24, main["h"] - 4)

    def lower_rows_area(self, main):
        # The column's lower quarter, which a few matching rows leave empty.
        return (main["x"] + SIDE_BAR + 12, main["y"] + main["h"] * 3 // 4, main["w"] - SIDE_BAR - 40,
                main["h"] // 4 - 30)

    # --- 4
    def delete_own_row(self):
        main = self.main_window()
        self.choose("home")
        self.t.requests_with("statuses/friends_timeline.json", 1)
        destroyed = len(self.d.requests("statuses/destroy.json"))
        alert = self.delete_sheet(main, "04a-menu", "04b-sheet")
        self.press("Escape")
        self.t.wait("the sheet to close after Escape", lambda: alert["id"] not in self.t.ids())
        self.t.runs_on("after Escape in the sheet")
        # Asked again: the time the menu and sheet take lets a request Escape sent arrive first.
        alert = self.delete_sheet(main)
        if len(self.d.requests("statuses/destroy.json")) != destroyed:
            raise StepFailed("Escape in the Delete sheet sent statuses/destroy")
        self.press("Return")
        self.t.wait("the program to send statuses/destroy after Return in the sheet (or to end)",
                    lambda: len(self.d.requests("statuses/destroy.json")) > destroyed or not self.t.program.running())
        self.t.runs_on("after Return in the sheet")
        self.t.wait("the sheet to close after Return", lambda: alert["id"] not in self.t.ids())
        self.t.runs_on("after the sheet closed")

    def delete_sheet(self, main, menu_shot=None, sheet_shot=None):
        """The Delete sheet of the top row (one of the account's own: the stand-in's newest home
        statuses are), opened from the row's menu; its window, once it is active."""
        before = self.t.ids()
        self.x.click(main, 220, 40, button=3)
        menu = self.t.new_window(before, "the row's menu", lambda w: w["h"] > 100)
        if menu_shot:
            self.d.screenshot(menu_shot)
        # "Delete": the last item above the source's item and the row's video link, each after a separator.
        self.x.click(menu, 60, -67)
        alert = self.t.new_window(before, "the sheet asking to delete", is_alert)
        self.t.wait("the sheet asking to delete to become active", lambda: self.x.active() == alert["id"])
        if sheet_shot:
            self.d.screenshot(sheet_shot)
        return alert

    # --- 5
    def unfollow(self):
        main = self.main_window()
        self.choose("comments")
        self.t.requests_with("comments/to_me.json", 1)
        shown = len(self.d.requests("statuses/user_timeline.json"))
        # The first received comment's avatar: a user the account follows.
        self.x.click(main, SIDE_BAR + 35, 80)
        self.t.wait("the user screen to ask for the user's statuses",
                    lambda: len(self.d.requests("statuses/user_timeline.json")) > shown)
        self.settle()
        self.d.screenshot("05a-user")
        destroyed = len(self.d.requests("friendships/destroy.json"))
        before = self.t.ids()
        following = (126, -16)  # the "Following" button, bottom left of the user screen
        self.x.click(main, *following)
        alert = self.t.new_window(before, "the sheet asking to unfollow", is_alert)
        self.d.screenshot("05b-sheet")
        self.x.click(alert, *alert_button(alert, "Unfollow", "No"))
        self.t.wait("the sheet to close after \"No\"",
                    lambda: alert["id"] not in self.t.ids() or not self.t.program.running())
        self.t.runs_on("after \"No\" in the sheet")
        if len(self.d.requests("friendships/destroy.json")) != destroyed:
            raise StepFailed("\"No\" sent friendships/destroy")
        before = self.t.ids()
        self.x.click(main, *following)
        alert = self.t.new_window(before, "the sheet asking to unfollow again", is_alert)
        self.x.click(alert, *alert_button(alert, "Unfollow"))
        self.t.wait("friendships/destroy after \"Unfollow\" (or the program's end)",
                    lambda: len(self.d.requests("friendships/destroy.json")) > destroyed
                    or not self.t.program.running())
        self.t.runs_on("after \"Unfollow\" in the sheet")

    # --- 6
    def answer_in_conversation(self):
        main = self.main_window()
        self.choose("messages")
        self.settle()
        self.d.screenshot("06a-guide")
        before = self.t.ids()
        self.x.click(main, 224, 134)  # the guide's "Authorize Superpower"
        prefs = self.t.wait("the Preferences window",
                            lambda: self.x.window(self.t.program.pid, "Preferences"))
        sheet = self.t.new_window(before | {prefs["id"]}, "the password sheet",
                                  lambda w: w["h"] < 200 and w["w"] < prefs["w"])
        self.d.screenshot("06b-password-sheet")
        # A sheet stands on its window, at the top of its content.
        on = (prefs["x"] <= sheet["x"] and sheet["x"] + sheet["w"] <= prefs["x"] + prefs["w"]
              and prefs["y"] <= sheet["y"] <= prefs["y"] + 80)
        problems = [] if on else ["the password sheet stood at %d,%d, not on the Preferences window at %d,%d" % (
            sheet["x"], sheet["y"], prefs["x"], prefs["y"])]

        def fail(problem):
            raise StepFailed("; ".join(problems + [problem]))
        granted = len(self.d.requests("oauth2/access_token"))
        listed = len(self.d.requests_containing("direct_messages"))
        self.t.wait("the password sheet to become active", lambda: self.x.active() == sheet["id"])
        self.x.type("pliro_demo")
        self.x.key("Tab")
        self.x.type("sandbox")
        self.x.key("Return")
        self.t.requests_with("oauth2/access_token", granted + 1)
        self.t.wait("the password sheet to close", lambda: sheet["id"] not in self.t.ids())
        # The window manager's close button, right on the Preferences window's title bar.
        self.x.move(prefs["x"] + prefs["w"] - 11, prefs["y"] - 12)
        self.x.xdotool("click", "1")
        self.t.wait("the Preferences window to close", lambda: prefs["id"] not in self.t.ids())
        self.t.wait("the conversations to be asked for",
                    lambda: len(self.d.requests_containing("direct_messages")) > listed)
        self.settle()
        self.d.screenshot("06c-conversations")
        self.x.click(main, 220, 35)  # the top conversation
        self.settle()
        self.d.screenshot("06d-conversation")
        sent = len(self.d.requests("direct_messages/new.json"))
        before = self.t.ids()
        self.x.click(main, -21, 17)  # the conversation's reply button, right in its toolbar
        compose = self.compose_window(before)
        extra = []

        def others():
            found = [w for w in self.x.windows(self.t.program.pid)
                     if w["id"] not in before and w["id"] != compose["id"] and w["w"] > 60 and w["h"] > 60]
            extra.extend(w for w in found if w not in extra)
            return found
        self.t.wait("the compose window to become active (or another window over it)",
                    lambda: self.x.active() == compose["id"] or others())
        if others():
            fail("a recipient picker showed over the reply: %s" % others())
        self.x.type(ANSWER)
        self.d.screenshot("06e-answer")
        if others():
            fail("a recipient picker showed over the reply: %s" % others())
        self.x.click(compose, -50, -23)  # Send
        message = self.sent("direct_messages/new.json", sent)
        if extra:
            problems.append("a recipient picker showed over the reply: %s" % extra)
        partner = correspondent()
        if self.field(message, "uid") != str(partner):
            problems.append("direct_messages/new went to uid %r (screen_name %r), not %d" % (
                self.field(message, "uid"), self.field(message, "screen_name"), partner))
        if self.field(message, "text") != ANSWER:
            problems.append("direct_messages/new carried %r" % self.field(message, "text"))
        if problems:
            raise StepFailed("; ".join(problems))

    # --- 7
    def tool_tip(self):
        main = self.main_window()
        self.choose("home")
        self.t.activate(main)
        # Into the top row (its buttons show), then onto its reply button, the second from the right.
        # A tip that goes before its picture is taken (Qt hides tips after a while) is shown again.

        def tip_picture():
            before = self.t.ids()
            self.x.move(main["x"] + SIDE_BAR // 2, main["y"] + main["h"] // 2)
            self.x.move(main["x"] + 200, main["y"] + 40)
            self.x.move(main["x"] + SIDE_BAR + COLUMN_WIDTH - 60, main["y"] + 19)
            tip = self.t.new_window(before, "the reply button's tool tip", lambda w: w["h"] < 40)
            picture = self.d.grab_window(tip, "07a-tool-tip")
            return picture if tip["id"] in self.t.ids() else None
        shown = self.t.wait("a picture of the reply button's tool tip while it shows", tip_picture)
        self.d.screenshot("07a-screen-with-tool-tip")
        expected = self.reference_tip(REPLY_TIP, "07b-reference-tip")
        size, want = self.picture_size(shown), self.picture_size(expected)
        if size != want:
            raise StepFailed("the tip (%s, %dx%d) is not the size of a tip of %r (%s, %dx%d)" % (
                shown, size[0], size[1], REPLY_TIP, expected, want[0], want[1]))
        share = self.d.differs(shown, expected)
        if share > 0.02:
            raise StepFailed("the tip (%s) does not show %r (%s): %.0f%% of its pixels differ" % (
                shown, REPLY_TIP, expected, share * 100))

    def picture_size(self, picture):
        return tuple(int(v) for v in run(["identify", "-format", "%w %h", picture], self.d.env).split())

    def reference_tip(self, text, name):
        """A picture of Qt's tool tip of `text`, shown on this desktop by the reference program."""
        program = self.d.args.tip_reference or os.path.join(self.d.args.build, "tests", "desktop_tip_reference")
        if not os.path.exists(program):
            raise StepFailed("no reference tool-tip program at %s" % program)
        p = subprocess.Popen([program, text, "40", "40"], env=self.d.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        try:
            tip = wait_for("the reference tool tip", lambda: next(
                (w for w in self.x.windows(p.pid) if w["h"] < 40), None))
            return self.d.grab_window(tip, name)
        finally:
            p.terminate()
            p.wait(10)

    # --- 8
    def quit_with_compose_open(self):
        # Quit with an edited composition asks first; Return discards it and the program ends.
        # The start after it loads the home timeline afresh. Before, rows of a user unfollowed
        # earlier in the run were still listed; the service no longer sends them, and a start that
        # misses the row read before rightly opens at the top.
        self.quit_discarding_draft()
        one = self.main_window()
        # A second column: the Comments screen copied into a new column.
        self.choose("comments")
        self.t.requests_with("comments/to_me.json", 1)
        self.press("ctrl+alt+t")
        main = self.t.wait("the main window to grow by a column after Ctrl+Alt+T", lambda: (
            lambda w: w if w and w["w"] >= one["w"] + 200 else None)(self.t.main_window()))
        self.main = main
        column_width = main["w"] - one["w"]
        self.choose("home")
        self.t.requests_with("statuses/friends_timeline.json", 1)
        self.x.move(main["x"] + SIDE_BAR + 150, main["y"] + 300)
        for _ in range(3):
            self.x.xdotool("click", "5")
        self.settle()
        columns = self.column_areas(main, column_width)
        shown = [self.d.grab(area, "08b-column-%d-before-quit" % (i + 1)) for i, area in enumerate(columns)]
        before = self.t.ids()
        self.x.click(main, 19, -12)
        compose = self.compose_window(before)
        self.t.wait("the compose window to become active", lambda: self.x.active() == compose["id"])
        self.press("ctrl+q")
        self.t.wait("the program to exit after Ctrl+Q", lambda: self.t.program.exited(0.2))
        if self.t.program.p.returncode != 0:
            raise StepFailed("the program exited %d after Ctrl+Q" % self.t.program.p.returncode)
        loaded = len(self.d.requests("statuses/friends_timeline.json"))
        self.start()
        again = self.main_window()
        count = 1 + round((again["w"] - one["w"]) / float(column_width))
        if count != len(columns):
            raise StepFailed("the program came back with %d column(s) (a window %d wide), not %d (%d wide)" % (
                count, again["w"], len(columns), main["w"]))
        if (again["x"], again["y"], again["w"], again["h"]) != (main["x"], main["y"], main["w"], main["h"]):
            raise StepFailed("the main window came back at %s, not %s" % (again, main))
        self.t.requests_with("statuses/friends_timeline.json", loaded + 1)
        # Each column shows its screen with the same rows at the same place as before the quit.
        for i, area in enumerate(columns):
            self.t.wait("column %d to show its screen and first visible row as before the quit (%s)" % (
                i + 1, shown[i]), lambda: self.d.differs(shown[i], self.d.grab(
                    area, "08c-column-%d-after-start" % (i + 1))) < 0.03)

    def quit_discarding_draft(self):
        self.main_window()
        self.activate_main()
        sent = len(self.d.requests("statuses/update.json"))
        loaded = len(self.d.requests("statuses/friends_timeline.json"))
        compose = self.new_composition("a draft quit with")
        self.discard_question(compose, "ctrl+q")
        self.d.screenshot("08a-quit-question")
        self.press("Return")
        self.t.wait("the program to exit after Return in the question of Ctrl+Q", lambda: self.t.program.exited(0.2))
        problems = []
        if self.t.program.p.returncode != 0:
            problems.append("the program exited %d after Ctrl+Q and Discard" % self.t.program.p.returncode)
        if len(self.d.requests("statuses/update.json")) != sent:
            problems.append("the discarded draft was sent (statuses/update)")
        if problems:
            raise StepFailed("; ".join(problems))
        self.start_again()
        self.t.requests_with("statuses/friends_timeline.json", loaded + 1)
        self.settle()
        drafts = [w for w in self.x.windows(self.t.program.pid) if w["id"] != self.main["id"] and is_compose(w)]
        if drafts:
            raise StepFailed("the start after discarding a draft at Ctrl+Q shows compose windows: %s" % drafts)

    def column_areas(self, main, column_width):
        """The columns' areas below their top strip: the first beside the side bar, then the others."""
        areas = [(main["x"] + SIDE_BAR + 4, main["y"] + 40, COLUMN_WIDTH - 12, main["h"] - 80)]
        left = main["x"] + SIDE_BAR + COLUMN_WIDTH
        while left + column_width <= main["x"] + main["w"] + 2:
            areas.append((left + 4, main["y"] + 40, column_width - 12, main["h"] - 80))
            left += column_width
        return areas

    # --- 9
    def sigterm_with_edited_composition(self):
        main = self.main_window()
        self.activate_main()
        # Moved by its side bar's background: a frame other than the default one is saved.
        self.x.drag(main["x"] + SIDE_BAR // 2, main["y"] + main["h"] - 100, 120, 50)
        moved = self.t.wait("the main window to move", lambda: next(
            (w for w in self.x.windows(self.t.program.pid)
             if w["id"] == main["id"] and (w["x"], w["y"]) != (main["x"], main["y"])), None))
        before = self.t.ids()
        self.x.click(moved, 19, -12)
        compose = self.compose_window(before)
        self.t.wait("the compose window to become active", lambda: self.x.active() == compose["id"])
        self.x.type("a draft")
        self.d.screenshot("09a-draft")
        signalled = time.time()
        os.kill(self.t.program.pid, signal.SIGTERM)
        if not self.t.program.exited(2.0 * SCALE):
            raise StepFailed("the program still ran %.0f s after SIGTERM" % (2.0 * SCALE))
        problems = []
        if self.t.program.p.returncode != 0:
            problems.append("the program exited %d after SIGTERM, not 0" % self.t.program.p.returncode)
        columns = files_named(self.d.home, "columns.dat")
        if not columns or os.path.getmtime(columns[0]) < signalled:
            problems.append("the column file was not written at SIGTERM: %s" % columns)
        # Saved as {{x, y}, {width, height}} with y counted up from the screen's bottom, for the
        # window holding its first column only (the others come back from the column file).
        expected = "{{%d, %d}, {%d, %d}}" % (moved["x"], self.x.screen_height() - moved["y"] - moved["h"],
                                            SIDE_BAR + COLUMN_WIDTH, moved["h"])
        frames = []
        for path in files_named(self.d.home, "defaults.json"):
            with open(path, encoding="utf-8") as f:
                frames.append(json.load(f).get("PliroMac2WindowFrameAutoSave"))
        if expected not in frames:
            problems.append("the saved frame is %s, not the window's %s" % (frames, expected))
        if problems:
            raise StepFailed("; ".join(problems))

    # --- 10
    def hand_over_user(self):
        main = self.main_window()
        shown = len(self.d.requests("users/show.json"))
        second = subprocess.run([os.path.join(self.d.env["PLIRO_DESKTOP_LAUNCHER"]),
                                 "pliromac://user?name=" + HANDED_USER], env=self.d.env, timeout=DEADLINE,
                                capture_output=True)
        if second.returncode != 0:
            raise StepFailed("the second start exited %d" % second.returncode)
        request = self.t.wait("the running instance to ask for %s" % HANDED_USER, lambda: next(
            (r for r in self.d.requests("users/show.json")[shown:]
             if self.field(r, "screen_name") == HANDED_USER), None))
        del request
        self.t.runs_on("after the hand-over")
        self.t.wait("the main window to stay", lambda: main["id"] in self.t.ids())
        self.settle()

    def add_long_name_user(self):
        """A user with a 64 KB screen name who follows the account and mentions it, added before
        the first start: the program may load Mentions at any start (unread counts)."""
        uid = self.d.control("users", {"screen_name": LONG_NAME, "follows": DEMO_ID})["id"]
        self.d.control("statuses", {"uid": uid, "text": "@pliro_demo a status of a user with a long name"})

    # --- 11
    def long_name_user(self):
        main = self.main_window()
        self.activate_main()
        width, height = self.x.screen_size()
        # The user's status mentioning the account is the newest of its Mentions (see add_long_name_user).
        self.choose("mentions")
        self.t.requests_with("statuses/mentions.json", 1)
        self.settle()
        problems = []

        def bounded(where):
            wide = self.x.too_wide(self.t.program.pid)
            if wide:
                problems.append("%s: windows beyond the %dx%d screen: %s" % (
                    where, width, height, ", ".join("%dx%d" % (w["w"], w["h"]) for w in wide)))
        # The top row's avatar: its user menu with a right click, then the user screen with a click.
        avatar = (SIDE_BAR + 35, 80)
        before = self.t.ids()
        self.x.click(main, *avatar, button=3)
        menu = self.t.new_window(before, "the user menu of the top row's avatar", lambda w: w["h"] > 60)
        self.d.screenshot("11a-user-menu")
        bounded("with the user menu open")
        self.answers_key("Escape", "the user menu to close", lambda: menu["id"] not in self.t.ids())
        asked = len(self.d.requests("friendships/show.json"))
        self.x.click(main, *avatar)
        self.t.wait("the user screen to ask whether the user follows the account",
                    lambda: len(self.d.requests("friendships/show.json")) > asked)
        self.settle()
        bounded("on the user screen")
        # The follow button's tool tip names the user.
        before = self.t.ids()
        self.x.move(main["x"] + SIDE_BAR + 200, main["y"] + main["h"] - 60)
        self.x.move(main["x"] + SIDE_BAR + 59, main["y"] + main["h"] - 16)
        self.t.new_window(before, "the follow button's tool tip", lambda w: w["h"] < 80)
        self.d.screenshot("11b-follow-tool-tip")
        bounded("with the follow button's tool tip")
        # The program is free to answer a key: Preferences opens at once.
        self.answers_key("ctrl+comma", "the Preferences window to open",
                         lambda: self.x.window(self.t.program.pid, "Preferences"))
        prefs = self.t.window_named("Preferences")
        bounded("with Preferences open")
        self.x.move(prefs["x"] + prefs["w"] - 11, prefs["y"] - 12)
        self.x.xdotool("click", "1")
        self.t.wait("the Preferences window to close", lambda: prefs["id"] not in self.t.ids())
        if problems:
            raise StepFailed("; ".join(problems))

    # --- 12
    def close_edited_compose(self):
        self.main_window()
        self.activate_main()
        sent = len(self.d.requests("statuses/update.json"))
        # By keys only: the question's default button, Discard, answers Return.
        compose = self.new_composition("a note never sent")
        question = self.discard_question(compose, "ctrl+w")
        self.d.screenshot("12a-question")
        self.press("Return")
        self.t.wait("the compose window to close after Return in the question",
                    lambda: compose["id"] not in self.t.ids() and question["id"] not in self.t.ids())
        self.t.runs_on("after Return in the question")
        # Escape keeps the composition; a click on Discard closes it.
        self.t.wait("the main window to become active again", lambda: self.x.active() == self.main["id"])
        compose = self.new_composition("another note never sent")
        question = self.discard_question(compose, "ctrl+w")
        self.press("Escape")
        self.t.wait("the question to close after Escape", lambda: question["id"] not in self.t.ids())
        self.t.wait("the compose window to stay and become active after Escape",
                    lambda: self.x.active() == compose["id"])
        question = self.discard_question(compose, "ctrl+w")
        self.x.click(question, *alert_button(question, "Discard"))
        self.t.wait("the compose window to close after a click on Discard",
                    lambda: compose["id"] not in self.t.ids() and question["id"] not in self.t.ids())
        self.t.runs_on("after a click on Discard")
        if len(self.d.requests("statuses/update.json")) != sent:
            raise StepFailed("a discarded composition sent statuses/update")

    def new_composition(self, text):
        """Ctrl+N from the active main window and `text` typed into the new compose window."""
        before = self.t.ids()
        self.press("ctrl+n")
        compose = self.compose_window(before)
        self.t.wait("the compose window to become active", lambda: self.x.active() == compose["id"])
        self.x.type(text)
        return compose

    def discard_question(self, compose, key):
        """Presses `key` in the compose window and waits for the question whether to discard it."""
        before = self.t.ids()
        self.press(key)
        question = self.t.new_window(before, "the question whether to discard the edited composition (after %s)"
                                     % key, is_alert)
        self.t.wait("the question to become active", lambda: self.x.active() == question["id"])
        if compose["id"] not in self.t.ids():
            raise StepFailed("the compose window closed while %s asked whether to discard it" % key)
        return question

    # --- 13
    def preferences_by_keys(self):
        self.main_window()
        self.activate_main()
        self.press("ctrl+comma")
        prefs = self.t.window_named("Preferences", "the Preferences window after Ctrl+comma")
        self.t.wait("the Preferences window to become active", lambda: self.x.active() == prefs["id"])
        # Off the window: a toolbar button under the pointer is lit as the chosen one is.
        self.x.move(prefs["x"] + prefs["w"] + 40, prefs["y"] + prefs["h"] + 40)
        area = (prefs["x"], prefs["y"], prefs["w"], prefs["h"])
        self.d.wait_still(area, "the Preferences window")
        general = self.d.grab(area, "13a-general")
        first = self.lit_toolbar_items(general)
        if len(first) != 1 or first[0][0] > 12:
            raise StepFailed("Preferences opened with its toolbar items lit at x %s, not its first one, General (%s)"
                             % (first, general))
        self.press("ctrl+Next")
        chosen = [None]

        def changed():
            chosen[0] = self.d.grab(area, "13b-after-ctrl-page-down")
            return self.d.differs(general, chosen[0]) > 0.01
        self.t.wait("the Preferences window to show another pane after Ctrl+PageDown", changed)
        self.d.wait_still(area, "the Preferences window")
        chosen[0] = self.d.grab(area, "13b-after-ctrl-page-down")
        # The toolbar's second item, Account, lit right of General's.
        lit = self.lit_toolbar_items(chosen[0])
        if len(lit) != 1 or not first[0][1] < lit[0][0] <= first[0][1] + 12:
            raise StepFailed("after Ctrl+PageDown the lit toolbar items are at x %s, not the one right of "
                             "General's %s, Account (%s)" % (lit, first[0], chosen[0]))
        self.press("ctrl+w")
        self.t.wait("the Preferences window to close after Ctrl+W", lambda: prefs["id"] not in self.t.ids())
        self.t.runs_on("after Ctrl+W in Preferences")

    # --- 14
    def minimized_comes_back(self):
        """The yellow light minimizes the main window; a second start, and one with a user URL,
        each bring it back unminimized and active."""
        launcher = self.d.env["PLIRO_DESKTOP_LAUNCHER"]
        for what, args in (("a second start", []), ("a user URL", ["pliromac://user?name=" + HANDED_USER])):
            main = self.main_window()
            self.activate_main()
            self.x.click(main, *YELLOW_LIGHT)
            self.t.wait("the main window to be minimized by the yellow light", lambda: self.hidden(main["id"]))
            self.d.screenshot("14a-minimized-before-%s" % what.replace(" ", "-"))
            second = subprocess.run([launcher, *args], env=self.d.env, timeout=DEADLINE, capture_output=True)
            if second.returncode != 0:
                raise StepFailed("%s exited %d" % (what, second.returncode))
            self.t.wait("the main window to come back after %s" % what,
                        lambda: not self.hidden(main["id"]) and main["id"] in self.t.ids())
            self.t.wait("the main window to be active after %s" % what, lambda: self.x.active() == main["id"])
            self.settle()

    def hidden(self, wid):
        return "_NET_WM_STATE_HIDDEN" in run(["xprop", "-id", str(wid), "_NET_WM_STATE"], self.d.env, check=False)

    def lit_toolbar_items(self, picture):
        """The x ranges of the lit (chosen or hovered) items of a Preferences window's toolbar: runs
        of a pixel row just below the items' top edge that stand out from the toolbar's grey."""
        width = self.picture_size(picture)[0]
        row = subprocess.run(["convert", picture, "-crop", "%dx1+0+%d" % (width, TOOLBAR_ITEM_ROW), "+repage",
                              "-colorspace", "Gray", "-depth", "8", "gray:-"], env=self.d.env,
                             capture_output=True, timeout=20, check=True).stdout
        ground = max(set(row), key=row.count)
        runs, start = [], None
        for x, v in enumerate(list(row) + [ground]):
            if abs(v - ground) > 8 and start is None:
                start = x
            elif abs(v - ground) <= 8 and start is not None:
                runs.append((start, x - 1))
                start = None
        return runs


    # --- 14
    def lists_by_keys(self):
        """Followers, a user screen and its follow button, and a conversation, by X keys alone."""
        main = self.main_window()
        self.activate_main()
        asked = len(self.d.requests("statuses/user_timeline.json"))
        before = self.t.ids()
        self.press("ctrl+8")  # the account's followers, in a window of their own
        followers = self.t.new_window(before, "the followers' window", lambda w: w["h"] >= 400)
        self.t.requests_with("friendships/followers.json", 1)
        area = (followers["x"], followers["y"], followers["w"], followers["h"])
        # A person chooses from the rows once they show (a slow program draws them a while
        # after the answer came).
        self.t.wait("the followers' rows", lambda: self.d.spread(
            (followers["x"], followers["y"] + 150, followers["w"], 200)) > 0.05)
        self.d.wait_still(area, "the followers")
        # Keys go to the active window: a person types once the new window has come up.
        self.t.wait("the followers' window to be active", lambda: self.x.active() == followers["id"])
        listed = self.d.grab(area, "15-followers")
        self.press("j", "j", "Return")  # the second follower's screen, in the same window
        self.t.wait("the second follower's screen to ask for the user's statuses",
                    lambda: len(self.d.requests("statuses/user_timeline.json")) > asked)
        # Another screen may ask for statuses too (the main window's): this one is seen.
        self.t.wait("the second follower's screen in the followers' window",
                    lambda: self.d.differs(listed, self.d.grab(area, "15-user-screen")) > 0.2)
        self.d.wait_still(area, "the user screen")
        # The list has the keys; the follow button, bottom left, is the window's next stop.
        button = (followers["x"], followers["y"] + followers["h"] - 30, 120, 30)
        unfocused = self.d.grab(button, "15-follow-button-unfocused")
        self.press("Tab")
        # A slow program draws the ring a while after the key: wait for it, not only for stillness.
        self.t.wait("the follow button to draw its focus ring",
                    lambda: self.d.differs(unfocused, self.d.grab(button, "15-follow-button-focus")) > 0.02)
        self.d.wait_still(button, "the follow button with the focus")
        shown = self.d.grab(button, "15a-follow-button")
        destroyed = len(self.d.requests("friendships/destroy.json"))
        before = self.t.ids()
        self.press("space")
        alert = self.t.new_window(before, "the unfollow sheet, by Space on the follow button", is_alert)
        self.press("Escape")
        self.t.wait("the sheet to close after Escape", lambda: alert["id"] not in self.t.ids())
        # The keys (and the focus ring's active look) are the window's again.
        self.t.wait("the followers' window to be active again", lambda: self.x.active() == followers["id"])
        self.d.wait_still(area, "the user screen after the sheet")
        if len(self.d.requests("friendships/destroy.json")) != destroyed:
            raise StepFailed("Escape in the unfollow sheet sent friendships/destroy")
        if self.d.differs(shown, self.d.grab(button, "15b-follow-button-after")) > 0.02:
            raise StepFailed("the follow button does not read as before the sheet")
        self.activate_main()
        column = (main["x"] + SIDE_BAR, main["y"], main["w"] - SIDE_BAR, main["h"])
        self.press("ctrl+4")
        self.d.wait_still(column, "the conversation list")
        listed = self.d.grab(column, "15c-conversations")
        self.press("j", "Return")
        self.d.wait_still(column, "the conversation")
        if self.d.differs(listed, self.d.grab(column, "15d-conversation")) < 0.05:
            raise StepFailed("j and Return in the conversation list opened nothing")

# In one row only of the demo's Comments: the commented status "Trying out a new keyboard".
FIND_WORD = "keyboard"
# The matching row ends above this line of the column (toolbar, find bar and one row).
FIND_ROW_BOTTOM = 200
BAND = 20
REPLY_TIP = "Reply"
# A screen name of 64 KB without a break.
LONG_NAME = "LongName" * 8192
COLUMN_WIDTH = 0
ANSWER = "see you at 8 & bring a+b=c 100% 好的 \U0001F600"
HANDED_USER = "NightOwl"
# The main window's minimize button, the second of the side bar's top strip.
YELLOW_LIGHT = (24 + 9, STRIP // 2)
# A pixel row of the Preferences toolbar across its items, above their icons.
TOOLBAR_ITEM_ROW = 6



def correspondent():
    """The other side of the account's newest direct message: the top conversation."""
    messages = [m for m in seed()["direct_messages"] if DEMO_ID in (m["sender_id"], m["recipient_id"])]
    newest = max(messages, key=lambda m: m["created_at"])
    return newest["recipient_id"] if newest["sender_id"] == DEMO_ID else newest["sender_id"]


def run_all(t, only):
    s = Steps(t)
    s.add_long_name_user()
    plan = [
        ("sign-in", s.sign_in),
        ("compose-typed-at-once", s.compose_special),
        ("find-in-comments", s.find_in_comments),
        ("delete-own-row", s.delete_own_row),
        ("unfollow-sheet", s.unfollow),
        ("direct-message-reply", s.answer_in_conversation),
        ("row-button-tool-tip", s.tool_tip),
        ("quit-with-compose-open", s.quit_with_compose_open),
        ("sigterm-saves", s.sigterm_with_edited_composition),
        ("second-start-shows-user", s.hand_over_user),
        ("long-name-user", s.long_name_user),
        ("close-edited-compose", s.close_edited_compose),
        ("preferences-by-keys", s.preferences_by_keys),
        ("minimized-window-comes-back", s.minimized_comes_back),
        ("lists-by-keys", s.lists_by_keys),
    ]
    for number, (name, body) in enumerate(plan, 1):
        if only and number not in only and number != 1:
            continue
        if number > 1 and (t.program is None or not t.program.running()):
            # The step needs a running program; the account is kept from the first step.
            if t.program:
                t.program.kill()
            try:
                s.start_again()
            except StepFailed as e:
                t.results.append(("%02d-%s" % (number, name), False, "no main window to start from: %s" % e))
                continue
        t.step = number - 1
        ok = t.run_step(name, body)
        if number == 1 and not ok:
            break
        if not ok and t.program:
            # What the failed step left open (a sheet, a menu) must not steer the next one.
            t.program.kill()

"""The steps of the desktop test: a person's use of the program, one check each.

Places are the program's known layout: the side bar is 68 points wide with a
23-point strip at its top and bottom (the compose button sits in the bottom one),
a 68-point account heading and 42-point rows (Home, Mentions, Comments, Messages,
Lists, Profile, Search); alerts are 420 x 132 with their buttons 14 points above
the bottom edge, the default one right-most.
"""

import json
import os
import signal
import subprocess
import time

from desktop_test import DEADLINE, Program, StepFailed, wait_for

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


def alert_button(alert, title, default):
    """The centre of an alert's button, found as its layout places it."""
    def width(t):
        return max(82, 24 + 8 * len(t))
    right = 420 - 20
    if not default:
        right -= width(alert[1]) + 10
        return right - width(title) // 2, 132 - 14 - 13
    return right - width(title) // 2, 132 - 14 - 13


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
        self.main = wait_for("the main window", self.t.main_window)
        return self.main

    def choose(self, row):
        main = self.main_window()
        self.t.activate(main)
        self.x.click(main, *side_bar_row(row))

    def compose_window(self, before):
        return self.t.new_window(before, "a compose window", lambda w: w["w"] < 800 and w["h"] >= 100)

    def sent(self, suffix, before):
        requests = self.t.requests_with(suffix, before + 1)
        return requests[-1]

    def field(self, request, name):
        return self.d.form(request, name)

    # --- 1
    def sign_in(self):
        p = self.start()
        login = wait_for("the sign-in window", lambda: self.x.window(p.pid, "Pliro", lambda w: w["w"] < 600))
        self.d.screenshot("01a-sign-in-window")
        # "Sign in": the wide button under the prompt.
        self.x.click(login, login["w"] // 2, SIGN_IN_BUTTON_Y)
        entry = wait_for("the browser to be asked for the sign-in page",
                         lambda: next((e for e in self.d.opened() if e.get("signIn") and
                                       ("secondStartExit" in e or "error" in e)), None))
        if "error" in entry:
            raise StepFailed("the browser could not sign in: %s" % entry["error"])
        if not entry.get("answer", "").startswith("pliromac://done?"):
            raise StepFailed("the sign-in page answered %r" % entry.get("answer"))
        if entry["secondStartExit"] != 0:
            raise StepFailed("the second start with the page's answer exited %d" % entry["secondStartExit"])
        self.main_window()
        self.t.requests_with("statuses/friends_timeline.json", 1)
        wait_for("the sign-in window to close", lambda: self.x.window(p.pid, "Pliro", lambda w: w["w"] < 600)
                 is None)
        self.settle()

    def settle(self, seconds=0.8):
        # Only for the picture: animations end before the screenshot.
        time.sleep(seconds)

    # --- 2
    def compose_special(self):
        main = self.main_window()
        self.t.activate(main)
        before = self.t.ids()
        sent = len(self.d.requests("statuses/update.json"))
        self.x.click(main, 19, -12)
        compose = self.compose_window(before)
        wait_for("the compose window to become active", lambda: self.x.active() == compose["id"])
        self.x.type(SPECIAL)
        self.d.screenshot("02a-typed")
        self.x.key("ctrl+Return")
        request = self.sent("statuses/update.json", sent)
        got = self.field(request, "status")
        if got != SPECIAL:
            raise StepFailed("statuses/update carried %r, not %r" % (got, SPECIAL))
        wait_for("the compose window to close", lambda: compose["id"] not in self.t.ids())
        self.t.runs_on("after sending")


def run_all(t, only):
    s = Steps(t)
    plan = [
        ("sign-in", s.sign_in),
        ("compose-typed-at-once", s.compose_special),
    ]
    for number, (name, body) in enumerate(plan, 1):
        if only and number not in only:
            continue
        ok = t.run_step(name, body)
        if number == 1 and not ok:
            break
        if t.program and not t.program.running() and number < len(plan):
            # The next step needs a running program, signed in by now.
            s.start()
            s.main_window()


SIGN_IN_BUTTON_Y = 200

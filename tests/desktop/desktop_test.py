#!/usr/bin/env python3
"""The real program on a real X desktop, used with the mouse and keyboard.

Starts Xvfb, a window manager (openbox), a private D-Bus session and the stand-in
of the service, with HOME and the XDG folders in a temporary folder, puts a
stand-in browser first on PATH as xdg-open, and drives the built program only
with X input (xdotool) at the places its windows and known layout give. Outcomes
are checked as a person or the service would notice them: the stand-in's request
log, the X windows and their titles, files in the program's folders, the exit.
Every step saves a screenshot of the screen in the output folder.

Each step waits for conditions with deadlines; a failing step says what it
waited for, saves its screenshot, and the test goes on where the next step can
still start (it fails at the end).
"""

import argparse
import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.error
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
# A slower build (the sanitizer tree) scales every deadline and time limit.
SCALE = float(os.environ.get("PLIRO_DESKTOP_SCALE", "1") or "1")
DEADLINE = float(os.environ.get("PLIRO_DESKTOP_DEADLINE", "20")) * SCALE
# What a sanitizer prints when it finds a fault.
SANITIZER_REPORT = re.compile(r"ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer")


class StepFailed(Exception):
    pass


def wait_for(what, condition, timeout=DEADLINE, interval=0.05):
    """Polls `condition` until it answers something true; fails naming `what`."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise StepFailed("waited %.0f s for %s" % (timeout, what))
        time.sleep(interval)


def run(args, env, timeout=10, check=True):
    r = subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)
    if check and r.returncode != 0:
        raise StepFailed("%s failed (%d): %s" % (" ".join(args), r.returncode, r.stderr.strip()))
    return r.stdout


class Desktop:
    """The X server, window manager, bus, stand-in and the person's folders."""

    def __init__(self, args):
        self.args = args
        self.processes = []
        self.sanitizer_reports_found = []
        self.home = tempfile.mkdtemp(prefix="pliro-desktop-")
        self.out = os.path.abspath(args.out)
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        self.env = dict(os.environ)
        for key in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PLIRO_TEST_DRIVER", "DBUS_SESSION_BUS_ADDRESS",
                    "SESSION_MANAGER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"):
            self.env.pop(key, None)
        for sub in ("home", "config", "cache", "data", "state", "runtime", "bin", "browser"):
            os.makedirs(self.path(sub), mode=0o700)
        self.env.update({
            "HOME": self.path("home"),
            "XDG_CONFIG_HOME": self.path("config"),
            "XDG_CACHE_HOME": self.path("cache"),
            "XDG_DATA_HOME": self.path("data"),
            "XDG_STATE_HOME": self.path("state"),
            "XDG_RUNTIME_DIR": self.path("runtime"),
            "PATH": self.path("bin") + os.pathsep + os.environ.get("PATH", ""),
            "PLIRO_BUILD_DIR": os.path.abspath(args.build),
            "PLIRO_DESKTOP_BROWSER_RECORD": self.path("browser"),
            "PLIRO_DESKTOP_LAUNCHER": os.path.join(ROOT, "scripts", "start"),
            "QT_QPA_PLATFORM": "xcb",
            "LANG": os.environ.get("LANG", "C.UTF-8") or "C.UTF-8",
        })
        os.symlink(os.path.join(HERE, "browser.py"), self.path("bin/xdg-open"))

    def path(self, name):
        return os.path.join(self.home, name)

    def spawn(self, args, **kwargs):
        p = subprocess.Popen(args, env=self.env, **kwargs)
        self.processes.append(p)
        return p

    def start(self):
        for tool in ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "import", "dbus-daemon"):
            if not shutil.which(tool):
                raise StepFailed("%s is not installed (scripts/install-deps installs it)" % tool)
        self.start_x()
        self.spawn(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the window manager", lambda: "window id" in run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], self.env, check=False))
        bus = run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"], self.env)
        address, pid = bus.split()[:2]
        self.bus_pid = int(pid)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.start_stand_in()

    def start_x(self):
        log = open(self.path("xvfb.log"), "w")
        if self.args.displays:
            first, last = (int(n) for n in self.args.displays.split("-"))
            for n in range(first, last + 1):
                if os.path.exists("/tmp/.X%d-lock" % n) or os.path.exists("/tmp/.X11-unix/X%d" % n):
                    continue
                x = self.spawn(["Xvfb", ":%d" % n, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                               stdout=log, stderr=log)
                self.env["DISPLAY"] = ":%d" % n
                try:
                    wait_for("Xvfb on :%d" % n, lambda: x.poll() is not None or run(
                        ["xprop", "-root"], self.env, check=False), timeout=10)
                except StepFailed:
                    pass
                if x.poll() is None:
                    return
            raise StepFailed("no free display in %s" % self.args.displays)
        # Xvfb picks a free display itself and writes its number.
        read, write = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                   stdout=log, stderr=log, pass_fds=(write,))
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise StepFailed("Xvfb did not start (see %s)" % self.path("xvfb.log"))
            number += chunk
        os.close(read)
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def start_stand_in(self):
        settings = self.path("settings.json")
        self.stand_in = self.spawn([os.path.join(self.args.build, "sandbox", "pliro-sandbox"),
                                    "--port", str(self.args.port), "--write-settings", settings],
                                   stdout=subprocess.PIPE, stderr=open(self.path("stand-in.log"), "w"),
                                   text=True)
        self.base = self.stand_in.stdout.readline().strip()
        if not self.base.startswith("http://127.0.0.1:"):
            raise StepFailed("the stand-in did not start: %r" % self.base)
        wait_for("the stand-in's settings file", lambda: os.path.getsize(settings) > 0
                 if os.path.exists(settings) else False)
        self.env["PLIRO_SETTINGS"] = settings

    def stop(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        # Read once every start has ended: a report written at the exit counts too.
        self.sanitizer_reports_found = self.sanitizer_reports()
        if getattr(self, "bus_pid", None):
            try:
                os.kill(self.bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for name in ("area.png", "still-0.png", "still-1.png"):
            if os.path.exists(os.path.join(self.out, name)):
                os.remove(os.path.join(self.out, name))
        # The logs of the desktop, the stand-in and every start stay with the screenshots.
        for name in os.listdir(self.home):
            if name.endswith(".log"):
                shutil.copy(self.path(name), os.path.join(self.out, name))
        for name in ("opened.jsonl",):
            if os.path.exists(self.path("browser/" + name)):
                shutil.copy(self.path("browser/" + name), os.path.join(self.out, "browser-" + name))
        shutil.rmtree(self.home, ignore_errors=True)

    # --- what the service saw
    def requests(self, suffix):
        url = self.base + "/_sandbox/requests?path=" + urllib.parse.quote(suffix)
        with urllib.request.urlopen(url, timeout=10) as r:
            return json.loads(r.read().decode("utf-8"))["requests"]

    def requests_containing(self, fragment):
        return [r for r in self.requests("") if fragment in r["path"]]

    @staticmethod
    def form(request, name):
        """A field of a request's form, or of its query for a GET."""
        for key, value in request.get("form", []) + request.get("queryItems", []):
            if key == name:
                return value
        return None

    # --- what the browser was asked to open
    def opened(self):
        try:
            with open(self.path("browser/opened.jsonl"), encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    # --- what a person sees
    def grab(self, area, name):
        """A picture of a screen area (x, y, width, height), kept in the output folder."""
        x, y, w, h = area
        target = os.path.join(self.out, name + ".png")
        run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", target],
            self.env, timeout=20)
        return target

    def grab_window(self, w, name):
        """A picture of one window (a tool tip, a menu) as it shows, kept in the output folder."""
        target = os.path.join(self.out, name + ".png")
        run(["import", "-window", str(w["id"]), target], self.env, timeout=20)
        return target

    def spread(self, area):
        """How much the grey levels of a screen area vary: 0 for an empty area."""
        picture = self.grab(area, "area")
        return float(run(["convert", picture, "-colorspace", "Gray", "-format", "%[fx:standard_deviation]",
                          "info:"], self.env, timeout=20))

    def band_spreads(self, picture, band):
        """The grey-level spread of each horizontal band (`band` pixels high) of a picture, top first."""
        out = run(["convert", picture, "-crop", "0x%d" % band, "+repage", "-colorspace", "Gray",
                   "-format", "%[fx:standard_deviation]\n", "info:"], self.env, timeout=20)
        return [float(v) for v in out.split()]

    def control(self, what, body):
        """A request to the stand-in's control surface; answers its JSON."""
        request = urllib.request.Request(self.base + "/_sandbox/" + what, data=json.dumps(body).encode("utf-8"),
                                         headers={"Content-Type": "application/json"}, method="POST")
        try:
            with urllib.request.urlopen(request, timeout=10) as r:
                return json.loads(r.read().decode("utf-8"))
        except urllib.error.HTTPError as e:
            raise StepFailed("the stand-in refused %s: %s" % (what, e.read().decode("utf-8", "replace")))

    def sanitizer_reports(self):
        """The first sanitizer line of each start's log that has one."""
        found = []
        for name in sorted(os.listdir(self.home)):
            if not name.startswith("pliro-") or not name.endswith(".log"):
                continue
            with open(self.path(name), encoding="utf-8", errors="replace") as f:
                for line in f:
                    if SANITIZER_REPORT.search(line):
                        found.append("%s: %s" % (name, line.strip()))
                        break
        return found

    def differs(self, a, b):
        """The share of pixels of two pictures of one size that differ clearly."""
        r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "12%", a, b, "null:"], env=self.env,
                           capture_output=True, text=True, timeout=20)
        try:
            changed = float(r.stderr.split()[0])
        except (IndexError, ValueError):
            return 1.0
        w, h = (int(v) for v in run(["identify", "-format", "%w %h", a], self.env).split())
        return changed / float(w * h)

    def wait_still(self, area, what, timeout=DEADLINE):
        """Waits until two pictures of an area in a row are alike (animations have ended)."""
        previous = [self.grab(area, "still-0")]

        def still():
            name = "still-%d" % (len(previous) % 2)
            now = self.grab(area, name)
            alike = self.differs(previous[-1], now) < 0.002
            previous.append(now)
            return alike
        wait_for("%s to stand still" % what, still, timeout, interval=0.15)

    def screenshot(self, name):
        target = os.path.join(self.out, name + ".png")
        subprocess.run(["import", "-window", "root", target], env=self.env, capture_output=True, timeout=20)
        return target


class X:
    """Windows of the X server and the input a person gives."""

    def __init__(self, desktop):
        self.d = desktop
        self.bound = {}

    def xdotool(self, *args, check=True):
        return run(["xdotool", *args], self.d.env, check=check)

    def windows(self, pid=None):
        """The program's mapped windows: id, title, x, y, width, height."""
        args = ["search", "--onlyvisible"]
        args += ["--pid", str(pid)] if pid else ["--name", ""]
        found = []
        for line in self.xdotool(*args, check=False).split():
            wid = int(line)
            info = run(["xwininfo", "-id", str(wid)], self.d.env, check=False)
            if "IsViewable" not in info:
                continue
            g = {k: int(v) for k, v in re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", info)}
            title = self.xdotool("getwindowname", str(wid), check=False).rstrip("\n")
            found.append({"id": wid, "title": title, "x": g.get("Absolute upper-left X", 0),
                          "y": g.get("Absolute upper-left Y", 0), "w": g.get("Width", 0),
                          "h": g.get("Height", 0)})
        return found

    def window(self, pid, title=None, where=None):
        for w in self.windows(pid):
            if (title is None or re.fullmatch(title, w["title"])) and (where is None or where(w)):
                return w
        return None

    def too_wide(self, pid):
        """The program's windows wider or taller than the screen."""
        width, height = self.screen_size()
        return [w for w in self.windows(pid) if w["w"] > width or w["h"] > height]

    def screen_size(self):
        info = run(["xwininfo", "-root"], self.d.env)
        return (int(re.search(r"Width:\s+(\d+)", info).group(1)), int(re.search(r"Height:\s+(\d+)", info).group(1)))

    def active(self):
        out = self.xdotool("getactivewindow", check=False).strip()
        return int(out) if out.isdigit() else 0

    def move(self, x, y):
        self.xdotool("mousemove", str(int(x)), str(int(y)))

    def click(self, w, x, y, button=1):
        """A click at (x, y) of window w (negative values count from its right or bottom edge)."""
        ax = w["x"] + (x if x >= 0 else w["w"] + x)
        ay = w["y"] + (y if y >= 0 else w["h"] + y)
        self.move(ax, ay)
        self.xdotool("click", str(button))

    def drag(self, x, y, dx, dy, steps=10):
        """Presses at (x, y) of the screen, moves by (dx, dy) in steps and releases."""
        self.move(x, y)
        self.xdotool("mousedown", "1")
        for i in range(1, steps + 1):
            self.move(x + dx * i // steps, y + dy * i // steps)
        self.xdotool("mouseup", "1")

    def screen_height(self):
        return self.screen_size()[1]

    def key(self, *keys):
        self.xdotool("key", "--delay", "40", *keys)

    def type(self, text):
        self.bind_characters(text)
        self.xdotool("type", "--delay", "60", "--", text)

    def bind_characters(self, text):
        """Gives each character of `text` that has no key one of the keyboard's free keys, for
        good. Else xdotool maps a key to it for the moment and maps it back at once, and a
        program that reads the keyboard's map after that gets nothing or another character."""
        wanted = [c for c in dict.fromkeys(text) if ord(c) > 0x7e and c not in self.bound]
        if not wanted:
            return
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
        x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_int)]
        x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                               ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
        x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(self.d.env["DISPLAY"].encode())
        if not display:
            raise StepFailed("cannot open the display %s" % self.d.env["DISPLAY"])
        try:
            low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
            x11.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
            count = high.value - low.value + 1
            syms = x11.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
            free = [low.value + i for i in range(count)
                    if all(syms[i * per.value + j] == 0 for j in range(per.value))]
            x11.XFree(syms)
            free = [k for k in free if k not in self.bound.values()]
            if len(free) < len(wanted):
                raise StepFailed("no free keys left for %r" % "".join(wanted))
            for c, keycode in zip(wanted, free):
                keysym = ord(c) if ord(c) <= 0xff else 0x1000000 | ord(c)
                both = (ctypes.c_ulong * 2)(keysym, keysym)
                x11.XChangeKeyboardMapping(display, keycode, 2, both, 1)
                self.bound[c] = keycode
            x11.XSync(display, 0)
        finally:
            x11.XCloseDisplay(display)


class Program:
    """One start of the real program, through scripts/start."""

    def __init__(self, desktop, args=()):
        self.d = desktop
        log = open(desktop.path("pliro-%d.log" % len(desktop.processes)), "w")
        self.p = desktop.spawn([os.path.join(ROOT, "scripts", "start"), *args], stdout=log, stderr=log)
        self.pid = self.p.pid

    def running(self):
        return self.p.poll() is None

    def exited(self, timeout):
        try:
            return self.p.wait(timeout) is not None
        except subprocess.TimeoutExpired:
            return False

    def kill(self):
        if self.running():
            self.p.kill()
            self.p.wait()


class DesktopTest:
    def __init__(self, desktop):
        self.d = desktop
        self.x = X(desktop)
        self.program = None
        self.results = []
        self.step = 0

    # --- the program's windows
    def main_window(self):
        # The main window is the program's largest window, taller than the sign-in one.
        ws = [w for w in self.x.windows(self.program.pid) if w["w"] >= 300 and w["h"] >= 480]
        return max(ws, key=lambda w: w["w"] * w["h"]) if ws else None

    def new_window(self, before, what, where=None):
        def found():
            for w in self.x.windows(self.program.pid):
                if w["id"] not in before and (where is None or where(w)):
                    return w
            return None
        return self.wait(what, found)

    def window_named(self, title, what=None):
        """Waits for a window of the program whose X name is `title` (a regular expression)."""
        return self.wait(what or "a window named %r" % title, lambda: self.x.window(self.program.pid, title))

    def ids(self):
        return {w["id"] for w in self.x.windows(self.program.pid)}

    def runs_on(self, what):
        if not self.program.running():
            raise StepFailed("the program ended (exit %s) %s" % (self.program.p.returncode, what))

    def activate(self, w, at=None):
        """Makes w the active window with a click (on its top strip), as a person would."""
        if self.x.active() != w["id"]:
            self.x.click(w, *(at or (w["w"] // 2, 8)))
            self.wait("window %s to become active" % w["title"], lambda: self.x.active() == w["id"])

    def wait(self, what, condition, timeout=DEADLINE):
        """wait_for, ended early when the program ends meanwhile."""
        def done():
            value = condition()
            if not value and self.program and not self.program.running():
                raise StepFailed("the program ended (exit %s) while waiting for %s" % (
                    self.program.p.returncode, what))
            return value
        return wait_for(what, done, timeout)

    def requests_with(self, suffix, count):
        return self.wait("%d request(s) to %s" % (count, suffix),
                        lambda: (lambda r: r if len(r) >= count else None)(self.d.requests(suffix)))

    # --- steps
    def run_step(self, name, body, needed=True):
        self.step += 1
        label = "%02d-%s" % (self.step, name)
        started = time.monotonic()
        try:
            body()
            self.d.screenshot(label)
            self.results.append((label, True, ""))
            print("PASS %s (%.1f s)" % (label, time.monotonic() - started), flush=True)
            return True
        except Exception as e:
            shot = self.d.screenshot(label + "-failed")
            detail = str(e) if isinstance(e, StepFailed) else traceback.format_exc()
            self.results.append((label, False, detail))
            print("FAIL %s: %s\n     screenshot: %s" % (label, detail, shot), flush=True)
            return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="the build tree")
    parser.add_argument("--out", default="test-output/desktop", help="the screenshots' folder")
    parser.add_argument("--displays", default=os.environ.get("PLIRO_DESKTOP_DISPLAYS", ""),
                        help="X display numbers to try, e.g. 85-89 (default: any free one)")
    parser.add_argument("--port", type=int, default=int(os.environ.get("PLIRO_DESKTOP_PORT", "0")),
                        help="the stand-in's port (default: a free one)")
    parser.add_argument("--only", default="", help="run only these steps (comma separated numbers)")
    parser.add_argument("--tip-reference", default="",
                        help="the program that shows a reference tool tip (default: in the build tree)")
    args = parser.parse_args()

    # A time-out's SIGTERM (CTest's) still takes the desktop down.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(2))
    desktop = Desktop(args)
    try:
        desktop.start()
        import steps
        test = DesktopTest(desktop)
        steps.run_all(test, {int(n) for n in args.only.split(",") if n})
    except StepFailed as e:
        print("FAIL desktop: %s" % e, flush=True)
        desktop.screenshot("00-desktop-failed")
        return 1
    finally:
        if "test" in locals() and test.program:
            test.program.kill()
        desktop.stop()
    for report in desktop.sanitizer_reports_found:
        test.results.append(("sanitizer", False, report))
        print("FAIL sanitizer: %s" % report, flush=True)
    failed = [r for r in test.results if not r[1]]
    print("\n%d steps passed, %d failed; screenshots in %s" % (len(test.results) - len(failed), len(failed),
                                                             desktop.out))
    for label, _, detail in failed:
        print("  failed: %s: %s" % (label, detail.splitlines()[0] if detail else ""))
    return 1 if failed or not test.results else 0


if __name__ == "__main__":
    # The source tree stays as checked out.
    sys.dont_write_bytecode = True
    sys.path.insert(0, HERE)
    # One module for the steps and this file, so both see the same StepFailed.
    import desktop_test

    sys.exit(desktop_test.main())

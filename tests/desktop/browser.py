#!/usr/bin/env python3
"""The desktop test's web browser, first on PATH as xdg-open.

The service's sign-in page is filled in and submitted as a person's browser would
(the demo user), and the page's pliromac:// answer goes to a second start of the
program, as the desktop hands a scheme's address to its handler. Every other
address is only written down.
"""

import html.parser
import json
import os
import subprocess
import sys
import urllib.error
import urllib.parse
import urllib.request

RECORD = os.environ["PLIRO_DESKTOP_BROWSER_RECORD"]
LAUNCHER = os.environ["PLIRO_DESKTOP_LAUNCHER"]
USER, PASSWORD = "pliro_demo", "sandbox"


class FormReader(html.parser.HTMLParser):
    """The first form of a page: its action, method and fields."""

    def __init__(self):
        super().__init__()
        self.action, self.method, self.fields, self.inForm, self.done = None, "get", [], False, False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "form" and not self.done:
            self.inForm, self.action, self.method = True, a.get("action", ""), a.get("method", "get").lower()
        elif tag == "input" and self.inForm and a.get("name"):
            self.fields.append([a["name"], a.get("value") or "", a.get("type", "text")])

    def handle_endtag(self, tag):
        if tag == "form" and self.inForm:
            self.inForm, self.done = False, True


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def note(entry):
    with open(os.path.join(RECORD, "opened.jsonl"), "a", encoding="utf-8") as f:
        f.write(json.dumps(entry) + "\n")


def sign_in(url):
    page = urllib.request.urlopen(url, timeout=30).read().decode("utf-8")
    form = FormReader()
    form.feed(page)
    if form.action is None:
        raise RuntimeError("no form on the sign-in page")
    values = []
    for name, value, kind in form.fields:
        if kind == "password":
            value = PASSWORD
        elif name == "username":
            value = USER
        values.append((name, value))
    target = urllib.parse.urljoin(url, form.action)
    body = urllib.parse.urlencode(values).encode()
    opener = urllib.request.build_opener(NoRedirect)
    try:
        answer = opener.open(urllib.request.Request(target, data=body, method="POST"), timeout=30)
        raise RuntimeError("the form answered %d, not a redirect" % answer.status)
    except urllib.error.HTTPError as e:
        if e.code not in (301, 302, 303, 307):
            raise
        return e.headers["Location"]


def main():
    url = sys.argv[1] if len(sys.argv) > 1 else ""
    if urllib.parse.urlsplit(url).path.endswith("/_auth/new.php"):
        entry = {"url": url, "signIn": True}
        try:
            location = sign_in(url)
            # The answer holds a token: only its form is written down.
            entry["answer"] = location.split("?")[0] + "?" + "&".join(
                sorted(k for k, _ in urllib.parse.parse_qsl(urllib.parse.urlsplit(location).query)))
            # The desktop starts the scheme's handler: a second start of the program.
            second = subprocess.run([LAUNCHER, location], timeout=60)
            entry["secondStartExit"] = second.returncode
        except Exception as e:  # written down for the test to report
            entry["error"] = str(e)
        note(entry)
    else:
        note({"url": url})
    return 0


if __name__ == "__main__":
    sys.exit(main())

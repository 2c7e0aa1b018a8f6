#!/usr/bin/env python3
"""Opens a report in headless Chromium, as a reader would, and checks it.

Talks to the browser over its DevTools pipe (fd 3 in, fd 4 out, NUL-ended
JSON), so nothing but Python's own library is needed. Fails on a console
error, any request leaving the page, an image that does not decode, a
dialog (a name run as script), a load slower than --max-load-ms of the
browser's own timing (when given: a timing is for measuring by hand, not
for a test on a shared machine), a table that does not sort on a click of
a column header, or a name given with --text that does not show as text.
Keeps a screenshot of the page at --screenshot.
"""
import argparse
import base64
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import pathlib


class Browser:
    def __init__(self, chromium, profile, log):
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def pipes():
            # High first: the pipes may themselves be fds 3 and 4.
            a, b = os.dup(to_browser_r), os.dup(from_browser_w)
            hi_a, hi_b = os.dup2(a, 100), os.dup2(b, 101)
            os.dup2(hi_a, 3)
            os.dup2(hi_b, 4)

        args = [chromium, "--headless", "--disable-gpu", "--remote-debugging-pipe", "--no-first-run",
                "--no-default-browser-check", "--disable-extensions", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                "--window-size=1280,1024", "--hide-scrollbars"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses root otherwise
        self.proc = subprocess.Popen(args + ["about:blank"], stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                     preexec_fn=pipes, pass_fds=(3, 4))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._pending = []
        self._next_id = 0
        self.events = []

    def _read(self, timeout):
        ready, _, _ = select.select([self._from_browser], [], [], timeout)
        if not ready:
            return
        chunk = os.read(self._from_browser, 1 << 20)
        if not chunk:
            raise RuntimeError("the browser closed its pipe")
        self._buffer += chunk
        while b"\0" in self._buffer:
            message, self._buffer = self._buffer.split(b"\0", 1)
            m = json.loads(message)
            self._pending.append(m)
            if m.get("method") == "Page.javascriptDialogOpening":
                # A dialog blocks the page: closed at once (it is a failure all the same).
                self._next_id += 1
                reply = {"id": self._next_id, "method": "Page.handleJavaScriptDialog", "params": {"accept": True}}
                if "sessionId" in m:
                    reply["sessionId"] = m["sessionId"]
                os.write(self._to_browser, json.dumps(reply).encode() + b"\0")

    def call(self, method, params=None, session=None, timeout=30):
        self._next_id += 1
        ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            while self._pending:
                m = self._pending.pop(0)
                if m.get("id") == ident:
                    if "error" in m:
                        raise RuntimeError(f"{method}: {m['error']}")
                    return m.get("result", {})
                if "method" in m:
                    self.events.append(m)
            self._read(0.1)
        raise TimeoutError(method)

    def wait_event(self, name, timeout=30):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            while self._pending:
                m = self._pending.pop(0)
                if "method" in m:
                    self.events.append(m)
            for e in self.events:
                if e["method"] == name:
                    return e
            self._read(0.1)
        raise TimeoutError(name)

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("page")
    ap.add_argument("--screenshot", required=True)
    ap.add_argument("--text", action="append", default=[], help="must show as text")
    ap.add_argument("--images", type=int, help="images the page must hold")
    ap.add_argument("--max-load-ms", type=float)
    ap.add_argument("--shot-of", help="the screenshot shows the element of this CSS selector at its top")
    args = ap.parse_args()

    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("browser_check: chromium is not installed", file=sys.stderr)
        return 1
    page_url = pathlib.Path(args.page).resolve().as_uri()
    failures = []
    profile = tempfile.mkdtemp(prefix="kavrel-chromium-")
    log_path = os.path.join(profile, "chromium.log")
    with open(log_path, "wb") as log:
        b = Browser(chromium, profile, log)
        try:
            target = b.call("Target.createTarget", {"url": "about:blank"})["targetId"]
            s = b.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
            for domain in ("Page", "Runtime", "Log", "Network"):
                b.call(domain + ".enable", session=s)
            b.events.clear()
            b.call("Page.navigate", {"url": page_url}, session=s)
            b.wait_event("Page.loadEventFired", timeout=60)

            def js(expression):
                r = b.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                 "returnByValue": True}, session=s)
                if "exceptionDetails" in r:
                    raise RuntimeError(f"{expression}: {r['exceptionDetails']}")
                return r["result"].get("value")

            load_ms = js("performance.getEntriesByType('navigation')[0].loadEventEnd")
            print(f"browser_check: loaded in {load_ms:.0f} ms of the browser's timing")
            if not load_ms or (args.max_load_ms is not None and load_ms > args.max_load_ms):
                failures.append(f"load took {load_ms} ms, over {args.max_load_ms}")

            # Pictures load as they are scrolled to: each is asked for now.
            decoded = js("Promise.all(Array.from(document.images).map(i => (i.loading = 'eager', i.decode())"
                         ".then(() => i.naturalWidth > 0 && i.naturalHeight > 0, () => false)))")
            if not all(decoded):
                failures.append(f"{decoded.count(False)} of {len(decoded)} images do not decode")
            if args.images is not None and len(decoded) != args.images:
                failures.append(f"{len(decoded)} images, expected {args.images}")

            for text in args.text:
                if not js(f"document.body.innerText.includes({json.dumps(text)})"):
                    failures.append(f"{text!r} does not show as text")
            scripts = js("document.querySelectorAll('script').length")
            if scripts != 1:
                failures.append(f"{scripts} scripts: a name became one")

            # A real click on a column's header sorts by it, once up, once down.
            def click_header(name):
                box = js(f"""(() => {{
                    const th = Array.from(document.querySelectorAll('#results th'))
                        .find(h => h.textContent.trim() === {json.dumps(name)});
                    th.scrollIntoView({{block: 'center'}});
                    const r = th.getBoundingClientRect();
                    return [r.left + r.width / 2, r.top + r.height / 2,
                            Array.from(th.parentNode.children).indexOf(th)];
                }})()""")
                for kind in ("mousePressed", "mouseReleased"):
                    b.call("Input.dispatchMouseEvent", {"type": kind, "x": box[0], "y": box[1], "button": "left",
                                                        "clickCount": 1}, session=s)
                return box[2]

            def column(i):
                return js(f"Array.from(document.querySelectorAll('#results tbody tr'))"
                          f".map(r => r.cells[{i}].textContent.trim())")

            def numbers(cells):
                return [float(c) for c in cells if c != ""]

            i = click_header("immobility_s")
            up = numbers(column(i))
            i = click_header("immobility_s")
            down = numbers(column(i))
            if up != sorted(up) or down != sorted(down, reverse=True) or len(up) < 2:
                failures.append(f"immobility_s does not sort: {up[:5]}... then {down[:5]}...")
            i = click_header("file")
            files = column(i)
            ordered = js(f"(() => {{ const f = {json.dumps(files)}; return f.every((x, k) => "
                         f"k === 0 || f[k - 1].localeCompare(x) <= 0); }})()")
            if not ordered:
                failures.append("file does not sort")
            if args.shot_of:
                js(f"document.querySelector({json.dumps(args.shot_of)}).scrollIntoView()")
            else:
                js("window.scrollTo(0, 0)")

            shot = b.call("Page.captureScreenshot", {"format": "png"}, session=s)
            pathlib.Path(args.screenshot).write_bytes(base64.b64decode(shot["data"]))
            print(f"browser_check: screenshot kept at {args.screenshot}")

            for e in b.events:
                m, p = e["method"], e.get("params", {})
                if m == "Runtime.consoleAPICalled" and p.get("type") in ("error", "assert"):
                    failures.append("console error: " + json.dumps(p.get("args"))[:300])
                elif m == "Runtime.exceptionThrown":
                    failures.append("exception: " + json.dumps(p.get("exceptionDetails"))[:300])
                elif m == "Log.entryAdded" and p.get("entry", {}).get("level") == "error":
                    failures.append("console error: " + p["entry"].get("text", "")[:300])
                elif m == "Network.requestWillBeSent":
                    url = p.get("request", {}).get("url", "")
                    if not url.startswith("data:") and urllib.parse.unquote(url) != urllib.parse.unquote(page_url):
                        failures.append("request: " + url[:200])
                elif m == "Page.javascriptDialogOpening":
                    failures.append("a dialog opened: " + p.get("message", ""))
        finally:
            b.close()
    shutil.rmtree(profile, ignore_errors=True)
    for f in failures:
        print("browser_check: " + f, file=sys.stderr)
    print("browser_check: " + ("ok" if not failures else f"{len(failures)} failures"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

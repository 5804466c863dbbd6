#!/usr/bin/python3
"""End to end in a real browser: Debian's Chromium, headless, driven over its DevTools protocol.

Logs in (a wrong password first), switches a lamp, drags its level, sees a remote's button
appear without reloading, tries a change without the page's token, checks the names a screen
reader gets, and takes screenshots at phone and desktop size. With --measure it also prints how
long a change takes from the program's outcome to the page.

Usage: web_browser.py URL PASSWORD SIM_FIFO SIM_OUT SHOT_DIR [--measure]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket

# Another script may import the browser alone, with arguments of its own.
URL, PASSWORD, SIM_FIFO, SIM_OUT, SHOT_DIR = (sys.argv[1:6] + [""] * 5)[:5]
MEASURE = "--measure" in sys.argv[6:]


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def eventually(check, what, seconds=15):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.05)
    fail(what)


class Browser:
    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="domira-chromium-")
        args = ["chromium", "--headless=new", "--no-sandbox", "--disable-gpu",
                "--no-first-run", "--no-default-browser-check", "--disable-extensions",
                "--disable-background-networking", "--disable-sync", "--remote-debugging-port=0",
                "--remote-allow-origins=*", "--user-data-dir=" + self.profile, "about:blank"]
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        eventually(lambda: os.path.exists(port_file) and open(port_file).read().count("\n") >= 1,
                   "chromium did not start")
        port = open(port_file).read().split("\n")[0]
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%s/json/list" % port))
        page = [t for t in targets if t["type"] == "page"][0]
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=20,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []
        for domain in ("Page", "Runtime"):
            self.call(domain + ".enable")

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    fail("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self.events.append(message)

    def js(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, awaitPromise=True,
                           returnByValue=True)
        if "exceptionDetails" in result:
            fail("script failed: %s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait(self, expression, what, seconds=15):
        # While the page loads, what the expression reads may not be there yet.
        guarded = "(() => { try { return (%s); } catch (e) { return false; } })()" % expression
        return eventually(lambda: self.js(guarded), what, seconds)

    def key(self, key, code, text=None):
        for kind in ("keyDown", "keyUp"):
            params = {"type": kind, "key": key, "code": code}
            if text and kind == "keyDown":
                params["text"] = text
            self.call("Input.dispatchKeyEvent", **params)

    def type(self, text):
        self.call("Input.insertText", text=text)

    def mouse(self, kind, x, y):
        self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def screenshot(self, name, width, height, mobile, dark=False):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=2 if mobile else 1, mobile=mobile)
        self.call("Emulation.setEmulatedMedia", features=[
            {"name": "prefers-color-scheme", "value": "dark" if dark else "light"}])
        time.sleep(0.3)
        shot = self.call("Page.captureScreenshot", format="png", captureBeyondViewport=False)
        import base64
        with open(os.path.join(SHOT_DIR, name), "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def close(self):
        try:
            self.ws.close()
        finally:
            self.process.terminate()
            self.process.wait(10)
            shutil.rmtree(self.profile, ignore_errors=True)


def sim(command):
    with open(SIM_FIFO, "w") as f:
        f.write(command + "\n")


def sim_lamps():
    """The modules the simulator has on, from its answer to "state"."""
    before = open(SIM_OUT).read().count("state end")
    sim("state")
    eventually(lambda: open(SIM_OUT).read().count("state end") > before, "no state from x10sim")
    text = open(SIM_OUT).read()
    block = text[text.rfind("state", 0, text.rfind("state end")):]
    return block


def card(address):
    return "document.getElementById('module-%s')" % address


def main():
    b = Browser()
    try:
        b.call("Emulation.setDeviceMetricsOverride", width=390, height=844, deviceScaleFactor=2,
               mobile=True)
        b.call("Page.navigate", url=URL)
        b.wait("!document.getElementById('login').hidden", "the login form was not shown")
        b.screenshot("web-login-phone.png", 390, 844, True)

        # A wrong password is refused, and said so.
        b.js("document.getElementById('password').focus()")
        b.type("not the password")
        b.key("Enter", "Enter", "\r")
        b.wait("document.getElementById('login-error').textContent === 'Wrong password.'",
               "a wrong password was not refused")
        b.js("document.getElementById('password').value = ''")
        b.type(PASSWORD)
        b.key("Enter", "Enter", "\r")
        b.wait(card("A1") + " !== null", "no module after the login")
        if b.js(card("A1") + ".querySelector('.name').textContent") != "Hall lamp":
            fail("A1 is not shown as Hall lamp")
        # A name is text, whatever it holds: markup in it is shown, never made an element.
        porch = "Porch <img src=x onerror=alert(1)> & light"
        if b.js(card("A3") + ".querySelector('.name').textContent") != porch:
            fail("A3's name is not shown as written: %r" %
                 b.js(card("A3") + ".querySelector('.name').textContent"))
        if b.js("document.querySelectorAll('#groups img').length") != 0:
            fail("a module's name became markup")

        # Switch the lamp on: the simulator's lamp goes on and the page shows it.
        b.js(card("A1") + ".querySelector('[role=switch]').click()")
        eventually(lambda: "A1" in sim_lamps(), "the simulator's A1 did not go on")
        b.wait(card("A1") + ".querySelector('[role=switch]').getAttribute('aria-checked') === 'true'",
               "the page did not show A1 on")

        # Drag the level to about 40 %: press on the thumb, move, release.
        rect = b.js("(() => { const r = %s.querySelector('input[type=range]')"
                    ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()"
                    % card("A1"))
        left, top, width, height = rect
        y = top + height / 2
        thumb = 8  # Chromium's range thumb is 16 px wide: the track runs inside half of it
        b.mouse("mousePressed", left + width - thumb, y)
        for step in range(1, 11):
            b.mouse("mouseMoved", left + width - thumb - step * (width - 2 * thumb) * 0.06, y)
        b.mouse("mouseReleased", left + thumb + (width - 2 * thumb) * 0.40, y)
        wanted = b.js(card("A1") + ".querySelector('input[type=range]').value")
        if abs(int(wanted) - 40) > 3:
            fail("the drag ended at %s %%, not near 40" % wanted)
        b.wait(card("A1") + ".querySelector('output').textContent !== '100 %' && " + card("A1") +
               ".querySelector('input[type=range]').matches(':not(:active)')",
               "the page did not show the new level")
        shown = b.wait("(() => { const t = %s.querySelector('output').textContent;"
                       " return /^\\d+ %%$/.test(t) && t !== '100 %%' ? t : ''; })()" % card("A1"),
                       "no level shown after the drag")
        print("dragged to %s %%, the program reports %s" % (wanted, shown))

        # A remote's button pressed at the simulator appears by itself.
        if b.js(card("A9") + " && " + card("A9") + ".textContent.includes('Last button')"):
            fail("A9 showed a button before one was pressed")
        sim("heard A9 A:ON")
        b.wait(card("A9") + " && " + card("A9") + ".textContent.includes('Last button: ON')",
               "the remote's button did not appear")
        if b.js("performance.getEntriesByType('navigation').length") != 1:
            fail("the page was reloaded")

        # A change without the page's token is refused, and changes nothing.
        status = b.js("fetch('/api/execute', {method: 'POST', headers: {'Content-Type': "
                      "'application/json'}, body: JSON.stringify({command: 'A,2,ON'})})"
                      ".then(r => r.status)")
        if status != 403:
            fail("a change without the token got %s, not 403" % status)

        # The command field, as domira-ctl execute takes it.
        b.js("document.getElementById('command').focus()")
        b.type("A,2,ON")
        b.key("Enter", "Enter", "\r")
        b.wait(card("A2") + ".querySelector('[role=switch]').getAttribute('aria-checked') === 'true'",
               "the command field did not switch A2 on")
        # It shows the command's outcome, not only that it was sent.
        b.wait("document.getElementById('command-result').textContent === '~A~2~ON;OK'",
               "the command field did not show the outcome of A,2,ON")
        b.js("document.getElementById('command').value = ''")
        b.type("frob")
        b.key("Enter", "Enter", "\r")
        b.wait("document.getElementById('command-result').textContent === 'FROB; Syntax Error'",
               "the command field did not show the outcome of frob")
        # A directive that would end the program is refused, and the page says why.
        b.js("document.getElementById('command').value = ''")
        b.type("EXIT")
        b.key("Enter", "Enter", "\r")
        b.wait("document.getElementById('command-result').textContent === "
               "'Refused: the page cannot stop the program'", "EXIT was not refused on the page")
        b.screenshot("web-exit-refused.png", 390, 844, True)

        # What a screen reader is told: the controls carry their module's name.
        b.call("Accessibility.enable")
        nodes = b.call("Accessibility.getFullAXTree")["nodes"]
        named = {(n.get("role", {}).get("value"), n.get("name", {}).get("value")) for n in nodes}
        for role, name in [("switch", "Hall lamp"), ("slider", "Hall lamp level"),
                           ("switch", "Kettle"), ("textbox", "Command or directive"),
                           ("status", None)]:
            if not any(r == role and (name is None or n == name) for r, n in named):
                fail("no %s named %r for a screen reader" % (role, name))

        # By keyboard alone: Tab reaches the lamp's switch, then its slider, then the command
        # field, in that order; the arrow keys move the level and the page sends it.
        b.js("document.activeElement.blur(); window.scrollTo(0, 0)")
        order = []
        for _ in range(40):
            b.key("Tab", "Tab")
            order.append(b.js("(() => { const e = document.activeElement;"
                              " return e.dataset.focusKey || e.id || e.tagName; })()"))
        try:
            positions = [order.index(k) for k in ("switch-A1", "level-A1", "command")]
        except ValueError as e:
            fail("Tab does not reach every control: %s (order %s)" % (e, order))
        if positions != sorted(positions):
            fail("the focus order is not the page's order: %s" % order)
        b.js("document.querySelector('[data-focus-key=level-A1]').focus()")
        before = int(b.js("document.querySelector('[data-focus-key=level-A1]').value"))
        for _ in range(5):
            b.key("ArrowLeft", "ArrowLeft")
        b.wait("document.querySelector('#module-A1 output').textContent !== '%d %%' && "
               "document.activeElement.dataset.focusKey === 'level-A1'" % before,
               "the arrow keys did not move the level")

        def program_level():
            line = subprocess.run([os.environ["DOMIRA_CTL"], "state", "A1"], capture_output=True,
                                  text=True).stdout.split()
            return len(line) > 2 and line[2].isdigit() and int(line[2]) < before - 2
        eventually(program_level, "the level set by keyboard did not reach the program")

        if MEASURE:
            measure(b)

        b.js("document.activeElement.blur()")
        # On the phone the header's status wraps between words, never inside one.
        split = b.js("""(() => {
            const text = document.getElementById('label').firstChild;
            if (!text) return 'no label';
            const range = document.createRange();
            let at = 0;
            for (const word of text.data.split(' ')) {
                range.setStart(text, at);
                range.setEnd(text, at + word.length);
                if (word && range.getClientRects().length > 1) return word;
                at += word.length + 1;
            }
            return '';
        })()""")
        if split:
            fail("the header's status wraps inside a word: %r" % split)
        b.screenshot("web-phone.png", 390, 844, True)
        b.screenshot("web-desktop.png", 1280, 800, False)
        b.screenshot("web-desktop-dark.png", 1280, 800, False, dark=True)
        b.js("document.querySelector('input[value=kind]').click()")
        b.screenshot("web-phone-by-kind-dark.png", 390, 844, True, dark=True)
    finally:
        b.close()
    print("PASS")


def measure(b):
    """From the program's outcome to the page: a bus client watching the status label notes
    when each ";OK" arrives, the page notes when its card changed; both on this machine's clock."""
    import threading
    outcomes = []
    watch = subprocess.Popen([os.environ["DOMIRA_CTL"], "watch"], stdout=subprocess.PIPE, text=True)

    def read():
        for line in watch.stdout:
            if line.rstrip().endswith(";OK"):
                outcomes.append(time.time())
    threading.Thread(target=read, daemon=True).start()
    time.sleep(0.5)
    b.js("window.changes = []; new MutationObserver(() => window.changes.push(Date.now()))"
         ".observe(document.getElementById('groups'), {subtree: true, childList: true})")
    figures = []
    for i in range(20):
        b.js("window.changes = []")
        count = len(outcomes)
        b.js(card("A3") + ".querySelector('[role=switch]').click()")
        eventually(lambda: len(outcomes) > count, "no outcome on the bus")
        changed = b.wait("window.changes.length ? window.changes[0] : 0", "no change seen")
        figures.append(changed - outcomes[count] * 1000.0)
        time.sleep(0.2)
    watch.terminate()
    figures.sort()
    print("from the outcome (as a bus client sees it) to the page, ms: median %.1f, max %.1f, "
          "min %.1f" % (figures[len(figures) // 2], figures[-1], figures[0]))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The security devices on the web page, in headless Chromium: after the login the page lists a
door sensor that was opened, with its name and state, a motion sensor, a nameless door under its
id and a key fob, in a group of their own; the door changes on the page when it closes.

Usage: web_sensors.py URL PASSWORD SIM_FIFO SHOT_DIR
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_browser as wb  # noqa: E402

URL, PASSWORD, SIM_FIFO, SHOT_DIR = sys.argv[1:5]
wb.SHOT_DIR = SHOT_DIR


def sim(command):
    with open(SIM_FIFO, "w") as f:
        f.write(command + "\n")


def card(address):
    return "document.getElementById('module-%s')" % address


def text_of(b, address):
    return b.js("(() => { const c = %s; return c ? c.textContent : ''; })()" % card(address))


def main():
    b = wb.Browser()
    try:
        b.call("Page.navigate", url=URL)
        b.wait("!document.getElementById('login').hidden", "the login form was not shown")
        b.js("document.getElementById('password').focus()")
        b.type(PASSWORD)
        b.key("Enter", "Enter", "\r")
        b.wait(card("S3F") + " !== null", "the door sensor is not on the page")

        # What the page loaded: /api/state with the page's own session.
        state = b.js("fetch('/api/state').then(r => r.json())")
        by_address = {m["address"]: m for m in state["modules"]}
        door = by_address.get("S3F")
        if not door or door["name"] != "Back door" or door["state"] != "open":
            wb.fail("/api/state holds no open Back door: %s" % json.dumps(door))
        if door["control"] != "sensor" or door["battery"] != "ok" or not door["since"]:
            wb.fail("the door's control, battery or since: %s" % json.dumps(door))
        if by_address.get("S44", {}).get("name") != "S44":
            wb.fail("the nameless door is not named by its id: %s" % by_address.get("S44"))
        if "Back door" not in text_of(b, "S3F") or "State: open since" not in text_of(b, "S3F"):
            wb.fail("the page shows the door as '%s'" % text_of(b, "S3F"))
        # A sensor takes no command: no switch on its card.
        if b.js(card("S3F") + ".querySelector('[role=switch]') !== null"):
            wb.fail("the door sensor has a switch")
        # The security devices stand in a group of their own, after the houses.
        headings = b.js("[...document.querySelectorAll('#groups h3')].map(h => h.textContent)")
        if headings[-1:] != ["Security devices"]:
            wb.fail("the groups are %s" % headings)
        if "USB" not in b.js("document.getElementById('interface').textContent") and \
                "sim:" not in b.js("document.getElementById('interface').textContent"):
            wb.fail("the header names no USB link: %s"
                    % b.js("document.getElementById('interface').textContent"))

        # Live: the door closes, the key fob is pressed, without a reload.
        sim("door S3F close")
        b.wait(card("S3F") + ".textContent.includes('State: closed')",
               "the door did not close on the page")
        sim("keyfob SE2 arm")
        b.wait(card("SE2") + " && " + card("SE2") + ".textContent.includes('Last button: arm')",
               "the key fob's button did not show")
        sim("motion S1A")
        b.wait(card("S1A") + ".textContent.includes('motion detected')",
               "the motion sensor did not show motion")
        if b.js("performance.getEntriesByType('navigation').length") != 1:
            wb.fail("the page was reloaded")
        b.screenshot("web-sensors-phone.png", 390, 844, True)
        b.js("document.querySelector('input[value=kind]').click()")
        b.screenshot("web-sensors-by-kind.png", 1280, 800, False)
    finally:
        b.close()
    print("PASS")


if __name__ == "__main__":
    main()

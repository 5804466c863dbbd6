#!/usr/bin/python3
"""A burst of executes: every one must be performed or refused with a status text.

Usage: burst.py COUNT   (the session bus of a running Domira)
"""
import sys
import time

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

count = int(sys.argv[1])
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
domira = dbus.Interface(bus.get_object("org.domira.Domira", "/Domira"), "org.domira.Domira")
loop = GLib.MainLoop()
acks = {"ok": 0, "refused": 0, "other": 0}
outcomes = {"ok": 0, "failed": 0}
texts = {"full": 0}
start = time.monotonic()


def changed(interface, props, invalidated):
    text = str(props.get("lblDDEStatus", ""))
    if text.startswith("~A~1~ON;"):
        outcomes["ok" if text.endswith(";OK") else "failed"] += 1
    elif "full" in text.lower():
        texts["full"] += 1
    done()


def done():
    replied = acks["ok"] + acks["refused"] + acks["other"]
    if replied == count and outcomes["ok"] + outcomes["failed"] >= acks["ok"]:
        loop.quit()


def reply():
    acks["ok"] += 1
    done()


def error(e):
    acks["refused" if e.get_dbus_name() == "org.domira.Domira.Refused" else "other"] += 1
    done()


bus.add_signal_receiver(changed, signal_name="PropertiesChanged",
                        dbus_interface="org.freedesktop.DBus.Properties", path="/Domira")
for i in range(count):
    domira.Execute("A,1,ON", reply_handler=reply, error_handler=error, timeout=600)
sent = time.monotonic()
GLib.timeout_add_seconds(900, loop.quit)
loop.run()
end = time.monotonic()
print(f"sent {count} executes in {sent - start:.1f} s; acknowledged {acks['ok']}, refused {acks['refused']}"
      f" (queue-full texts seen {texts['full']}), other errors {acks['other']}; performed {outcomes['ok']}"
      f" OK, {outcomes['failed']} failed; all done after {end - start:.1f} s")
lost = count - acks["refused"] - outcomes["ok"] - outcomes["failed"] - acks["other"]
print(f"unaccounted: {lost}")
sys.exit(1 if lost else 0)

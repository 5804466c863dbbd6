#!/usr/bin/python3
"""Time from Execute to the command's outcome on the bus (PropertiesChanged of lblDDEStatus).

Usage: latency.py COUNT COMMAND   (the session bus of a running Domira)
Prints one latency in milliseconds per line, then a summary line.
"""
import sys
import time

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

count = int(sys.argv[1])
command = sys.argv[2]
expected = "~" + command.upper().replace(",", "~") + ";OK"

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
proxy = bus.get_object("org.domira.Domira", "/Domira")
domira = dbus.Interface(proxy, "org.domira.Domira")
loop = GLib.MainLoop()
samples = []
state = {"sent": 0.0, "failed": None}


def changed(interface, props, invalidated):
    text = str(props.get("lblDDEStatus", ""))
    if not text.startswith(expected.split(";")[0] + ";"):
        return
    if text != expected:
        state["failed"] = text
    samples.append((time.monotonic() - state["sent"]) * 1000.0)
    GLib.idle_add(loop.quit)


bus.add_signal_receiver(changed, signal_name="PropertiesChanged",
                        dbus_interface="org.freedesktop.DBus.Properties", path="/Domira")


def timeout():
    state["failed"] = "time-out"
    loop.quit()
    return False


for i in range(count):
    state["sent"] = time.monotonic()
    domira.Execute(command)
    t = GLib.timeout_add(20000, timeout)
    loop.run()
    GLib.source_remove(t) if state["failed"] != "time-out" else None
    if state["failed"]:
        print("failed:", state["failed"], file=sys.stderr)
        sys.exit(1)
    time.sleep(0.05)

samples.sort()
for s in samples:
    print(f"{s:.2f}")
n = len(samples)
print(f"n={n} min={samples[0]:.2f} median={samples[n // 2]:.2f} "
      f"p90={samples[int(n * 0.9)]:.2f} max={samples[-1]:.2f} ms")

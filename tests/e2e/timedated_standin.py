#!/usr/bin/python3
"""A stand-in of systemd's time service on the bus in DBUS_SYSTEM_BUS_ADDRESS.

Usage: timedated_standin.py accept|refuse|silent
Prints "ready" once it owns its name, then "SetTime USEC RELATIVE INTERACTIVE" for every call.
With "refuse" every call fails the way polkit refuses an unauthorised user; with "silent" no call
is ever answered, as while a polkit prompt waits for a user who is not there.
"""
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

mode = sys.argv[1]


class TimeDate(dbus.service.Object):
    @dbus.service.method("org.freedesktop.timedate1", in_signature="xbb", out_signature="",
                         async_callbacks=("reply", "error"))
    def SetTime(self, usec, relative, interactive, reply, error):
        print(f"SetTime {int(usec)} {bool(relative)} {bool(interactive)}", flush=True)
        if mode == "silent":
            return
        if mode == "refuse":
            raise dbus.exceptions.DBusException("Permission denied",
                                                name="org.freedesktop.DBus.Error.AccessDenied")
        reply()


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(os.environ["DBUS_SYSTEM_BUS_ADDRESS"])
name = dbus.service.BusName("org.freedesktop.timedate1", bus)
TimeDate(bus, "/org/freedesktop/timedate1")
print("ready", flush=True)
GLib.MainLoop().run()

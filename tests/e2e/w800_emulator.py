#!/usr/bin/env python3
"""A W800RF32A on a pseudo-terminal, written apart from Domira and from x10sim: it sends the four
bytes of each RF message as the receiver passes them on (house A ON unit 1 is 60 9F 00 FF), and
can be unplugged (its device name disappears) and plugged in again at the same name.

Usage: w800_emulator.py LINK   then one command a line on standard input:
  send HEX...        bytes as they stand, in one write
  trickle MS HEX...  the bytes one by one, MS milliseconds apart
  noise N            N random bytes
  unplug / replug    the device goes away (its name too) / comes back at the same name
Each command is answered "ok" on standard output once done."""
import os
import pty
import random
import select
import sys
import time
import tty

link = sys.argv[1]
master = slave = None


def plug():
    global master, slave
    master, slave = pty.openpty()
    tty.setraw(master)
    tmp = link + ".new"
    if os.path.lexists(tmp):
        os.unlink(tmp)
    os.symlink(os.ttyname(slave), tmp)
    os.replace(tmp, link)


def unplug():
    global master, slave
    if os.path.lexists(link):
        os.unlink(link)
    os.close(slave)
    os.close(master)
    master = slave = None


def write(data):
    if master is not None:
        os.write(master, bytes(data))


def drain():
    # The hello (F0 29) is answered 29; anything else Domira writes is read and dropped.
    while master is not None and select.select([master], [], [], 0)[0]:
        try:
            data = os.read(master, 256)
        except OSError:
            return
        if b"\xf0\x29" in data:
            write([0x29])


plug()
print("ready", flush=True)
rng = random.Random(24)
while True:
    readable = [sys.stdin] + ([master] if master is not None else [])
    ready = select.select(readable, [], [], 0.2)[0]
    if master is not None and master in ready:
        drain()
    if sys.stdin not in ready:
        continue
    line = sys.stdin.readline()
    if not line:
        break
    words = line.split()
    if not words:
        continue
    verb, args = words[0], words[1:]
    if verb == "send":
        write(int(b, 16) for b in args)
    elif verb == "trickle":
        gap = int(args[0]) / 1000
        for b in args[1:]:
            write([int(b, 16)])
            time.sleep(gap)
            drain()
    elif verb == "noise":
        for _ in range(int(args[0]) // 500):
            write(rng.randrange(256) for _ in range(500))
            time.sleep(0.01)
            drain()
    elif verb == "unplug":
        unplug()
    elif verb == "replug":
        plug()
    print("ok " + verb, flush=True)

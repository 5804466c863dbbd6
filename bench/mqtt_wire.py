#!/usr/bin/python3
"""A hub's set to the first byte on the wire and to the retained state, through a local broker.

Usage: mqtt_wire.py PORT SIM_LOG COUNT   (Domira connected to the broker on 127.0.0.1:PORT, the
simulator writing its exchanges to SIM_LOG)
"""
import statistics
import subprocess
import sys
import threading
import time

port, sim_log, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
wire, state = [], []
wire_seen, state_seen = threading.Event(), threading.Event()


def follow(cmd, mark, times, seen):
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, text=True, bufsize=1)
    for line in p.stdout:
        if mark(line):
            times.append(time.monotonic())
            seen.set()


threading.Thread(target=follow, daemon=True,
                 args=(["tail", "-n", "0", "-F", sim_log], lambda l: l.startswith("rx 04 66"),
                       wire, wire_seen)).start()
threading.Thread(target=follow, daemon=True,
                 args=(["mosquitto_sub", "-h", "127.0.0.1", "-p", port, "-t", "domira/x10/A/1/state"],
                       lambda l: True, state, state_seen)).start()
time.sleep(1)
to_wire, to_state = [], []
for i in range(count):
    wire_seen.clear()
    state_seen.clear()
    payload = '{"state":"%s"}' % ("ON" if i % 2 == 0 else "OFF")
    # Timed from the end of mosquitto_pub, so that its own start and connect are not part of the
    # figure; its message leaves a little before that end, which the figures leave out.
    subprocess.run(["mosquitto_pub", "-h", "127.0.0.1", "-p", port, "-t", "domira/x10/A/1/set",
                    "-m", payload], check=True)
    sent = time.monotonic()
    if wire_seen.wait(10) and state_seen.wait(10):
        to_wire.append((wire[-1] - sent) * 1000)
        to_state.append((state[-1] - sent) * 1000)
    time.sleep(0.2)
print(f"set to the first byte on the wire: median {statistics.median(to_wire):.1f} ms, "
      f"max {max(to_wire):.1f} ms; to the retained state: median {statistics.median(to_state):.1f} ms, "
      f"max {max(to_state):.1f} ms over {len(to_wire)}")

#!/usr/bin/python3
"""Emulated CM15A and CM19A adapters on umockdev's USB bus, for libusb in the program under test.

    usb_emulation.py --dir FILE --control FIFO --log FILE [--replay TRACE] DEVICE...

DEVICE is cm15a or cm19a, optionally with :SERIAL; the first is on port 1-1 of bus 1, the next on
1-2 and so on. FILE receives the testbed's folder once the devices are plugged in: a process run
with UMOCKDEV_DIR set to it and libumockdev-preload (and usbfs_ready, so that libusb's poll sleeps
until a transfer is done) in LD_PRELOAD sees the devices. The log gets one line per event
("1-1 rx 04 66", "1-1 tx 55", "1-1 unplugged"), and "did COMMAND" once a command has taken
effect; the control FIFO takes lines:

    unplug [N] [quiet] | replug [N]   pull device N (1: the first) or plug it in again; quiet:
                                only udev tells, the device's transfers do not end
    silent on|off [N]           take OUT transfers but answer nothing
    deaf on|off [N]             OUT transfers never complete (the endpoint NAKs)
    nodiscard on|off [N]        a cancelled IN transfer is never given back
    ackfirst on|off [N]         the answer is ready before the OUT transfer that asked for it
    remote A1 ON|OFF [N]        a hand-held remote's RF command, heard by device N
    powerline A1 ON|OFF [N]     a command heard on the power line (a CM15A's 5A reports)
    raw N HEX...                an IN transfer of these bytes
    quit

The frames are the adapters' published protocol: a CM15A takes 04 HU (address) and 06 HF
(function) and answers each with 55 once on the power line, asks for its clock with A5 and takes
it as 9B and seven bytes, and reports RF heard as 5D 20 and four bytes; a CM19A takes 20 and
four RF bytes. Nothing here comes from the program's own encoders.

With --replay, the first device plays a USBTrace file: each "in" line is sent when the "out"
lines before it have arrived (in order; the times between them are not kept); an "out" that
differs is logged as "replay expected ... got ...", and "replay done" closes it; "unplugged" and
"plugged in again" pull the device and plug it in again, as they did. A CM15A's clock
frame (9B) matches any other, as it holds the time it was sent at. A line "# send COMMAND
OUTCOME" is where the user gave a command: reached, it is logged as "replay ready for send N"
(the Nth). Other lines ("opened", comments) are not played.
"""

import argparse
import os
import struct
import sys

import gi

gi.require_version("UMockdev", "1.0")
from gi.repository import GLib, UMockdev  # noqa: E402


def ioc(direction, nr, size):
    return (direction << 30) | (size << 16) | (ord("U") << 8) | nr


# usbdevfs requests (x86-64 and other LP64 layouts: the URB is 56 bytes, a pointer 8).
URB_SIZE = 56
CONTROL = ioc(3, 0, 24)
SETINTERFACE = ioc(2, 4, 8)
SETCONFIGURATION = ioc(2, 5, 4)
GETDRIVER = ioc(1, 8, 260)
SUBMITURB = ioc(2, 10, URB_SIZE)
DISCARDURB = ioc(0, 11, 0)
REAPURB = ioc(1, 12, 8)
REAPURBNDELAY = ioc(1, 13, 8)
CLAIMINTERFACE = ioc(2, 15, 4)
RELEASEINTERFACE = ioc(2, 16, 4)
IOCTL = ioc(3, 18, 16)
RESET = ioc(0, 20, 0)
CLEAR_HALT = ioc(2, 21, 4)
GET_CAPABILITIES = ioc(2, 26, 4)
DISCONNECT_CLAIM = ioc(2, 27, 264)
# Inside USBDEVFS_IOCTL: the kernel driver let go of, or given back, an interface.
DISCONNECT = ioc(0, 22, 0)
CONNECT = ioc(0, 23, 0)

URB_CONTROL, URB_INTERRUPT = 2, 1
CAP_ZERO_PACKET, CAP_BULK_CONTINUATION, CAP_NO_PACKET_SIZE_LIM = 0x01, 0x02, 0x04
CAP_REAP_AFTER_DISCONNECT = 0x10
EAGAIN, ENOENT, ENODEV, ENODATA, EINVAL, ENOTTY, EPIPE = 11, 2, 19, 61, 22, 25, 32
ESHUTDOWN = 108

VENDOR = 0x0BC7
MODELS = {
    # product id, product name, the kernel driver some kernels bind to it
    "cm15a": (0x0001, "USB ActiveHome Interface", None),
    "cm19a": (0x0002, "USB Transceiver", "ati_remote"),
}
IN_EP, OUT_EP = 0x81, 0x02

# X10 RF: the house code's four bits in the first byte's high nibble, the unit's three low bits
# spread over the third byte (0x10, 0x08, 0x40), units 9 to 16 set 0x04 in the first byte, OFF
# sets 0x20; the second and fourth bytes are the complements.
RF_HOUSE = dict(zip("ABCDEFGHIJKLMNOP", [6, 7, 4, 5, 8, 9, 10, 11, 14, 15, 12, 13, 0, 1, 2, 3]))
# Power-line house and unit codes (CM11A/CM15A): A=6, B=E, ... the same table for units 1-16.
PL_CODE = [6, 14, 2, 10, 1, 9, 5, 13, 7, 15, 3, 11, 0, 8, 4, 12]
PL_FUNCTIONS = ["ALL UNITS OFF", "ALL LIGHTS ON", "ON", "OFF", "DIM", "BRIGHT", "ALL LIGHTS OFF",
                "EXTENDED", "HAIL REQUEST", "HAIL ACK", "PRESET DIM 1", "PRESET DIM 2",
                "EXTENDED DATA", "STATUS ON", "STATUS OFF", "STATUS REQUEST"]


def rf_bytes(address, function):
    house, unit = address[0].upper(), int(address[1:])
    if house not in RF_HOUSE or not 1 <= unit <= 16 or function not in ("ON", "OFF"):
        raise ValueError("remote takes A1..P16 and ON or OFF")
    b1 = RF_HOUSE[house] << 4 | (0x04 if unit > 8 else 0)
    u = (unit - 1) & 7
    b3 = (0x40 if u & 4 else 0) | (0x08 if u & 2 else 0) | (0x10 if u & 1 else 0)
    b3 |= 0x20 if function == "OFF" else 0
    return bytes([b1, b1 ^ 0xFF, b3, b3 ^ 0xFF])


def rf_text(b):
    houses = {v: k for k, v in RF_HOUSE.items()}
    if len(b) != 4 or b[0] ^ b[1] != 0xFF or b[2] ^ b[3] != 0xFF:
        return "not RF"
    unit = ((4 if b[2] & 0x40 else 0) | (2 if b[2] & 0x08 else 0) | (1 if b[2] & 0x10 else 0)) + 1
    unit += 8 if b[0] & 0x04 else 0
    return f"{houses[b[0] >> 4]}{unit} {'OFF' if b[2] & 0x20 else 'ON'}"


def hexs(data):
    return " ".join(f"{b:02x}" for b in data)


def descriptors(product):
    device = struct.pack("<BBHBBBBHHHBBBB", 18, 1, 0x0110, 0, 0, 0, 8, VENDOR, product, 0x0100,
                         1, 2, 3, 1)
    interface = struct.pack("<BBBBBBBBB", 9, 4, 0, 0, 2, 0xFF, 0, 0, 0)
    ep_in = struct.pack("<BBBBHB", 7, 5, IN_EP, 3, 8, 10)
    ep_out = struct.pack("<BBBBHB", 7, 5, OUT_EP, 3, 8, 10)
    total = 9 + len(interface) + len(ep_in) + len(ep_out)
    config = struct.pack("<BBHBBBBB", 9, 2, total, 1, 1, 0, 0xA0, 50)
    return device + config + interface + ep_in + ep_out


ROOT_HUB = ("12011001090000406b1d010000010302010109021900010100e000"
            "0904000001090000000705810304000c")


class Emulation:
    def __init__(self, args):
        self.log_file = open(args.log, "a", buffering=1)
        self.testbed = UMockdev.Testbed.new()
        self.root = self.testbed.get_root_dir()
        os.makedirs(os.path.join(self.root, "usbready"), exist_ok=True)
        self.testbed.add_from_string(
            "P: /devices/pci0000:00/0000:00:14.0/usb1\nN: bus/usb/001/001\n"
            "E: DEVNAME=/dev/bus/usb/001/001\nE: DEVTYPE=usb_device\nE: SUBSYSTEM=usb\n"
            "E: BUSNUM=001\nE: DEVNUM=001\nA: busnum=1\\n\nA: devnum=1\\n\nA: speed=12\\n\n"
            "A: bConfigurationValue=1\\n\nH: descriptors=" + ROOT_HUB + "\n")
        self.next_address = 2
        self.devices = []
        for i, given in enumerate(args.devices):
            model, _, serial = given.partition(":")
            if model not in MODELS:
                sys.exit(f"usb_emulation: unknown device {given}")
            self.devices.append(Device(self, model, serial or f"DM{i + 1:04d}", f"1-{i + 1}"))
        if args.replay:
            self.devices[0].replay = Replay(args.replay, self.devices[0])
        for d in self.devices:
            d.plug()
        self.control_path = args.control
        self.control = os.open(args.control, os.O_RDONLY | os.O_NONBLOCK)
        self.pending = b""
        GLib.io_add_watch(self.control, GLib.IO_IN | GLib.IO_HUP, self.on_control)
        self.loop = GLib.MainLoop()
        with open(args.dir + ".new", "w") as f:
            f.write(self.root + "\n")
        os.rename(args.dir + ".new", args.dir)

    def log(self, line):
        self.log_file.write(line + "\n")

    def address(self):
        a = self.next_address
        self.next_address += 1
        return a

    def on_control(self, fd, condition):
        try:
            data = os.read(fd, 4096)
        except BlockingIOError:
            return True
        if not data:
            # Every writer closed: wait for the next one without spinning on the hang-up.
            os.close(fd)
            self.control = os.open(self.control_path, os.O_RDONLY | os.O_NONBLOCK)
            GLib.io_add_watch(self.control, GLib.IO_IN | GLib.IO_HUP, self.on_control)
            return False
        self.pending += data
        while b"\n" in self.pending:
            line, self.pending = self.pending.split(b"\n", 1)
            words = line.decode().split()
            try:
                self.command(words)
                # Whoever waits for the command to have taken effect waits for this line.
                self.log("did " + " ".join(words))
            except (ValueError, IndexError) as e:
                self.log(f"error {e}")
        return True

    def device(self, words, at):
        n = int(words[at]) if len(words) > at else 1
        return self.devices[n - 1]

    def command(self, w):
        if not w:
            return
        verb = w[0]
        if verb == "quit":
            self.loop.quit()
        elif verb == "unplug":
            self.device(w, 1).unplug(quiet="quiet" in w[2:])
        elif verb == "replug":
            self.device(w, 1).plug()
        elif verb in ("silent", "deaf", "nodiscard", "ackfirst"):
            setattr(self.device(w, 2), verb, w[1] == "on")
        elif verb == "remote":
            d = self.device(w, 3)
            d.hear_rf(rf_bytes(w[1], w[2].upper()))
        elif verb == "powerline":
            self.device(w, 3).hear_power_line(w[1], w[2].upper())
        elif verb == "raw":
            self.devices[int(w[1]) - 1].send_in(bytes(int(x, 16) for x in w[2:]))
        else:
            raise ValueError(f"unknown command {verb}")


class Device:
    def __init__(self, emulation, model, serial, port):
        self.em = emulation
        self.model = model
        self.product, self.product_name, self.driver = MODELS[model]
        self.serial = serial
        self.port = port
        self.session = None
        self.silent = self.deaf = self.nodiscard = self.ackfirst = False
        self.replay = None

    def log(self, line):
        self.em.log(f"{self.port} {line}")

    def plug(self):
        if self.session and self.session.present:
            return
        address = self.em.address()
        self.session = Session(self, address)
        tb = self.em.testbed
        self.syspath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/" + self.port
        tb.add_from_string(
            f"P: /devices/pci0000:00/0000:00:14.0/usb1/{self.port}\n"
            f"N: bus/usb/001/{address:03d}\nE: DEVNAME=/dev/bus/usb/001/{address:03d}\n"
            "E: DEVTYPE=usb_device\nE: SUBSYSTEM=usb\nE: BUSNUM=001\n"
            f"E: DEVNUM={address:03d}\nE: PRODUCT={VENDOR:x}/{self.product:x}/100\n"
            f"A: busnum=1\\n\nA: devnum={address}\\n\nA: speed=1.5\\n\n"
            "A: bConfigurationValue=1\\n\n"
            f"A: idVendor={VENDOR:04x}\\n\nA: idProduct={self.product:04x}\\n\n"
            f"A: serial={self.serial}\\n\nA: devpath={self.port[2:]}\\n\n"
            f"H: descriptors={descriptors(self.product).hex()}\n")
        tb.attach_ioctl(f"/dev/bus/usb/001/{address:03d}", self.session.handler)
        self.log(f"plugged in as 001/{address:03d}")

    def unplug(self, quiet=False):
        if not self.session or not self.session.present:
            return
        self.session.gone(quiet)
        # The ioctl handler stays: an fd still open on the old node gets ENODEV from it, as from
        # the kernel, instead of losing its socket.
        self.em.testbed.uevent(self.syspath, "remove")
        self.em.testbed.remove_device(self.syspath)
        self.log("unplugged")

    def send_in(self, data):
        if self.session and self.session.present:
            self.log("tx " + hexs(data))
            self.session.send_in(data)

    def hear_rf(self, b):
        self.log("rf heard " + rf_text(b))
        # The CM15A tells RF it hears as 5D 20 and the four bytes; the CM19A's reports are taken
        # to be the same here, and no test relies on them.
        self.send_in(bytes([0x5D, 0x20]) + b)

    def hear_power_line(self, address, function):
        house, unit = "ABCDEFGHIJKLMNOP".index(address[0].upper()), int(address[1:])
        fn = PL_FUNCTIONS.index(function)
        self.log(f"power line heard {address.upper()} {function}")
        # 5A, the length, a mask with a bit set for each function byte, the codes.
        self.send_in(bytes([0x5A, 0x02, 0x00, PL_CODE[house] << 4 | PL_CODE[unit - 1]]))
        self.send_in(bytes([0x5A, 0x02, 0x01, PL_CODE[house] << 4 | fn]))

    def out(self, frame):
        """An OUT transfer arrived: answer it as the adapter would."""
        self.log("rx " + hexs(frame))
        if self.replay:
            self.replay.out(frame)
            return
        if self.model == "cm15a":
            self.cm15a(frame)
        else:
            self.cm19a(frame)

    def answer(self, data):
        if self.silent:
            self.log("note silent, no answer")
        else:
            self.send_in(data)

    def cm15a(self, f):
        if len(f) == 2 and f[0] == 0x04:
            self.log(f"address {decode_pl(f[1])}")
            self.answer(b"\x55")
        elif len(f) == 2 and (f[0] & 0x07) == 0x06:
            self.log(f"function {decode_pl(f[1], function=True)}")
            self.answer(b"\x55")
        elif len(f) == 8 and f[0] == 0x9B:
            self.log("clock set")
        else:
            self.log("note not a command, no answer")

    def cm19a(self, f):
        if len(f) == 5 and f[0] == 0x20:
            self.log("rf sent " + rf_text(f[1:]))
        elif f[0] in (0x80, 0x83):
            self.log("note start-up frame")
        else:
            self.log("note not an RF command")

    def opened(self):
        if self.replay:
            self.replay.start()
        elif self.model == "cm15a":
            # A CM15A without its clock asks for it as soon as somebody listens.
            self.send_in(b"\xA5")


def decode_pl(code, function=False):
    house = "ABCDEFGHIJKLMNOP"[PL_CODE.index(code >> 4)]
    low = code & 0x0F
    return f"{house} {PL_FUNCTIONS[low]}" if function else f"{house}{PL_CODE.index(low) + 1}"


class Urb:
    def __init__(self, client, data, buffer, endpoint, length, kind):
        self.client = client
        self.data, self.buffer = data, buffer
        self.endpoint, self.length, self.kind = endpoint, length, kind
        self.status, self.actual = 0, 0


class Session:
    """One plugging-in of a device: its node, its URBs, its readiness FIFO."""

    def __init__(self, device, address):
        self.device = device
        self.present = True
        self.claimed = False
        self.driver_bound = device.driver is not None
        self.in_urbs = []      # IN transfers waiting for data
        self.in_data = []      # frames waiting for an IN transfer
        self.stuck_out = []    # OUT transfers a deaf device holds
        self.done = []         # reapable
        fifo = os.path.join(device.em.root, "usbready", f"001_{address:03d}")
        os.mkfifo(fifo)
        self.ready = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)
        self.handler = UMockdev.IoctlBase()
        self.handler.connect("handle-ioctl", self.guarded)
        self.handler.connect("client-vanished", self.vanished)
        self.told_open = False

    def signal(self, byte=b"R"):
        try:
            os.write(self.ready, byte)
        except BlockingIOError:
            pass  # the FIFO is full: the reader wakes up anyway

    def finish(self, urb, status=0, actual=None):
        urb.status = status
        urb.actual = urb.length if actual is None else actual
        self.done.append(urb)
        self.signal()

    def send_in(self, data):
        self.in_data.append(data)
        self.feed()

    def feed(self):
        self.in_urbs = [u for u in self.in_urbs if u.client.get_connected()]
        while self.in_data and self.in_urbs:
            urb = self.in_urbs.pop(0)
            data = self.in_data.pop(0)[:urb.length]
            urb.buffer.update(0, data)
            self.finish(urb, 0, len(data))

    def gone(self, quiet):
        self.present = False
        if quiet:
            return
        for urb in self.in_urbs + self.stuck_out:
            self.finish(urb, -ESHUTDOWN, 0)
        self.in_urbs, self.stuck_out = [], []
        self.signal(b"X")

    def vanished(self, handler, client):
        # The program closed its descriptor: the kernel ends that descriptor's URBs with it.
        for queue in (self.in_urbs, self.stuck_out, self.done):
            queue[:] = [u for u in queue if u.client != client]

    def guarded(self, handler, client):
        # An exception must not reach umockdev, which would then answer the call twice: it is
        # logged, and the test that meets it fails on what did not happen.
        try:
            return self.ioctl(handler, client)
        except Exception as e:  # noqa: BLE001
            self.device.log(f"error in the emulation: {e!r}")
            return True

    def ioctl(self, handler, client):
        request = client.get_request()
        arg = client.get_arg()
        if not self.present and request not in (REAPURB, REAPURBNDELAY):
            client.complete(-1, ENODEV)
            return True
        if request == GET_CAPABILITIES:
            arg.resolve(0, 4).update(0, struct.pack("<I", CAP_ZERO_PACKET | CAP_BULK_CONTINUATION |
                                                    CAP_NO_PACKET_SIZE_LIM |
                                                    CAP_REAP_AFTER_DISCONNECT))
        elif request == DISCONNECT_CLAIM:
            if self.driver_bound:
                self.device.log(f"driver {self.device.driver} detached")
                self.driver_bound = False
            self.claim()
        elif request == CLAIMINTERFACE:
            if self.driver_bound:
                client.complete(-1, 16)  # EBUSY
                return True
            self.claim()
        elif request == GETDRIVER:
            if not self.driver_bound:
                client.complete(-1, ENODATA)
                return True
            data = arg.resolve(0, 260)
            data.update(4, self.device.driver.encode() + b"\0")
        elif request == IOCTL:
            sub = struct.unpack_from("<iiQ", bytes(arg.resolve(0, 16).retrieve()))[1]
            if sub == DISCONNECT and self.driver_bound:
                self.device.log(f"driver {self.device.driver} detached")
                self.driver_bound = False
            elif sub == CONNECT and self.device.driver:
                self.driver_bound = True
        elif request == RELEASEINTERFACE:
            self.claimed = False
        elif request == SUBMITURB:
            return self.submit(client, arg)
        elif request == DISCARDURB:
            return self.discard(client)
        elif request in (REAPURB, REAPURBNDELAY):
            return self.reap(client, arg)
        elif request not in (SETINTERFACE, SETCONFIGURATION, RESET, CLEAR_HALT):
            client.complete(-1, ENOTTY)
            return True
        client.complete(0, 0)
        return True

    def claim(self):
        self.claimed = True
        if not self.told_open:
            self.told_open = True
            # Once libusb listens; on the next turn so the claim is answered first.
            GLib.idle_add(lambda: (self.device.opened(), False)[1])

    def submit(self, client, arg):
        urb_data = arg.resolve(0, URB_SIZE)
        raw = bytes(urb_data.retrieve())
        kind, endpoint = raw[0], raw[1]
        length = struct.unpack_from("<i", raw, 24)[0]
        buffer = urb_data.resolve(16, length) if length else None
        urb = Urb(client, urb_data, buffer, endpoint, length, kind)
        client.complete(0, 0)
        if kind == URB_CONTROL:
            self.control(urb)
        elif endpoint == IN_EP:
            self.in_urbs.append(urb)
            self.feed()
        elif endpoint == OUT_EP:
            frame = bytes(buffer.retrieve()) if buffer else b""
            if self.device.deaf:
                self.device.log("note deaf, OUT not taken " + hexs(frame))
                self.stuck_out.append(urb)
                return True
            if self.device.ackfirst:
                # The answer is reaped before the transfer that caused it.
                self.device.out(frame)
                self.finish(urb)
            else:
                self.finish(urb)
                self.device.out(frame)
        else:
            self.finish(urb, -EPIPE, 0)
        return True

    def control(self, urb):
        setup = bytes(urb.buffer.retrieve()[:8])
        request_type, request, value, index, length = struct.unpack("<BBHHH", setup)
        reply = None
        if request_type == 0x80 and request == 6 and value >> 8 == 3:
            which = value & 0xFF
            texts = {1: "X10 Wireless Technology Inc", 2: self.device.product_name,
                     3: self.device.serial}
            if which == 0:
                reply = bytes([4, 3, 0x09, 0x04])
            elif which in texts:
                text = texts[which].encode("utf-16-le")
                reply = bytes([2 + len(text), 3]) + text
        if reply is None:
            self.finish(urb, -EPIPE, 0)
            return
        reply = reply[:length]
        urb.buffer.update(8, reply)
        self.finish(urb, 0, len(reply))

    def discard(self, client):
        # The argument is the URB's address in the program.
        address = struct.unpack("<Q", bytes(client.get_arg().retrieve())[:8])[0]
        for queue in (self.in_urbs, self.stuck_out):
            for urb in queue:
                if urb.client == client and urb.data.client_addr == address:
                    client.complete(0, 0)
                    if self.device.nodiscard:
                        self.device.log("note cancel not given back")
                        return True
                    queue.remove(urb)
                    self.finish(urb, -ENOENT, 0)
                    return True
        client.complete(-1, EINVAL)
        return True

    def reap(self, client, arg):
        mine = [u for u in self.done if u.client == client]
        if not mine:
            client.complete(-1, EAGAIN if self.present else ENODEV)
            return True
        urb = mine[0]
        self.done.remove(urb)
        urb.data.update(4, struct.pack("<i", urb.status))
        urb.data.update(28, struct.pack("<i", urb.actual))
        arg.resolve(0, 8).set_ptr(0, urb.data)
        client.complete(0, 0)
        return True


class Replay:
    """A USBTrace file played by a device: its IN frames sent after the OUT frames before them."""

    def __init__(self, path, device):
        self.device = device
        self.steps = []
        with open(path) as f:
            for line in f:
                words = line.split()
                # "# send A,1,ON ~A~1~ON;OK": the user gave a command here.
                if words[:2] == ["#", "send"]:
                    self.steps.append(("send", b""))
                # "2024-01-02 10:11:12.345 out 04 66"
                elif len(words) >= 4 and words[2] in ("in", "out"):
                    self.steps.append((words[2], bytes(int(x, 16) for x in words[3:])))
                # The adapter pulled, and plugged in again (the program then opens it anew).
                elif words[2:] == ["unplugged"]:
                    self.steps.append(("unplug", b""))
                elif words[2:] == ["plugged", "in", "again"]:
                    self.steps.append(("replug", b""))
        self.at = 0
        self.sends = 0

    def start(self):
        self.run()

    def run(self):
        while self.at < len(self.steps) and self.steps[self.at][0] != "out":
            kind, data = self.steps[self.at]
            self.at += 1
            if kind == "in":
                self.device.send_in(data)
            elif kind == "send":
                self.sends += 1
                self.device.log(f"replay ready for send {self.sends}")
            elif kind == "unplug":
                # Pulled once the program has taken what came before (it listens again), as a
                # person pulls it seconds later; then played on.
                GLib.timeout_add(10, self.pull)
                return
            else:
                # Played on from the next opening (start()), on the loop's next turn: this may
                # run inside an ioctl's answer.
                GLib.idle_add(lambda: (self.device.plug(), False)[1])
                return
        if self.at == len(self.steps):
            self.device.log("replay done")
            self.at += 1

    def pull(self):
        s = self.device.session
        if s.in_data or not s.in_urbs or any(u.endpoint == IN_EP for u in s.done):
            return True  # asked again in 10 ms
        self.device.unplug()
        self.run()
        return False

    def out(self, frame):
        if self.at >= len(self.steps):
            self.device.log("replay after the end got " + hexs(frame))
            return
        expected = self.steps[self.at][1]
        # A CM15A's clock frame (9B and seven bytes) holds the time it was sent at.
        clock = frame[:1] == expected[:1] == b"\x9b" and len(frame) == len(expected)
        if frame != expected and not clock:
            self.device.log(f"replay expected {hexs(expected)} got {hexs(frame)}")
        self.at += 1
        self.run()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--control", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--replay")
    parser.add_argument("devices", nargs="+")
    args = parser.parse_args()
    emulation = Emulation(args)
    for signal in (2, 15):  # SIGINT, SIGTERM: the test is over
        GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal, lambda: (emulation.loop.quit(), False)[1])
    emulation.loop.run()

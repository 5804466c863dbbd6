#include "tools/x10sim/options.h"

#include <vector>

#include "tools/x10sim/console.h"
#include "tools/x10sim/rf_commands.h"
#include "tools/x10sim/x10_codes.h"

namespace domira::x10sim {

namespace {

std::string applyOption(const std::string& name, const std::string& value, Options& o) {
    if (name == "--interface") {
        std::string v = upper(value);
        if (v == "CM11A" || v == "CM10A")
            o.model = Model::Cm11a;
        else if (v == "CP10A")
            o.model = Model::Cp10a;
        else if (v == "CP290")
            o.model = Model::Cp290;
        else if (v == "CM15A")
            o.model = Model::Cm15a;
        else if (v == "CM19A")
            o.model = Model::Cm19a;
        else if (v == "W800RF32" || v == "W800RF32A")
            o.model = Model::W800rf32;
        else if (v == "CM17A")
            o.model = Model::Cm17a;
        else if (v == "MR26A" || v == "MR26")
            o.model = Model::Mr26a;
        else
            return "--interface takes cm11a, cp10a, cp290, cm15a, cm19a, cm17a, w800rf32 or mr26a";
    } else if (name == "--relay") {
        for (char c : value) {
            if (c == ',')
                continue;
            auto h = parseHouse(std::string(1, c));
            if (!h)
                return "--relay takes house letters, e.g. A,B";
            o.relay[static_cast<std::size_t>(*h)] = true;
        }
    } else if (name == "--kind") {
        std::string spaced = value;
        for (char& c : spaced)
            if (c == '=' || c == ',' || c == ':')
                c = ' ';
        Words w = splitWords(spaced);
        if (w.empty() || w.size() % 2 != 0)
            return "--kind takes ADDRESS=KIND, e.g. A1=lamp2way,A2=appliance";
        for (std::size_t i = 0; i < w.size(); i += 2) {
            KindSetting k;
            if (std::string e = parseKindSetting(w[i], w[i + 1], k); !e.empty())
                return "--kind: " + e;
            o.kinds.push_back(k);
        }
    } else if (name == "--link") {
        o.link = value;
    } else if (name == "--fault") {
        std::string spaced = value;
        for (char& c : spaced)
            if (c == ':' || c == '=' || c == ',')
                c = ' ';
        return parseFaults(splitWords(spaced), o.faults);
    } else if (name == "--house") {
        auto h = parseHouse(value);
        if (!h)
            return "--house takes a letter A..P";
        o.house = *h;
    } else if (name == "--cp10a-status") {
        auto b = parseHexByte(value);
        if (!b)
            return "--cp10a-status takes a byte in hex";
        o.cp10aStatus = *b;
    } else if (name == "--clock") {
        int h = 0, m = 0, s = 0;
        if (!parseTimeOfDay(value, h, m, s))
            return "--clock takes HH:MM or HH:MM:SS";
        o.clock = value;
    } else {
        return "unknown option " + name + " (try --help)";
    }
    return {};
}

} // namespace

std::string parseOptions(int argc, char** argv, Options& options) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name == "--version") {
            options.version = true;
            continue;
        }
        std::string value;
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return name.rfind("--", 0) == 0 ? name + " needs a value"
                                            : "unexpected argument " + name;
        }
        if (std::string error = applyOption(name, value, options); !error.empty())
            return error;
    }
    return {};
}

std::string modelName(Model model) {
    switch (model) {
    case Model::Cm11a:
        return "CM11A";
    case Model::Cp10a:
        return "CP10A";
    case Model::Cp290:
        return "CP290";
    case Model::Cm15a:
        return "CM15A";
    case Model::Cm19a:
        return "CM19A";
    case Model::W800rf32:
        return "W800RF32A";
    case Model::Cm17a:
        return "CM17A";
    case Model::Mr26a:
        return "MR26A";
    }
    return {};
}

std::string versionText() {
    return "x10sim (Domira) " DOMIRA_VERSION "\n";
}

std::string helpText() {
    std::string text =
        R"(Usage: x10sim [--interface cm11a|cp10a|cp290|cm15a|cm19a|cm17a|w800rf32|mr26a]
              [options]

x10sim pretends to be an X10 computer interface (CM11A, CP10A or CP290) on a
pseudo-terminal, so that Domira can be run and tested without hardware. It
answers every message Domira sends, keeps the state of the lamp modules and a
clock of its own, and can be told on its standard input to send polls and
uploads of heard traffic, or to misbehave.

Options:
  --interface MODEL   cm11a (the default; cm10a is the same), cp10a, cp290,
                      w800rf32 and mr26a (the RF receivers, on a pseudo-terminal), the
                      USB interfaces cm15a and cm19a on a simulated USB socket,
                      or cm17a (the RF transmitter on a port's modem lines) on
                      a simulated line socket
  --link PATH         also make PATH a symbolic link to the device (a stale
                      link is replaced; the link is removed at exit)
  --house L           monitored house code of the CM11A/CP10A, base house
                      code of the CP290 (default A)
  --relay HOUSES      the CM15A puts RF commands for these houses on the
                      power line as well, e.g. --relay A,B
  --kind A1=KIND,...  the kind of module at an address (default lamp):
                      lamp (comes on full from off, keeps its level on ON
                      while on, ignores All Lights Off), wallswitch (answers
                      All Lights Off too), lamp2way (comes back at its last
                      level), socket and appliance (never dim; an appliance
                      answers All Units Off only)
  --cp10a-status HEX  the CP10A's status byte in its status reply (default 2A)
  --clock HH:MM[:SS]  start the interface clock at this time of day
                      (default: the host's local time)
  --fault F           start with a fault, as the fault command (late:2)
  --help, --version

Using it with Domira:
  1. Start it:  x10sim --interface cm11a
     The first line it prints is the device, e.g. /dev/pts/7. Or give it a
     fixed name:  x10sim --interface cm11a --link /tmp/x10sim </dev/null &
  2. In Domira.INI (beside the domira program) map a port to it:
         [Ports]
         COM1=/dev/pts/7            (or COM1=/tmp/x10sim)
     and choose the same interface and CommPort 1 in Domira's Options.
  The USB interfaces: x10sim --interface cm15a --link /tmp/cm15a makes a
  Unix socket at /tmp/cm15a (default: /tmp/x10sim-PID.usb; the first line
  printed is its path) and Domira opens it with [Ports] USB=sim:/tmp/cm15a.
  Each USB transfer is one frame on it: a length byte (1..64), then the bytes.
  The CM17A: x10sim --interface cm17a --link /tmp/cm17a makes a Unix socket
  at /tmp/cm17a (default: /tmp/x10sim-PID.lines) and Domira opens it with
  [Ports] COM2=lines:/tmp/cm17a. Each byte on it is one setting of the modem
  lines, bit 0 DTR and bit 1 RTS; x10sim decodes the bits into frames and logs
  "rx D5 AA 60 00 AD" and "rf sent RF~A~1~ON~" for each one.
  Domira may close and reopen the port as often as it likes; the device stays
  until x10sim ends. x10sim ends on "quit", SIGTERM or SIGINT, not at the end
  of its input, so it can run in the background with </dev/null.

Commands on standard input, one a line (each answered "ok ..." or "error ..."):
  fault F...          none | silent | late SECONDS | short | badsum | status0 |
                      echo; several may be given; each fault command replaces
                      the set. silent: answer nothing; late: hold every answer
                      back SECONDS (fractions allowed); short: only the first
                      half of a multi-byte answer, nothing of a 1-byte one;
                      badsum: checksum bytes inverted; status0: CP290 status
                      byte 0 (power failure); echo: send every received byte
                      back before answering. Faults touch answers only, not
                      polls, reports or raw bytes.
  raw HEX...          send these bytes as they stand, e.g. raw 33
  state               list every module that is on, then "state end"
  kind A1 KIND        the module at A1 is of this kind from now on (--kind)
  clock               show the interface clock
  setclock HH:MM[:SS] set the interface clock's time of day
  quit                end
 CM11A and CP10A:
  poll HEX...         send 5A; when Domira answers C3, send these upload bytes
                      (size, mask, data), e.g. poll 03 02 66 62
  heard TOKEN...      the same, with the upload built from heard traffic:
                      A1 an address; A:ON a function (AUOFF ALON ON OFF DIM
                      BRIGHT ALOFF EXT HAIL HAILACK PRESET1 PRESET2 EXTDATA
                      STATUSON STATUSOFF STATUSREQ); A:DIM:105 and A:BRIGHT:105
                      carry a brightness byte 0..210; A:EXT:5:49 two bytes.
                      e.g. heard A1 A:ON   sends 5A, then after C3: 03 02 66 62
  extrapolls N        from now on answer each C3 with N more 5A first
  powerfail [N]       power-fail poll (A5 CM11A, A6 CP10A), once a second,
                      N times at most (1..5, default 5), until Domira sets
                      the clock. A repeat that waits unread when Domira sets
                      the clock is read by Domira as the clock's checksum;
                      powerfail 1 avoids that.
  filterfail          CP10A input-filter-fail poll F3
  eeprom              list the stored program Domira wrote (blocks FB, address,
                      16 bytes): one line per timer and macro initiator with the
                      macros they start. Each minute by the interface clock the
                      timers whose day, year day and time have come run their
                      macro (a security event 0-60 minutes later), change the
                      modules and send 5B and the macro's address
 CM15A, CM19A, W800RF32A, MR26A (the RF they hear; the MR26A hears standard
 commands only):
@RF@ CM15A, CM19A:
  unplug              pull the adapter: the connection closes and the socket
                      is gone until replug
  replug              plug it in again
  silent on|off       the CM15A answers no command (as one that hangs)
  rawbytes HEX...     bytes on the socket as they stand, without the length
                      byte of a frame (a broken frame), e.g. rawbytes 05
 CP290:
  report FUNC HOUSE [UNIT...]  send a 12-byte report of a transmitted command;
                      FUNC AUOFF ALON ON OFF DIM XLIGHT ALOFF or a code 0..15,
                      e.g. report ON A 1 3
 Polls and reports wait until no exchange with Domira is under way. Modules
 change only by Domira's commands and the stored program; heard and reported
 traffic changes none.

Output, one line per event after the device line:
  rx 04 66            bytes received from Domira, one line per message
  tx 6A               bytes sent to Domira
  echo 04 66          bytes reflected by the echo fault
  module A1 ON level 22        a module changed by Domira's command; level is
  module B3 DIM 4 level 18     the brightness in dim steps 0..22 (0 when off).
  module A AUOFF               house-wide functions name the house only;
  module A ON no unit selected a function with no address before it.
                      CP290 DIM n: dim to brightness n of 15.
  clock set 13:25:40 day 0x04 yday 299 house A [status 0x2A]
                      Domira set the CM11A/CP10A clock (day: the weekday mask
                      as sent, Sunday 0x01 .. Saturday 0x40)
  clock set 07:30:00 day 0x40  Domira set the CP290 clock (Monday 0x01 ..
                      Sunday 0x40)
  clock 13:25:40 Tue yday 299  the interface clock (clock, setclock)
  state A1 ON level 22         one module that is on (state), then: state end
  eeprom block 0x0010 written  Domira stored 16 bytes of program there
  timer 18:30:00 starts macro 29   a stored timer's time came
  macro 29 sends A3 ON         a stored macro's element went on the line
  note ...            what the simulator did not do, and why
  ok ... / error ...  the answer to a command
)";
    text.replace(text.find("@RF@"), 4, rfCommandHelp());
    return text;
}

} // namespace domira::x10sim

#include "tools/x10sim/usb_simulator.h"

#include "tools/x10sim/console.h"
#include "tools/x10sim/rf_codes.h"
#include "tools/x10sim/rf_commands.h"

namespace domira::x10sim {

namespace {

// The CM15A's frames: Ready once a command is on the line, the request for its clock, and the
// headers of what it is given (RF to send, the clock).
constexpr std::uint8_t Ready = 0x55;
constexpr std::uint8_t ClockWanted = 0xA5;
constexpr std::uint8_t RfSend = 0xEB;
constexpr std::uint8_t SetClock = 0x9B;

// What a CM19A is given after it is opened before it reports what it hears.
const Bytes Cm19aStartup[] = {{0x80, 0x01, 0x00, 0x20, 0x14}, {0x83, 0x01, 0x00, 0x20, 0x14}};

int houseOf(std::uint8_t code) {
    return indexOfX10Code(static_cast<std::uint8_t>(code >> 4));
}

} // namespace

UsbSimulator::UsbSimulator(const Options& options, UsbSocket& socket, EventLog& log)
    : model_(options.model), socket_(socket), log_(log), modules_(log), relay_(options.relay) {
    for (const KindSetting& k : options.kinds)
        modules_.setKind(k);
    if (options.clock) {
        int h = 0, m = 0, s = 0;
        parseTimeOfDay(*options.clock, h, m, s);
        clock_.setTimeOfDay(h, m, s);
    }
}

void UsbSimulator::connected() {
    log_.line("plugged in");
    // A CM15A without its clock asks for it as soon as it is on the bus.
    if (cm15a()) {
        log_.line("tx " + hexBytes({ClockWanted}));
        socket_.send({ClockWanted});
    }
}

void UsbSimulator::frameFromDomira(const Bytes& f) {
    log_.line("rx " + hexBytes(f));
    if (cm15a()) {
        if (f.size() == 6 && f[0] == RfSend)
            rfSent(Bytes(f.begin() + 1, f.end()));
        else if (f.size() == 8 && f[0] == SetClock)
            clockSet(f);
        else
            powerLine(f);
        return;
    }
    for (const Bytes& startup : Cm19aStartup)
        if (f == startup)
            return;
    rfSent(f);
}

void UsbSimulator::powerLine(const Bytes& f) {
    std::uint8_t header = f.empty() ? 0 : f[0];
    if (f.size() == 2 && header == 0x04) {
        modules_.address(houseOf(f[1]), indexOfX10Code(f[1] & 0x0F) + 1);
    } else if (f.size() == 2 && (header & 0x07) == 0x06) {
        modules_.x10Function(houseOf(f[1]), f[1] & 0x0F, header >> 3);
    } else if (f.size() == 5 && header == 0x07) {
        modules_.address(houseOf(f[1]), indexOfX10Code(f[2] & 0x0F) + 1);
        modules_.x10Function(houseOf(f[1]), ExtendedCode, 0);
    } else {
        log_.line("note not a command, no answer");
        return;
    }
    // On the power line now: Ready.
    ready();
}

void UsbSimulator::ready() {
    if (silent_) {
        log_.line("note silent, no answer");
        return;
    }
    log_.line("tx " + hexBytes({Ready}));
    socket_.send({Ready});
}

void UsbSimulator::clockSet(const Bytes& f) {
    int hours = f[3] * 2 + (f[2] >= 60 ? 1 : 0);
    int minutes = f[2] % 60;
    clock_.setTimeOfDay(hours, minutes, f[1]);
    log_.line("clock set " + timeText(hours, minutes, f[1]) + " day " + hexByte(f[5]) + " house " +
              std::string(1, houseLetter(houseOf(f[6]))));
}

void UsbSimulator::rfSent(const Bytes& payload) {
    std::optional<rf::Standard> c;
    if (payload.size() == 5 && payload[0] == rf::StandardReport)
        c = rf::standardOf({payload[1], payload[2], payload[3], payload[4]});
    if (!c) {
        log_.line("note not an RF command, not sent");
        return;
    }
    log_.line("rf sent " + rf::standardText(*c));
    if (cm15a())
        ready();
}

void UsbSimulator::commandLine(const std::string& line) {
    answerLine(log_, line,
               [this](const Words& words, std::string& error) { return command(words, error); });
}

bool UsbSimulator::command(const Words& words, std::string& error) {
    const std::string& verb = words[0];
    if (verb == "unplug") {
        socket_.unplug();
        log_.line("unplugged");
    } else if (verb == "replug") {
        try {
            socket_.replug();
        } catch (const std::exception& e) {
            error = e.what();
        }
    } else if (verb == "silent" && words.size() == 2 && (words[1] == "on" || words[1] == "off")) {
        silent_ = words[1] == "on";
    } else if (verb == "silent") {
        error = "silent takes on or off";
    } else if (verb == "state") {
        modules_.printState();
    } else if (verb == "kind") {
        KindSetting k;
        error = words.size() == 3 ? parseKindSetting(words[1], words[2], k) : "kind needs A1 KIND";
        if (error.empty())
            modules_.setKind(k);
    } else if (verb == "clock") {
        log_.line("clock " + clock_.describe());
    } else if (verb == "rawbytes") {
        std::optional<Bytes> bytes = parseHexBytes(words, 1, error);
        if (!bytes)
            return true;
        if (bytes->empty())
            error = "rawbytes needs bytes in hex";
        else
            socket_.sendUnframed(*bytes);
    } else if (verb == "raw") {
        std::optional<Bytes> bytes = parseHexBytes(words, 1, error);
        if (!bytes)
            return true;
        if (bytes->empty() || bytes->size() > UsbSocket::MaxFrame)
            error = "raw needs 1 to 64 bytes in hex";
        else
            socket_.send(*bytes);
    } else if (verb == "quit") {
        quit_ = true;
    } else {
        auto t = parseRfCommand(words, error);
        if (!t)
            return false;
        if (error.empty())
            hear(words, error);
    }
    return true;
}

void UsbSimulator::hear(const Words& words, std::string& error) {
    auto t = parseRfCommand(words, error);
    Bytes report = rf::usbReport(t->bytes, t->sensor);
    if (cm15a())
        report.insert(report.begin(), rf::Cm15aRfReport);
    log_.line("rf heard " + t->text);
    if (!socket_.connected())
        log_.line("note nobody connected, not reported");
    socket_.send(report);
    // The relay puts a remote's command for a relayed house on the power line as well.
    if (cm15a() && t->standard && relay_[t->standard->house]) {
        const rf::Standard& c = *t->standard;
        if (c.unit > 0)
            modules_.address(c.house, c.unit);
        static constexpr std::array<int, 4> Codes = {On, Off, Dim, Bright};
        modules_.x10Function(c.house, Codes[static_cast<std::size_t>(c.button)], 2);
    }
}

} // namespace domira::x10sim

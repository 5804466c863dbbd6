#include "core/web/application_page.h"

#include "core/drivers/interface_traits.h"
#include "core/engine/command_interface.h"
#include "core/engine/domira.h"
#include "core/modules/module_kinds.h"
#include "core/modules/rf_devices.h"
#include "core/mqtt/application_bridge.h"
#include "core/mqtt/dimming.h"
#include "core/settings/port_map.h"
#include "core/x10/address.h"
#include "core/x10/code_tables.h"
#include "platform/profile_file.h"
#include "platform/small_file.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace domira::web {

namespace {

// A certificate chain or a key, and a password: a few kilobytes at most.
constexpr size_t MaxSecretFileBytes = 65536;
constexpr size_t MaxPasswordFileBytes = 4096;

// The widget follows from what the kind does, so a new kind needs no change here.
Control ControlOf(ModuleType type) {
    const ModuleKind& kind = KindOf(type);
    if (type == ModuleType::Unknown)
        return Control::Unknown;
    // A sensor reports its state and takes no command: no switch for it.
    if (kind.hub == HubShape::BinarySensor)
        return Control::Sensor;
    if (!kind.keepsState)
        return Control::Remote;
    return kind.dims ? Control::Dimmer : Control::Switch;
}

std::string LocalTime(const LocalDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year % 10000, t.month % 100,
                  t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
    return text;
}

} // namespace

ApplicationPage::ApplicationPage(Domira& app, HttpServer& server) : app_(app), server_(server) {
    WebSettingsRead read = ReadWebSettings(ProfileFile(app.state.iniPath));
    for (const std::string& problem : read.problems)
        log(problem);
    settings_ = read.settings;
    if (!enabled())
        return;
    page_ = std::make_unique<WebPage>(*this, server, app.platform.timers, settings_.tls,
                                      [this](const std::string& line) { log(line); });
    ModuleTable& table = app.modules.table();
    table.changeObservers.push_back([this](const Module& m) { page_->moduleChanged(view(m)); });
    // The bridge to the hub may have taken the one hook already; both hear every function.
    table.onFunctionHeard = [this, earlier = table.onFunctionHeard](int house, int unit,
                                                                    int function) {
        if (earlier)
            earlier(house, unit, function);
        if (unit < 0)
            return;
        Heard& h = heard_[AddressText(house, unit)];
        h.at = LocalTime(app_.platform.clock.now());
        h.function = FunctionName(function);
        const Module* m = app_.modules.table().find(house, unit);
        Module only;
        only.house = house;
        only.unit = unit;
        page_->moduleChanged(view(m ? *m : only));
    };
    RfDeviceTable& devices = app.modules.rfDevices();
    devices.changeObservers.push_back(
        [this](const RfDeviceState& d, const std::string&) { page_->moduleChanged(view(d)); });
    devices.eventObservers.push_back(
        [this](const RfDeviceState& d, const std::string&) { page_->moduleChanged(view(d)); });
    app.status.observeLabel([this](const std::string&) { page_->statusChanged(); });
    app.schedule.planObservers.push_back([this] { page_->scheduleChanged(); });
    app.status.observeHeld([this](const std::string&) { page_->statusChanged(); });
    // A pulled adapter shows in the header at once, not with the next label.
    app.interfaceObservers.push_back([this](bool) { page_->statusChanged(); });
    app.transmissionLog.onAppend =
        [this, earlier = app.transmissionLog.onAppend](const std::string& line) {
            if (earlier)
                earlier(line);
            page_->logLine(line);
        };
}

void ApplicationPage::start() {
    if (!enabled())
        return;
    HttpServerOptions options;
    options.host = settings_.host;
    options.port = settings_.port;
    options.tls = settings_.tls;
    if (settings_.tls) {
        for (auto [key, path, pem] : {std::tuple{"CertFile", &settings_.certFile, &options.certPem},
                                      std::tuple{"KeyFile", &settings_.keyFile, &options.keyPem}}) {
            BoundedRead read = ReadBoundedFile(*path, MaxSecretFileBytes);
            if (read.status != BoundedRead::Status::Read) {
                log(std::string("cannot read [Web] ") + key + "=" + *path + ": " +
                    (read.status == BoundedRead::Status::Missing ? "it does not exist"
                                                                 : read.problem) +
                    "; the web page stays off");
                return;
            }
            *pem = std::move(read.text);
        }
    }
    if (std::string problem = server_.start(options); !problem.empty()) {
        // The library's TLS trouble is the files' (a certificate that is not the key's).
        if (problem.rfind("TLS: ", 0) == 0)
            problem = "[Web] CertFile=" + settings_.certFile + " and KeyFile=" + settings_.keyFile +
                      " cannot serve TLS: " + problem.substr(5);
        log("cannot serve the web page on " + settings_.listen + ": " + problem);
        return;
    }
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    std::vector<std::string> names = settings_.hosts;
    names.push_back(name);
    // How a home network's browsers find a machine by its name (mDNS).
    if (name[0] && !std::strchr(name, '.'))
        names.push_back(std::string(name) + ".local");
    page_->checkHosts(HostCheck(settings_.host, names));
    readPassword(true);
    std::string scheme = settings_.tls ? "https://" : "http://";
    log("serving the web page on " + scheme + settings_.listen + "/");
    if (!settings_.tls && !settings_.loopback())
        log("the web page on " + settings_.listen +
            " has no TLS: passwords and commands cross the network in the clear");
}

void ApplicationPage::log(const std::string& line) {
    // Also where a service's journal keeps it.
    std::fprintf(stderr, "domira: web: %s\n", ShownText(line).c_str());
    app_.transmissionLog.write(LogSource::Web, line);
}

PageModule ApplicationPage::view(const Module& m) const {
    PageModule p;
    p.address = m.address();
    p.name = m.name;
    p.kind = std::string(TypeWord(m.type));
    p.control = ControlOf(m.type);
    p.state = std::string(StateWord(m.state));
    p.level = m.percent();
    p.source = std::string(SourceWord(m.source));
    if (auto it = heard_.find(p.address); it != heard_.end()) {
        p.lastHeard = it->second.at;
        p.lastFunction = it->second.function;
    }
    return p;
}

// A security device as the page shows it: its state, since when, its battery and, for a
// remote, its last button. Its source is "heard": nothing else changes it.
PageModule ApplicationPage::view(const RfDeviceState& d) const {
    PageModule p;
    p.address = d.address();
    p.name = d.device.name;
    p.kind = RfKindWord(d.device.kind);
    p.control = d.device.kind == RfDeviceKind::SecurityRemote ? Control::Remote : Control::Sensor;
    p.state = d.device.kind == RfDeviceKind::SecurityRemote ? "unknown" : d.state;
    p.source = d.lastHeard ? "heard" : "";
    if (d.lastHeard)
        p.lastHeard = LocalTime(*d.lastHeard);
    p.lastFunction = d.lastButton;
    if (d.since && d.device.kind != RfDeviceKind::SecurityRemote)
        p.since = LocalTime(*d.since);
    if (d.lastHeard)
        p.battery = d.lowBattery ? "low" : "ok";
    return p;
}

std::vector<PageModule> ApplicationPage::modules() {
    std::vector<PageModule> list;
    std::map<std::string, bool> shown;
    for (const Module& m : app_.modules.table().modules()) {
        list.push_back(view(m));
        shown[list.back().address] = true;
    }
    // A remote's buttons leave no state in the table; the page still lists what it heard.
    for (const auto& [address, heard] : heard_) {
        std::optional<HouseUnit> at = ParseHouseUnit(address, LetterCase::Either);
        if (shown.count(address) || !at)
            continue;
        Module only;
        only.house = at->house;
        only.unit = at->unit;
        list.push_back(view(only));
    }
    for (const RfDeviceState& d : app_.modules.rfDevices().devices())
        list.push_back(view(d));
    return list;
}

std::string ApplicationPage::label() {
    return app_.status.label();
}

std::string ApplicationPage::interfaceState() {
    const State& s = app_.state;
    const InterfaceTraits& traits = TraitsOf(s.interfaceType);
    std::string text = InterfaceName(s.interfaceType) + " on ";
    if (traits.linkKind == LinkKind::Usb) {
        // The device as [Ports] USB names it: the first of its model, a bus path or serial
        // number, or the simulator's socket.
        std::string device = UsbForPorts(s.iniPath).device;
        text += device.empty() ? "USB" : device.starts_with("sim:") ? device : "USB " + device;
    } else {
        text += "COM" + std::to_string(s.commPort);
    }
    if (s.suspended)
        text += ", suspended";
    else if (app_.link.portError > 0)
        text += ", port error " + std::to_string(app_.link.portError);
    else if (!app_.interfaceAnswers)
        text += ", not answering";
    // Commands typed here wait meanwhile: say why.
    if (!app_.status.held().empty())
        text += ", " + app_.status.held();
    return text;
}

std::vector<std::string> ApplicationPage::logTail(size_t lines) {
    const std::vector<std::string>& all = app_.transmissionLog.lines();
    size_t from = all.size() > lines ? all.size() - lines : 0;
    return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
}

bool ApplicationPage::execute(const std::string& command) {
    return !ExecuteFromBus(app_, command, CommandSource::Web);
}

std::string ApplicationPage::setModule(const ModuleRequest& request) {
    if (std::optional<uint8_t> id = rf::ParseSecurityAddress(request.address)) {
        const RfDeviceState* d = app_.modules.rfDevices().find(*id);
        if (d && d->device.kind == RfDeviceKind::SecurityRemote)
            return "a security remote cannot be switched";
        if (d)
            return "a sensor cannot be switched";
    }
    std::optional<HouseUnit> at = ParseHouseUnit(request.address, LetterCase::Either);
    if (!at)
        return "not an address: " + request.address.substr(0, 8);
    const Module* found = app_.modules.table().find(at->house, at->unit);
    Module m;
    if (found)
        m = *found;
    m.house = at->house;
    m.unit = at->unit;
    if (const Control control = ControlOf(m.type); control == Control::Remote)
        return "a remote cannot be switched";
    else if (control == Control::Sensor)
        return "a sensor cannot be switched";
    if (request.level && (m.type == ModuleType::Unknown || !KindOf(m.type).dims))
        return "only a lamp that dims has a level";
    mqtt::SetRequest wanted{request.on, request.level};
    // Levels are counted as the bridge counts them: by the interface's command set.
    auto scheme = TraitsOf(app_.state.interfaceType).commands == CommandSet::Cp290
                      ? mqtt::DimScheme::Levels16
                      : mqtt::DimScheme::Steps22;
    for (const std::string& command : mqtt::CommandsFor(mqtt::ViewOf(m), wanted, scheme))
        if (!execute(command))
            return "the program refused " + command;
    return {};
}

std::string ApplicationPage::password() {
    return readPassword(false);
}

std::string ApplicationPage::readPassword(bool atStart) {
    const std::string& path = settings_.passwordFile;
    BoundedRead read = ReadBoundedFile(path, MaxPasswordFileBytes);
    std::string line = read.text.substr(0, read.text.find('\n'));
    std::fill(read.text.begin(), read.text.end(), '\0');
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::string problem = read.status == BoundedRead::Status::Missing   ? "it does not exist"
                          : read.status == BoundedRead::Status::Refused ? read.problem
                          : line.empty()                                ? "its first line is empty"
                                                                        : "";
    if (!problem.empty()) {
        // Said at start, and at the first login that finds it, until the file gives a password
        // again: not for every login that tries.
        if (atStart || !passwordProblemSaid_)
            log("cannot read the password file " + path + ": " + problem + "; nobody can log in");
        passwordProblemSaid_ = !atStart;
        return {};
    }
    passwordProblemSaid_ = false;
    if (atStart && read.othersCanRead)
        log("the password file " + path +
            " can be read by every user of this machine; to "
            "keep it private: chmod 600 " +
            path);
    return line;
}

int64_t ApplicationPage::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::vector<PageScheduleEntry> ApplicationPage::schedule() {
    std::vector<PageScheduleEntry> entries;
    for (const ScheduleRow& r : app_.schedule.rows())
        entries.push_back({r.name, r.next, r.when, r.command});
    return entries;
}

} // namespace domira::web

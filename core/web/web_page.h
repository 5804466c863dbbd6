#pragma once

#include "core/web/sessions.h"
#include "core/web/web_settings.h"
#include "platform/http_server.h"
#include "platform/timer.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace domira::web {

// How the page shows a module: the widget follows from what the program knows of its kind.
enum class Control { Dimmer, Switch, Sensor, Remote, Unknown };
std::string_view ControlWord(Control control); // "dimmer", "switch", "sensor", "remote", "unknown"

// One module as the page shows it.
struct PageModule {
    std::string address; // "A1"
    std::string name;    // empty for an address only heard
    std::string kind;    // the program's word for what it is
    Control control = Control::Unknown;
    std::string state;        // "on", "off", "unknown", or a sensor's own word
    int level = -1;           // 0..100 %, -1 while not known
    std::string source;       // "sent", "heard", ... of the last change
    std::string lastHeard;    // when it was last heard, as local time "2026-12-20 15:04:16"
    std::string lastFunction; // the last function heard for it ("ON", "DIM", ...)
    std::string since;        // a sensor's: since when its state holds, as local time
    std::string battery;      // a security device's: "low" or "ok"; empty while not known
};

// One entry of the schedule as the page lists it.
struct PageScheduleEntry {
    std::string name;
    std::string next; // local time "2027-01-04 16:40:53"; "-" when it will not run
    std::string when;
    std::string command;
};

// A change the page asks for one module.
struct ModuleRequest {
    std::string address;
    bool on = false;
    std::optional<int> level; // 0..100 %
};

// What the page needs of the program.
class House {
public:
    virtual ~House() = default;
    virtual std::vector<PageModule> modules() = 0;
    virtual std::string label() = 0;
    virtual std::string interfaceState() = 0;
    virtual std::vector<std::string> logTail(size_t lines) = 0;
    // A command or directive as a bus client sends it; false when the program refused it.
    virtual bool execute(const std::string& command) = 0;
    // Empty when queued, else why not (an unknown address, a level for a switch).
    virtual std::string setModule(const ModuleRequest& request) = 0;
    // The first line of [Web] PasswordFile, read afresh for each login; empty when unreadable.
    virtual std::string password() = 0;
    // Milliseconds on a clock that only moves forward.
    virtual int64_t nowMs() = 0;
    // The schedule's entries; a house without one has none.
    virtual std::vector<PageScheduleEntry> schedule() { return {}; }
};

// The page's rules: its files, the login and sessions, the checks on every change, and the live
// feed. Every refusal answers with its status and, a few a minute at most, a log line.
class WebPage {
public:
    static constexpr size_t LogLines = 20;
    // Logins waiting for their turn: each host's own few, and all of them together.
    static constexpr size_t MaxPendingLogins = 32;
    static constexpr size_t MaxPendingLoginsPerHost = 4;
    static constexpr size_t MaxStreams = 24;
    // Below the server's connections per host, so a host's open pages leave it room to log in.
    static constexpr size_t MaxStreamsPerHost = 6;
    static constexpr int KeepAliveMs = 25000;
    static constexpr int RefusalLinesPerMinute = 20;
    static constexpr const char* CookieName = "domira_session";
    static constexpr const char* TokenHeader = "x-domira-token";

    WebPage(House& house, HttpServer& server, TimerFactory& timers, bool tls,
            std::function<void(const std::string&)> log);
    ~WebPage();
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    // What the program tells every open page.
    void moduleChanged(const PageModule& module);
    void statusChanged();
    void logLine(const std::string& line);
    // The schedule's plan changed: an entry ran, was switched, the clock was set.
    void scheduleChanged();

    size_t openStreams() const { return streams_.size(); }
    // Requests whose Host header it does not allow are refused with 421 from now on.
    void checkHosts(HostCheck check) { hostCheck_ = std::move(check); }

private:
    struct PendingLogin {
        int64_t atMs;
        std::string host;
        HttpRequest request;
        HttpServer::Reply reply;
    };

    void handle(const HttpRequest& request, HttpServer::StreamId stream, HttpServer::Reply reply);
    HttpResponse route(const HttpRequest& request, HttpServer::StreamId stream);
    HttpResponse login(const HttpRequest& request);
    HttpResponse openEvents(const std::string& key, HttpServer::StreamId stream,
                            const std::string& peer);
    bool fromThisPage(const HttpRequest& request) const;
    // The refusal of a change that does not come from the page itself, or nothing.
    std::optional<HttpResponse> refuseForeignChange(const HttpRequest& request,
                                                    const std::string& token);
    HttpResponse refuse(const HttpRequest& request, int status, const std::string& why);
    void queueLogin(const HttpRequest& request, HttpServer::Reply reply);
    void answerDueLogins();
    void armLoginTimer();
    void sweepSessions();
    void broadcast(const std::string& event, const std::string& json);
    void streamClosed(HttpServer::StreamId stream);
    void closeStreamsOf(const std::string& key);
    void updateTimers();
    // Each kind of refusal has its own few lines a minute: a flood of connections cannot hide
    // the wrong passwords, nor a flood of bad requests the connections.
    enum class Refusal { Request, Connection, Login };
    struct RefusalBudget {
        const char* what; // "refusals", as in "12 more refusals in the last minute ..."
        int64_t windowMs = 0;
        int count = 0;
        std::unique_ptr<Timer> timer; // ends a minute whose lines were not all logged
    };
    void logRefusal(const std::string& line, Refusal kind = Refusal::Request);
    void endRefusalWindow(RefusalBudget& budget);

    House& house_;
    HttpServer& server_;
    bool tls_;
    std::function<void(const std::string&)> log_;
    SessionStore sessions_;
    HostThrottles throttles_;
    std::deque<PendingLogin> pendingLogins_; // in no order: each host has its own turns
    std::optional<HostCheck> hostCheck_;
    std::map<HttpServer::StreamId, std::string> streamHosts_;
    std::unique_ptr<Timer> loginTimer_;
    std::unique_ptr<Timer> sweepTimer_; // session expiry and keep-alive, only while in use
    std::map<HttpServer::StreamId, std::string> streams_; // stream -> session key
    RefusalBudget budgets_[3] = {{"refusals", 0, 0, nullptr},
                                 {"refused connections", 0, 0, nullptr},
                                 {"failed logins", 0, 0, nullptr}};
};

} // namespace domira::web

#include "core/web/web_page.h"

#include "core/engine/command_processor.h"
#include "core/engine/transmission_log.h"
#include "core/mqtt/json.h"
#include "core/web/page_files.h"
#include "platform/random_bytes.h"

#include <algorithm>
#include <cmath>

namespace domira::web {

using mqtt::JsonQuote;

std::string_view ControlWord(Control control) {
    switch (control) {
    case Control::Dimmer:
        return "dimmer";
    case Control::Switch:
        return "switch";
    case Control::Sensor:
        return "sensor";
    case Control::Remote:
        return "remote";
    case Control::Unknown:
        break;
    }
    return "unknown";
}

namespace {

std::string ModuleJson(const PageModule& m) {
    return "{\"address\":" + JsonQuote(m.address) + ",\"name\":" + JsonQuote(m.name) +
           ",\"kind\":" + JsonQuote(m.kind) + ",\"control\":" + JsonQuote(ControlWord(m.control)) +
           ",\"state\":" + JsonQuote(m.state) + ",\"level\":" + std::to_string(m.level) +
           ",\"source\":" + JsonQuote(m.source) + ",\"lastHeard\":" + JsonQuote(m.lastHeard) +
           ",\"lastFunction\":" + JsonQuote(m.lastFunction) + ",\"since\":" + JsonQuote(m.since) +
           ",\"battery\":" + JsonQuote(m.battery) + "}";
}

std::string StatusJson(House& house) {
    return "{\"label\":" + JsonQuote(house.label()) +
           ",\"interface\":" + JsonQuote(house.interfaceState()) + "}";
}

// The entries that will run, soonest first: the page lists what comes next.
std::string ScheduleJson(House& house) {
    std::vector<PageScheduleEntry> entries = house.schedule();
    std::erase_if(entries, [](const PageScheduleEntry& e) { return e.next == "-"; });
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const PageScheduleEntry& a, const PageScheduleEntry& b) { return a.next < b.next; });
    std::string json;
    for (const PageScheduleEntry& e : entries)
        json += (json.empty() ? "" : ",") + std::string("{\"name\":") + JsonQuote(e.name) +
                ",\"next\":" + JsonQuote(e.next) + ",\"when\":" + JsonQuote(e.when) +
                ",\"command\":" + JsonQuote(e.command) + "}";
    return "{\"entries\":[" + json + "]}";
}

// Outside text for a log line: at most max bytes, control characters as \xNN.
std::string Printable(const std::string& text, size_t max) {
    return ShownText(text.substr(0, max));
}

HttpResponse Json(int status, const std::string& body) {
    HttpResponse r;
    r.status = status;
    r.contentType = "application/json";
    r.body = body;
    return r;
}

HttpResponse Error(int status, const std::string& why) {
    return Json(status, "{\"error\":" + JsonQuote(why) + "}");
}

// Every answer forbids framing, sniffing and outside resources; the data is never cached.
void AddSafetyHeaders(HttpResponse& r, bool pageFile) {
    r.headers.emplace_back("Content-Security-Policy",
                           "default-src 'self'; frame-ancestors 'none'; base-uri 'none'; "
                           "form-action 'none'");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("Referrer-Policy", "no-referrer");
    r.headers.emplace_back("Cache-Control", pageFile ? "no-cache" : "no-store");
}

// The JSON object of a request body, or nothing.
std::optional<mqtt::JsonValue> BodyObject(const HttpRequest& request) {
    mqtt::JsonResult parsed = mqtt::ParseJson(request.body, 4);
    if (!parsed.value || !parsed.value->isObject())
        return std::nullopt;
    return parsed.value;
}

const std::string* StringField(const mqtt::JsonValue& object, const char* key) {
    auto it = object.object()->find(key);
    return it == object.object()->end() ? nullptr : it->second.string();
}

} // namespace

WebPage::WebPage(House& house, HttpServer& server, TimerFactory& timers, bool tls,
                 std::function<void(const std::string&)> log)
    : house_(house), server_(server), tls_(tls), log_(std::move(log)),
      sessions_([] { return RandomHex(32); }), loginTimer_(timers.createTimer()),
      sweepTimer_(timers.createTimer()) {
    server_.onRequest = [this](const HttpRequest& request, HttpServer::StreamId stream,
                               HttpServer::Reply reply) {
        handle(request, stream, std::move(reply));
    };
    server_.onStreamClosed = [this](HttpServer::StreamId stream) { streamClosed(stream); };
    server_.onRefusal = [this](const std::string& line) { logRefusal(line, Refusal::Connection); };
    loginTimer_->onTick = [this] { answerDueLogins(); };
    sweepTimer_->onTick = [this] { sweepSessions(); };
    for (RefusalBudget& budget : budgets_) {
        budget.timer = timers.createTimer();
        budget.timer->onTick = [this, &budget] { endRefusalWindow(budget); };
    }
}

WebPage::~WebPage() {
    server_.onRequest = nullptr;
    server_.onStreamClosed = nullptr;
    server_.onRefusal = nullptr;
}

void WebPage::handle(const HttpRequest& request, HttpServer::StreamId stream,
                     HttpServer::Reply reply) {
    // A name that is not this server's: a page elsewhere that had its name point here (DNS
    // rebinding) would otherwise pass the Origin check with a Host of its own choosing.
    if (hostCheck_ && !hostCheck_->allows(request.header("host"))) {
        HttpResponse r = refuse(request, 421, "the Host is not a name of this server");
        AddSafetyHeaders(r, false);
        reply(std::move(r));
        return;
    }
    if (request.method == "POST" && request.path == "/api/login") {
        queueLogin(request, std::move(reply));
        return;
    }
    HttpResponse response = route(request, stream);
    AddSafetyHeaders(response,
                     !response.stream && response.contentType.find("json") == std::string::npos);
    reply(std::move(response));
    updateTimers();
}

HttpResponse WebPage::route(const HttpRequest& request, HttpServer::StreamId stream) {
    const std::string& path = request.path;
    if (path.rfind("/api/", 0) != 0) {
        const PageFile* file = FindPageFile(path);
        if (!file)
            return refuse(request, 404, "no such file");
        if (request.method != "GET" && request.method != "HEAD") {
            HttpResponse r = refuse(request, 405, "only GET");
            r.headers.emplace_back("Allow", "GET, HEAD");
            return r;
        }
        HttpResponse r;
        r.contentType = std::string(file->contentType);
        r.body = std::string(file->body);
        return r;
    }
    std::string key = CookieValue(request.header("cookie"), CookieName);
    SessionStore::Session* session = sessions_.use(key, house_.nowMs());
    bool read = path == "/api/state" || path == "/api/events" || path == "/api/schedule";
    bool write = path == "/api/execute" || path == "/api/module" || path == "/api/logout";
    if (!read && !write)
        return refuse(request, 404, "no such request");
    if ((read && request.method != "GET") || (write && request.method != "POST")) {
        HttpResponse r = refuse(request, 405, read ? "only GET" : "only POST");
        r.headers.emplace_back("Allow", read ? "GET" : "POST");
        return r;
    }
    if (!session)
        return refuse(request, 401, "not logged in");
    if (path == "/api/events")
        return openEvents(key, stream, request.peer);
    if (path == "/api/schedule")
        return Json(200, ScheduleJson(house_));
    if (path == "/api/state") {
        std::string modules;
        for (const PageModule& m : house_.modules())
            modules += (modules.empty() ? "" : ",") + ModuleJson(m);
        std::string log;
        for (const std::string& line : house_.logTail(LogLines))
            log += (log.empty() ? "" : ",") + JsonQuote(line);
        return Json(200, "{\"token\":" + JsonQuote(session->token) +
                             ",\"status\":" + StatusJson(house_) + ",\"modules\":[" + modules +
                             "],\"log\":[" + log + "]}");
    }
    if (auto refused = refuseForeignChange(request, session->token))
        return *refused;
    if (path == "/api/logout") {
        sessions_.remove(key);
        closeStreamsOf(key);
        HttpResponse r = Json(200, "{}");
        r.headers.emplace_back("Set-Cookie", std::string(CookieName) +
                                                 "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict" +
                                                 (tls_ ? "; Secure" : ""));
        return r;
    }
    auto body = BodyObject(request);
    if (!body)
        return refuse(request, 400, "the body is not a JSON object");
    if (path == "/api/execute") {
        const std::string* command = StringField(*body, "command");
        if (!command || command->empty())
            return refuse(request, 400, "no command");
        // Whoever can reach the page must not be able to end the program, and with it the house.
        if (StopsProgram(*command))
            return refuse(request, 403, "the page cannot stop the program");
        if (!house_.execute(*command))
            return refuse(request, 503, "the program refused the command");
        return Json(200, "{}");
    }
    const std::string* address = StringField(*body, "address");
    auto on = body->object()->find("on");
    auto level = body->object()->find("level");
    ModuleRequest wanted;
    if (!address || on == body->object()->end() || !std::holds_alternative<bool>(on->second.value))
        return refuse(request, 400, "a module change needs an address and on");
    wanted.address = *address;
    wanted.on = std::get<bool>(on->second.value);
    if (level != body->object()->end()) {
        const double* number = level->second.number();
        if (!number || *number < 0 || *number > 100 || std::floor(*number) != *number)
            return refuse(request, 400, "level is a whole number 0..100");
        wanted.level = static_cast<int>(*number);
    }
    if (std::string problem = house_.setModule(wanted); !problem.empty())
        return refuse(request, 422, problem);
    return Json(200, "{}");
}

// The browser says the request comes from a page of this very server.
bool WebPage::fromThisPage(const HttpRequest& request) const {
    std::string origin = request.header("origin");
    return !origin.empty() && origin == (tls_ ? "https://" : "http://") + request.header("host");
}

// A change must come from the page itself: its own origin, and the token only the page holds.
std::optional<HttpResponse> WebPage::refuseForeignChange(const HttpRequest& request,
                                                         const std::string& token) {
    if (!fromThisPage(request))
        return refuse(request, 403, "the Origin is not this page");
    if (!ConstantTimeEqual(token, request.header(TokenHeader)))
        return refuse(request, 403, "the page's token is missing or wrong");
    return std::nullopt;
}

HttpResponse WebPage::openEvents(const std::string& key, HttpServer::StreamId stream,
                                 const std::string& peer) {
    if (streams_.size() >= MaxStreams)
        return Error(503, "too many pages open");
    std::string host = HostKey(peer);
    size_t ofHost = 0;
    for (auto it = streamHosts_.begin(); it != streamHosts_.end();)
        if (!streams_.count(it->first)) {
            it = streamHosts_.erase(it);
        } else {
            ofHost += it->second == host;
            ++it;
        }
    if (ofHost >= MaxStreamsPerHost)
        return Error(503, "too many pages open from this host");
    streams_[stream] = key;
    streamHosts_[stream] = host;
    HttpResponse r;
    r.contentType = "text/event-stream";
    r.stream = true;
    r.headers.emplace_back("Cache-Control", "no-store");
    // The browser reconnects on its own; a second is quick enough after a restart.
    r.body = "retry: 1000\n\n";
    return r;
}

HttpResponse WebPage::refuse(const HttpRequest& request, int status, const std::string& why) {
    logRefusal("refused " + Printable(request.method, 10) + " " + Printable(request.path, 80) +
               " from " + request.peer + ": " + std::to_string(status) + " " + why);
    return Error(status, why);
}

void WebPage::logRefusal(const std::string& line, Refusal kind) {
    RefusalBudget& budget = budgets_[static_cast<int>(kind)];
    int64_t now = house_.nowMs();
    if (now - budget.windowMs >= 60000)
        endRefusalWindow(budget);
    if (budget.count == 0)
        budget.windowMs = now;
    if (++budget.count <= RefusalLinesPerMinute)
        log_(Printable(line, 300));
    else if (budget.count == RefusalLinesPerMinute + 1)
        // The count is told when the minute ends, not at some later refusal.
        budget.timer->setPeriod(
            static_cast<int>(std::max<int64_t>(budget.windowMs + 60000 - now, 1)));
}

void WebPage::endRefusalWindow(RefusalBudget& budget) {
    budget.timer->setPeriod(0);
    if (budget.count > RefusalLinesPerMinute)
        log_(std::to_string(budget.count - RefusalLinesPerMinute) + " more " + budget.what +
             " in the last minute were not logged");
    budget.count = 0;
}

void WebPage::queueLogin(const HttpRequest& request, HttpServer::Reply reply) {
    auto answer = [&reply](HttpResponse r) {
        AddSafetyHeaders(r, false);
        reply(std::move(r));
    };
    if (!fromThisPage(request))
        return answer(refuse(request, 403, "the Origin is not this page"));
    std::string host = HostKey(request.peer);
    size_t ofHost = std::count_if(pendingLogins_.begin(), pendingLogins_.end(),
                                  [&](const PendingLogin& p) { return p.host == host; });
    if (ofHost >= MaxPendingLoginsPerHost || pendingLogins_.size() >= MaxPendingLogins)
        return answer(refuse(request, 429, "too many logins at once"));
    int64_t at = throttles_.of(request.peer, house_.nowMs()).slot(house_.nowMs());
    pendingLogins_.push_back(PendingLogin{at, host, request, std::move(reply)});
    answerDueLogins();
}

void WebPage::answerDueLogins() {
    loginTimer_->setPeriod(0);
    for (;;) {
        auto next = std::min_element(
            pendingLogins_.begin(), pendingLogins_.end(),
            [](const PendingLogin& a, const PendingLogin& b) { return a.atMs < b.atMs; });
        if (next == pendingLogins_.end() || next->atMs > house_.nowMs())
            break;
        PendingLogin due = std::move(*next);
        pendingLogins_.erase(next);
        HttpResponse r = login(due.request);
        AddSafetyHeaders(r, false);
        due.reply(std::move(r));
        // A failure pushed that host's later attempts out; they wait for their new turn.
        LoginThrottle& throttle = throttles_.of(due.request.peer, house_.nowMs());
        for (PendingLogin& later : pendingLogins_)
            if (later.host == due.host)
                later.atMs = std::max(later.atMs, throttle.slot(house_.nowMs()));
    }
    armLoginTimer();
    updateTimers();
}

void WebPage::armLoginTimer() {
    if (pendingLogins_.empty())
        return;
    auto first = std::min_element(
        pendingLogins_.begin(), pendingLogins_.end(),
        [](const PendingLogin& a, const PendingLogin& b) { return a.atMs < b.atMs; });
    int64_t wait = first->atMs - house_.nowMs();
    loginTimer_->setPeriod(static_cast<int>(std::max<int64_t>(wait, 1)));
}

HttpResponse WebPage::login(const HttpRequest& request) {
    auto body = BodyObject(request);
    const std::string* attempt = body ? StringField(*body, "password") : nullptr;
    if (!attempt)
        return refuse(request, 400, "the body has no password");
    std::string password = house_.password();
    if (password.empty())
        return Error(503, "the program cannot read its password file");
    bool right = ConstantTimeEqual(password, *attempt);
    std::fill(password.begin(), password.end(), '\0');
    LoginThrottle& throttle = throttles_.of(request.peer, house_.nowMs());
    if (!right) {
        throttle.failed(house_.nowMs());
        logRefusal("refused POST /api/login from " + request.peer + ": 401 wrong password",
                   Refusal::Login);
        return Error(401, "wrong password");
    }
    throttle.succeeded();
    std::string key = sessions_.create(house_.nowMs());
    HttpResponse r =
        Json(200, "{\"token\":" + JsonQuote(sessions_.use(key, house_.nowMs())->token) + "}");
    r.headers.emplace_back("Set-Cookie", std::string(CookieName) + "=" + key +
                                             "; Path=/; HttpOnly; SameSite=Strict" +
                                             (tls_ ? "; Secure" : ""));
    log_("a page logged in from " + request.peer);
    return r;
}

// Idle sessions end, with their streams; open streams get a comment now and then so that
// a client that went away is noticed. Runs only while someone is logged in.
void WebPage::sweepSessions() {
    for (const std::string& key : sessions_.expire(house_.nowMs()))
        closeStreamsOf(key);
    broadcast("", "");
    updateTimers();
}

void WebPage::closeStreamsOf(const std::string& key) {
    for (auto it = streams_.begin(); it != streams_.end();)
        if (it->second == key) {
            server_.close(it->first);
            it = streams_.erase(it);
        } else {
            ++it;
        }
}

void WebPage::updateTimers() {
    bool inUse = !sessions_.empty() || !streams_.empty();
    if (inUse && sweepTimer_->period() == 0)
        sweepTimer_->setPeriod(KeepAliveMs);
    else if (!inUse && sweepTimer_->period() != 0)
        sweepTimer_->setPeriod(0);
}

void WebPage::streamClosed(HttpServer::StreamId stream) {
    streams_.erase(stream);
    updateTimers();
}

void WebPage::broadcast(const std::string& event, const std::string& json) {
    std::string frame =
        event.empty() ? ": keep-alive\n\n" : "event: " + event + "\ndata: " + json + "\n\n";
    std::vector<HttpServer::StreamId> gone;
    for (auto& [stream, key] : streams_) {
        // An open page alone does not keep its session: one that ended gets nothing more.
        if (!sessions_.alive(key, house_.nowMs()) || !server_.send(stream, frame))
            gone.push_back(stream);
    }
    for (HttpServer::StreamId stream : gone) {
        server_.close(stream);
        streams_.erase(stream);
    }
}

void WebPage::moduleChanged(const PageModule& module) {
    if (!streams_.empty())
        broadcast("module", ModuleJson(module));
}

void WebPage::statusChanged() {
    if (!streams_.empty())
        broadcast("status", StatusJson(house_));
}

void WebPage::scheduleChanged() {
    if (!streams_.empty())
        broadcast("schedule", ScheduleJson(house_));
}

void WebPage::logLine(const std::string& line) {
    if (!streams_.empty())
        broadcast("log", JsonQuote(line));
}

} // namespace domira::web

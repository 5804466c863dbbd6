// The web page's rules on a fake server and a fake house: files, login, sessions, the checks
// on every change, the live feed, and the [Web] settings.
#include "core/web/sessions.h"
#include "core/web/web_page.h"
#include "core/web/web_settings.h"
#include "platform/fake/fake_http.h"
#include "platform/fake/fake_world.h"
#include "platform/profile_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace domira::web {
namespace {

using fake::FakeHttpServer;
using fake::FakeWorld;

class FakeHouse : public House {
public:
    explicit FakeHouse(FakeWorld& world) : world_(world) {}
    std::vector<PageModule> modules() override { return list; }
    std::string label() override { return labelText; }
    std::string interfaceState() override { return "CM11A on COM1"; }
    std::vector<std::string> logTail(size_t) override { return {"12/20 15:00:00 [Domira] up"}; }
    bool execute(const std::string& command) override {
        executed.push_back(command);
        return acceptCommands;
    }
    std::string setModule(const ModuleRequest& request) override {
        changes.push_back(request);
        return request.address == "A1" ? "" : "no such module";
    }
    std::string password() override { return passwordText; }
    int64_t nowMs() override { return world_.nowMs(); }
    std::vector<PageScheduleEntry> schedule() override { return entries; }

    std::vector<PageModule> list{
        {"A1", "Hall lamp", "light", Control::Dimmer, "off", 0, "sent", "", "", "", ""}};
    std::string labelText = "A~1~OFF;OK";
    std::string passwordText = "correct horse";
    bool acceptCommands = true;
    std::vector<std::string> executed;
    std::vector<ModuleRequest> changes;
    std::vector<PageScheduleEntry> entries;

private:
    FakeWorld& world_;
};

// Must match the host header set in make(), port included, or the page refuses the changes as
// coming from elsewhere.
constexpr const char* Origin = "http://127.0.0.1:8080";

// Drives a WebPage through the server without a network: a test hands in a request, reads the
// answer by its id, and moves the clock by hand. make() builds a stranger's request, fromPage()
// one with the session that logIn() stored.
class WebPageTest : public ::testing::Test {
protected:
    // Runs after all members are initialised, so house, server and world are ready for the page
    // although it is built here.
    WebPageTest() { page = std::make_unique<WebPage>(house, server, world, tls, Log()); }

    std::function<void(const std::string&)> Log() {
        return [this](const std::string& line) { logged.push_back(line); };
    }

    HttpRequest make(const std::string& method, const std::string& path,
                     const std::string& body = "") {
        HttpRequest r;
        r.method = method;
        r.path = path;
        r.body = body;
        r.peer = "127.0.0.1";
        r.headers["host"] = "127.0.0.1:8080";
        return r;
    }
    // A request from the logged-in page: its cookie, its origin and its token.
    HttpRequest fromPage(const std::string& method, const std::string& path,
                         const std::string& body = "") {
        HttpRequest r = make(method, path, body);
        // Another cookie goes first, so each request also checks that the session is found among
        // others.
        r.headers["cookie"] = "theme=dark; " + cookie;
        r.headers["origin"] = Origin;
        r.headers["x-domira-token"] = token;
        return r;
    }
    // For requests that are answered at once. A login held back by the throttle has no answer yet
    // and would fail here, so such tests call server.request() and keep the id.
    const HttpResponse& answer(const HttpRequest& r) {
        auto id = server.request(r);
        EXPECT_TRUE(server.answer(id).has_value()) << r.path;
        return *server.answer(id);
    }
    int status(const HttpRequest& r) { return answer(r).status; }
    // Gives the first header of that name, or an empty text when there is none; the name must
    // match in case too.
    std::string header(const HttpResponse& r, const std::string& name) {
        for (const auto& [n, v] : r.headers)
            if (n == name)
                return v;
        return {};
    }
    // Carries the origin but no token, as the token is what the login hands out.
    HttpRequest loginRequest(const std::string& password) {
        HttpRequest r = make("POST", "/api/login", "{\"password\":\"" + password + "\"}");
        r.headers["origin"] = Origin;
        return r;
    }
    // Replaces the stored cookie and token, so it can be called again after a session has ended.
    void logIn() {
        const HttpResponse& r = answer(loginRequest("correct horse"));
        ASSERT_EQ(r.status, 200);
        std::string set = header(r, "Set-Cookie");
        cookie = set.substr(0, set.find(';'));
        token = r.body.substr(10, 64); // {"token":"…"}
    }

    // The order matters: the house refers to world, and the page, declared after world, house,
    // server and the log, is destroyed before them.
    FakeWorld world;
    FakeHouse house{world};
    FakeHttpServer server;
    bool tls = false;
    std::vector<std::string> logged;
    std::unique_ptr<WebPage> page;
    std::string cookie;
    std::string token;
};

TEST_F(WebPageTest, ServesItsOwnFilesOnlyAndRefusesOtherPaths) {
    const HttpResponse& index = answer(make("GET", "/"));
    EXPECT_EQ(index.status, 200);
    EXPECT_NE(index.contentType.find("text/html"), std::string::npos);
    EXPECT_NE(index.body.find("/app.js"), std::string::npos);
    EXPECT_NE(header(index, "Content-Security-Policy").find("default-src 'self'"),
              std::string::npos);
    EXPECT_EQ(status(make("GET", "/app.js")), 200);
    EXPECT_EQ(status(make("GET", "/style.css")), 200);
    // A path the page does not know gives 404, a known one with the wrong method 405. Both come
    // without a login, so the method is checked before the session.
    struct Case {
        const char* method;
        const char* path;
        int status;
    } cases[] = {
        {"GET", "/../etc/passwd", 404},
        {"GET", "/index.html/..", 404},
        {"GET", "/Domira.INI", 404},
        {"GET", "/api/nothing", 404},
        {"POST", "/", 405},
        {"DELETE", "/app.js", 405},
        {"POST", "/api/state", 405},
        {"GET", "/api/execute", 405},
    };
    for (const Case& c : cases)
        EXPECT_EQ(status(make(c.method, c.path)), c.status) << c.method << " " << c.path;
    EXPECT_EQ(header(answer(make("POST", "/")), "Allow"), "GET, HEAD");
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string& line) {
        return line == "refused GET /api/execute from 127.0.0.1: 405 only POST";
    }));
}

TEST_F(WebPageTest, NothingOfTheHouseWithoutLoggingIn) {
    EXPECT_EQ(status(make("GET", "/api/state")), 401);
    EXPECT_EQ(status(make("GET", "/api/events")), 401);
    // The origin is right and just the session is made up, so the 401 is due to the cookie.
    HttpRequest forged = make("POST", "/api/execute", "{\"command\":\"A,1,ON\"}");
    forged.headers["origin"] = Origin;
    forged.headers["cookie"] = "domira_session=guessed";
    EXPECT_EQ(status(forged), 401);
    EXPECT_TRUE(house.executed.empty());
    // The refusal's body must not give away a module's name either.
    EXPECT_EQ(server.answer(server.request(make("GET", "/api/state")))->body.find("Hall lamp"),
              std::string::npos);
}

TEST_F(WebPageTest, ALoginSetsAStrictHttpOnlyCookieAndGivesTheToken) {
    logIn();
    const HttpResponse& state = answer(fromPage("GET", "/api/state"));
    EXPECT_EQ(state.status, 200);
    // The state repeats the token, so a page that still has its cookie can get it back without a
    // new login.
    EXPECT_NE(state.body.find("\"token\":\"" + token + "\""), std::string::npos);
    EXPECT_NE(state.body.find("\"name\":\"Hall lamp\""), std::string::npos);
    EXPECT_NE(state.body.find("\"control\":\"dimmer\""), std::string::npos);
    EXPECT_NE(state.body.find("A~1~OFF;OK"), std::string::npos);
    EXPECT_EQ(header(state, "Cache-Control"), "no-store");

    // logIn() keeps just the cookie's value, so a second login is made to look at its attributes.
    const HttpResponse& again = answer(loginRequest("correct horse"));
    std::string set = header(again, "Set-Cookie");
    EXPECT_NE(set.find("; HttpOnly"), std::string::npos);
    EXPECT_NE(set.find("; SameSite=Strict"), std::string::npos);
    // Without TLS the cookie must not be Secure, as a browser would not send it back over plain
    // http.
    EXPECT_EQ(set.find("Secure"), std::string::npos);
    EXPECT_EQ(set.find("correct horse"), std::string::npos);
    for (const std::string& line : logged)
        EXPECT_EQ(line.find("correct horse"), std::string::npos) << line;
}

TEST_F(WebPageTest, UnderTlsTheCookieIsSecureAndTheOriginHttps) {
    tls = true;
    // The old page goes before the new one is built. A plain assignment would build the new one
    // first, and both would be on the same server for a while.
    page.reset();
    page = std::make_unique<WebPage>(house, server, world, tls, Log());
    HttpRequest r = loginRequest("correct horse");
    EXPECT_EQ(status(r), 403); // an http:// origin does not match a page served over TLS
    r.headers["origin"] = "https://127.0.0.1:8080";
    // Answered at once, so the 403 before it did not count as a failed login and brought no delay.
    EXPECT_NE(header(answer(r), "Set-Cookie").find("; Secure"), std::string::npos);
}

TEST_F(WebPageTest, FailedLoginsAreAnsweredLaterAndLaterWithoutBlocking) {
    auto first = server.request(loginRequest("wrong"));
    ASSERT_TRUE(server.answer(first).has_value()); // the first is answered at once
    EXPECT_EQ(server.answer(first)->status, 401);

    // The next waits a quarter second even with the right password, then one that follows a
    // second failure waits twice as long.
    auto second = server.request(loginRequest("wrong again"));
    // Queued behind the second login. With a first delay of 250 ms, the second is answered at 250
    // and, having failed, makes this one wait 500 more, until 750.
    auto third = server.request(loginRequest("correct horse"));
    EXPECT_FALSE(server.answer(second).has_value());
    // One millisecond short and then the last one, which pins the delay exactly.
    world.advance(LoginThrottle::FirstDelayMs - 1);
    EXPECT_FALSE(server.answer(second).has_value());
    world.advance(1);
    ASSERT_TRUE(server.answer(second).has_value());
    EXPECT_EQ(server.answer(second)->status, 401);
    EXPECT_FALSE(server.answer(third).has_value());
    world.advance(2 * LoginThrottle::FirstDelayMs);
    ASSERT_TRUE(server.answer(third).has_value());
    EXPECT_EQ(server.answer(third)->status, 200);

    // A success starts afresh.
    EXPECT_TRUE(server.answer(server.request(loginRequest("correct horse"))).has_value());
}

TEST_F(WebPageTest, OneHostsGuessesNeitherDelayNorLockOutAnother) {
    server.request(loginRequest("wrong"));
    std::vector<HttpServer::StreamId> waiting;
    for (size_t i = 0; i < WebPage::MaxPendingLoginsPerHost; ++i)
        waiting.push_back(server.request(loginRequest("wrong")));
    EXPECT_EQ(status(loginRequest("correct horse")), 429); // that host's queue is full
    // The owner elsewhere is answered at once, and so is a guess of a third host: each host
    // has its own turns. An IPv6 host is its /64, whatever address in it it takes.
    HttpRequest owner = loginRequest("correct horse");
    owner.peer = "127.0.0.2";
    EXPECT_EQ(status(owner), 200);
    HttpRequest v6 = loginRequest("wrong");
    v6.peer = "2001:db8:1:2::10";
    EXPECT_EQ(status(v6), 401);
    v6.peer = "2001:db8:1:2:ffff::1";
    EXPECT_FALSE(server.answer(server.request(v6)).has_value());
    v6.peer = "2001:db8:1:3::10";
    EXPECT_EQ(status(v6), 401);
    // Many hosts together still fill the queue: it is bounded.
    for (int host = 10; host < 10 + static_cast<int>(WebPage::MaxPendingLogins); ++host) {
        HttpRequest guess = loginRequest("wrong");
        guess.peer = "127.0.0." + std::to_string(host);
        server.request(guess);
        server.request(guess);
    }
    owner.peer = "127.0.0.3";
    EXPECT_EQ(status(owner), 429);
    HttpRequest foreign = loginRequest("correct horse");
    foreign.headers["origin"] = "http://evil.example";
    EXPECT_EQ(status(foreign), 403);
    foreign.headers.erase("origin");
    EXPECT_EQ(status(foreign), 403);
    world.advance(LoginThrottle::MaxDelayMs * (WebPage::MaxPendingLoginsPerHost + 1));
    for (auto id : waiting)
        EXPECT_EQ(server.answer(id)->status, 401);
}

TEST_F(WebPageTest, WithoutAReadablePasswordFileNobodyLogsIn) {
    // An empty text is how the house says that it has no password. The login must then fail even
    // for an empty attempt, which would otherwise be equal to it.
    house.passwordText = "";
    EXPECT_EQ(status(loginRequest("")), 503);
    // This request has no origin, and is refused for that before its body is parsed or the
    // password asked for.
    EXPECT_EQ(status(make("POST", "/api/login", "not json")), 403);
}

TEST_F(WebPageTest, EveryChangeNeedsTheOriginAndTheToken) {
    logIn();
    const std::string body = "{\"command\":\"a,1,on\"}";
    // Each case spoils one thing in an otherwise good request, so the status belongs to that one
    // thing. Without a cookie there is no session, hence 401; a bad origin or token gives 403, and
    // a body that cannot be used gives 400.
    struct Case {
        const char* what;
        std::function<void(HttpRequest&)> spoil;
        int status;
    } cases[] = {
        {"no origin", [](HttpRequest& r) { r.headers.erase("origin"); }, 403},
        {"other origin", [](HttpRequest& r) { r.headers["origin"] = "http://evil.example"; }, 403},
        {"other port", [](HttpRequest& r) { r.headers["origin"] = "http://127.0.0.1:9090"; }, 403},
        {"no token", [](HttpRequest& r) { r.headers.erase("x-domira-token"); }, 403},
        {"wrong token", [](HttpRequest& r) { r.headers["x-domira-token"] = std::string(64, 'a'); },
         403},
        {"no cookie", [](HttpRequest& r) { r.headers.erase("cookie"); }, 401},
        {"not json", [](HttpRequest& r) { r.body = "command=A,1,ON"; }, 400},
        {"no command", [](HttpRequest& r) { r.body = "{\"cmd\":\"A,1,ON\"}"; }, 400},
    };
    for (const Case& c : cases) {
        HttpRequest r = fromPage("POST", "/api/execute", body);
        c.spoil(r);
        EXPECT_EQ(status(r), c.status) << c.what;
    }
    // None of the spoiled requests may have reached the house; the same request unspoiled then
    // does, with its text unchanged.
    EXPECT_TRUE(house.executed.empty());
    EXPECT_EQ(status(fromPage("POST", "/api/execute", body)), 200);
    EXPECT_EQ(house.executed, std::vector<std::string>{"a,1,on"});
    // From here on the house takes the command but answers no, which the page reports as 503.
    house.acceptCommands = false;
    EXPECT_EQ(status(fromPage("POST", "/api/execute", body)), 503);
}

TEST_F(WebPageTest, AModuleChangeTakesAnAddressOnAndAWholeLevel) {
    logIn();
    EXPECT_EQ(status(fromPage("POST", "/api/module", R"({"address":"A1","on":true,"level":40})")),
              200);
    ASSERT_EQ(house.changes.size(), 1u);
    EXPECT_TRUE(house.changes[0].on);
    EXPECT_EQ(house.changes[0].level, 40);
    // Each body breaks one rule: "on" and "address" are required, "on" must be true or false, and
    // a level must be a whole number from 0 to 100, not a fraction and not a text.
    for (const char* body :
         {R"({"address":"A1"})", R"({"on":true})", R"({"address":"A1","on":"yes"})",
          R"({"address":"A1","on":true,"level":101})", R"({"address":"A1","on":true,"level":-1})",
          R"({"address":"A1","on":true,"level":40.5})",
          R"({"address":"A1","on":true,"level":"4"})"})
        EXPECT_EQ(status(fromPage("POST", "/api/module", body)), 400) << body;
    // Well formed, though without a level, which may be left out. It reaches the house, and the
    // house's refusal gives 422 where a malformed body gives 400.
    EXPECT_EQ(status(fromPage("POST", "/api/module", R"({"address":"B7","on":false})")), 422);
}

TEST_F(WebPageTest, TheFeedPushesEachChangeToEveryOpenPage) {
    logIn();
    // Both streams belong to one session, and each counts as an open page.
    auto a = server.request(fromPage("GET", "/api/events"));
    auto b = server.request(fromPage("GET", "/api/events"));
    ASSERT_TRUE(server.answer(a)->stream);
    EXPECT_EQ(server.answer(a)->contentType, "text/event-stream");
    EXPECT_EQ(page->openStreams(), 2u);

    // A changed copy; the house's own list stays as it was, so the event must carry the module
    // handed to moduleChanged().
    PageModule lamp = house.list[0];
    lamp.state = "on";
    lamp.level = 40;
    page->moduleChanged(lamp);
    // statusChanged() takes no argument: the page asks the house for the label, so it has to be
    // changed before the call.
    house.labelText = "A~1~ON;OK";
    page->statusChanged();
    page->logLine("12/20 15:00:01 [CM11A] A~1~ON;OK");
    for (auto id : {a, b}) {
        const std::string& got = server.received(id);
        EXPECT_NE(got.find("event: module\ndata: {\"address\":\"A1\""), std::string::npos);
        EXPECT_NE(got.find("\"level\":40"), std::string::npos);
        EXPECT_NE(got.find("event: status\ndata: {\"label\":\"A~1~ON;OK\""), std::string::npos);
        // The line is sent as a JSON string, and the empty line after it is what ends an event in
        // the stream format.
        EXPECT_NE(got.find("event: log\ndata: \"12/20 15:00:01 [CM11A] A~1~ON;OK\"\n\n"),
                  std::string::npos);
    }
    server.disconnect(b);
    EXPECT_EQ(page->openStreams(), 1u);
}

TEST_F(WebPageTest, OneHostsOpenPagesLeaveRoomForOthers) {
    logIn();
    std::vector<HttpServer::StreamId> mine;
    for (size_t i = 0; i < WebPage::MaxStreamsPerHost; ++i)
        mine.push_back(server.request(fromPage("GET", "/api/events")));
    EXPECT_EQ(status(fromPage("GET", "/api/events")), 503);
    HttpRequest other = fromPage("GET", "/api/events");
    other.peer = "127.0.0.2";
    EXPECT_TRUE(answer(other).stream);
    // A page that closed gives its place back.
    server.disconnect(mine[0]);
    EXPECT_TRUE(answer(fromPage("GET", "/api/events")).stream);
}

TEST_F(WebPageTest, AnIdleSessionEndsWithItsStreamsAndLogoutEndsItAtOnce) {
    logIn();
    auto stream = server.request(fromPage("GET", "/api/events"));
    world.advance(SessionStore::IdleMs - 1000);
    EXPECT_TRUE(server.streamOpen(stream)); // an open page alone does not keep it alive
    // This request renews the session a second before it would end.
    EXPECT_EQ(status(fromPage("GET", "/api/state")), 200);
    // Counted from that last request. The extra keep-alive interval leaves time for the tick at
    // which the page finds the session ended and closes its stream.
    world.advance(SessionStore::IdleMs + WebPage::KeepAliveMs);
    EXPECT_FALSE(server.streamOpen(stream));
    EXPECT_EQ(status(fromPage("GET", "/api/state")), 401);

    // The first session is gone, so the logout is tried with a new cookie and token.
    logIn();
    stream = server.request(fromPage("GET", "/api/events"));
    EXPECT_EQ(status(fromPage("POST", "/api/logout", "{}")), 200);
    EXPECT_FALSE(server.streamOpen(stream));
    EXPECT_EQ(status(fromPage("GET", "/api/state")), 401);
}

TEST_F(WebPageTest, NoTimerRunsWhileNobodyIsLoggedIn) {
    // The program's idle load stays what it was with the page switched on.
    EXPECT_EQ(world.runningTimers(), 0);
    logIn();
    EXPECT_GT(world.runningTimers(), 0);
    EXPECT_EQ(status(fromPage("POST", "/api/logout", "{}")), 200);
    // The timer need not stop within the logout itself; it has one keep-alive interval to notice
    // that no session is left.
    world.advance(WebPage::KeepAliveMs);
    EXPECT_EQ(world.runningTimers(), 0);
}

TEST_F(WebPageTest, AFloodOfRefusalsLogsAFewLinesAMinute) {
    for (int i = 0; i < 500; ++i)
        status(make("GET", "/nothing"));
    EXPECT_EQ(logged.size(), static_cast<size_t>(WebPage::RefusalLinesPerMinute));
    // The count comes when the minute ends, with no later refusal to bring it.
    world.advance(60000);
    ASSERT_EQ(logged.size(), static_cast<size_t>(WebPage::RefusalLinesPerMinute) + 1);
    EXPECT_NE(logged.back().find("480 more refusals"), std::string::npos);
    world.advance(120000);
    EXPECT_EQ(logged.size(), static_cast<size_t>(WebPage::RefusalLinesPerMinute) + 1);
    status(make("GET", "/nothing\x1b[2J\x01"));
    EXPECT_NE(logged.back().find("/nothing\\x1b[2J\\x01"), std::string::npos) << logged.back();
    // Nor do they hide refused connections or wrong passwords, each of which has its own few.
    for (int i = 0; i < 500; ++i)
        status(make("GET", "/nothing"));
    server.onRefusal("closed a connection from 127.0.0.9 that sent no complete request");
    EXPECT_EQ(logged.back(), "closed a connection from 127.0.0.9 that sent no complete request");
    status(loginRequest("guess"));
    EXPECT_EQ(logged.back(), "refused POST /api/login from 127.0.0.1: 401 wrong password");
}

// The next entries, soonest first, without those that will not run; each change is pushed.
TEST_F(WebPageTest, ListsTheNextEntriesOfTheSchedule) {
    house.entries = {{"Porch off", "2027-01-04 23:30:00", "daily 23:30", "A,3,OFF"},
                     {"Holiday", "-", "daily 12:00 dates 07-01..07-31", "A,5,ON"},
                     {"Porch \"on\"", "2027-01-04 16:40:53", "daily sunset", "A,3,ON"}};
    EXPECT_EQ(status(make("GET", "/api/schedule")), 401);
    logIn();
    EXPECT_EQ(answer(fromPage("GET", "/api/schedule")).body,
              "{\"entries\":[{\"name\":\"Porch \\\"on\\\"\",\"next\":\"2027-01-04 16:40:53\","
              "\"when\":\"daily sunset\",\"command\":\"A,3,ON\"},{\"name\":\"Porch off\","
              "\"next\":\"2027-01-04 23:30:00\",\"when\":\"daily 23:30\",\"command\":"
              "\"A,3,OFF\"}]}");
    EXPECT_EQ(status(fromPage("POST", "/api/schedule")), 405);
    auto feed = server.request(fromPage("GET", "/api/events"));
    house.entries.resize(1);
    page->scheduleChanged();
    EXPECT_NE(server.received(feed).find("event: schedule\ndata: {\"entries\":[{\"name\":"
                                         "\"Porch off\""),
              std::string::npos);
}

// Shorter, longer and repeated attempts all differ from the secret. Two empty texts are not equal
// either, so an empty secret can never be matched.
TEST(SessionRulesTest, ComparesSecretsWholly) {
    struct Case {
        const char* secret;
        const char* attempt;
        bool equal;
    } cases[] = {{"pass", "pass", true},      {"pass", "pasS", false}, {"pass", "pas", false},
                 {"pass", "passpass", false}, {"pass", "", false},     {"", "", false}};
    for (const Case& c : cases)
        EXPECT_EQ(ConstantTimeEqual(c.secret, c.attempt), c.equal) << c.secret << "/" << c.attempt;
}

TEST(SessionRulesTest, FindsOneCookieAmongOthers) {
    EXPECT_EQ(CookieValue("a=1; domira_session=xyz; b=2", "domira_session"), "xyz");
    EXPECT_EQ(CookieValue("domira_session=xyz", "domira_session"), "xyz");
    // The name must match as a whole: neither a longer name that ends with it nor one that begins
    // with it will do, and no match gives an empty text.
    EXPECT_EQ(CookieValue("xdomira_session=xyz; domira_sessionx=1", "domira_session"), "");
    EXPECT_EQ(CookieValue("", "domira_session"), "");
}

TEST_F(WebPageTest, ThePageCannotStopTheProgram) {
    logIn();
    for (const char* command : {"EXIT", "exit", "Close", "BYE", "cancel"}) {
        EXPECT_EQ(status(fromPage("POST", "/api/execute",
                                  std::string("{\"command\":\"") + command + "\"}")),
                  403)
            << command;
    }
    EXPECT_TRUE(house.executed.empty());
    EXPECT_EQ(status(fromPage("POST", "/api/execute", "{\"command\":\"SUSPEND\"}")), 200);
    EXPECT_EQ(house.executed, std::vector<std::string>{"SUSPEND"});
    EXPECT_NE(logged.back().find("403 the page cannot stop the program"), std::string::npos);
}

TEST_F(WebPageTest, AHostThatIsNoNameOfThisServerIsRefused) {
    page->checkHosts(HostCheck("127.0.0.1", {"domira.home.arpa"}));
    logIn();
    struct Case {
        const char* host;
        int status;
    } cases[] = {
        {"127.0.0.1:8080", 200}, {"localhost:8080", 200},
        {"LOCALHOST.", 200},     {"domira.home.arpa", 200},
        {"evil.example", 421},   {"evil.example:8080", 421},
        {"127.0.0.2:8080", 421}, {"", 421},
        {"[::1]:8080", 421},     {"domira.home.arpa.evil", 421},
    };
    for (const Case& c : cases) {
        HttpRequest r = fromPage("GET", "/api/state");
        r.headers["host"] = c.host;
        EXPECT_EQ(status(r), c.status) << c.host;
    }
    // A login through a name an attacker's page pointed here is refused before its password.
    HttpRequest rebound = loginRequest("correct horse");
    rebound.headers["host"] = "evil.example:8080";
    rebound.headers["origin"] = "http://evil.example:8080";
    EXPECT_EQ(status(rebound), 421);
    // Listening on every address, any address literal is this server's.
    HostCheck any("0.0.0.0", {});
    EXPECT_TRUE(any.allows("192.168.1.20:8080"));
    EXPECT_TRUE(any.allows("[fe80::1]:8080"));
    EXPECT_FALSE(any.allows("attacker.example"));
}

TEST(SessionRulesTest, TheOldestSessionGivesWayToANewOne) {
    int n = 0;
    // The counter makes each key different, so that no session takes another's place by having the
    // same key.
    SessionStore store([&n] { return "key" + std::to_string(n++); });
    std::string first = store.create(0);
    // Fills the store to its limit, with the first session, from time 0, as the oldest.
    for (size_t i = 1; i < SessionStore::MaxSessions; ++i)
        store.create(static_cast<int64_t>(i));
    EXPECT_NE(store.use(first, 100), nullptr); // used again: no longer the oldest
    // One more than the store holds. As the first was used at 100, the session made at time 1 is
    // now the oldest and has to go in its place.
    store.create(200);
    EXPECT_NE(store.use(first, 200), nullptr);
}

class WebSettingsTest : public ::testing::Test {
protected:
    // Writes the file anew at each call, so nothing is left over from the read before; the
    // section's text comes last in the file.
    WebSettingsRead read(const std::string& section) {
        test::WriteFile(folder.file("Domira.INI"), "[Domira]\r\nX=1\r\n[Web]\r\n" + section);
        return ReadWebSettings(ProfileFile(folder.file("Domira.INI")));
    }
    test::TempFolder folder;
};

TEST_F(WebSettingsTest, OffByDefaultAndOnWithAnAddressAndAPasswordFile) {
    // No settings at all means switched off, which is not a problem to report.
    EXPECT_FALSE(read("").settings.enabled());
    EXPECT_TRUE(read("").problems.empty());
    WebSettingsRead r = read("Listen=0.0.0.0:8080\r\nPasswordFile=/etc/domira/web\r\n");
    EXPECT_TRUE(r.settings.enabled());
    EXPECT_EQ(r.settings.host, "0.0.0.0");
    EXPECT_EQ(r.settings.port, 8080);
    EXPECT_FALSE(r.settings.loopback());
    EXPECT_TRUE(r.problems.empty());
}

TEST_F(WebSettingsTest, ReadsListenAddresses) {
    struct Case {
        const char* listen;
        const char* host;
        int port;
        bool loopback;
    } cases[] = {
        {"127.0.0.1:8080", "127.0.0.1", 8080, true},
        {"localhost:80", "127.0.0.1", 80, true},
        {"[::1]:8443", "::1", 8443, true},
        {"192.168.1.5:1", "192.168.1.5", 1, false},
        {"[::]:8080", "::", 8080, false},
        {"127.0.0.1", "", 0, false},
        {"127.0.0.1:0", "", 0, false},
        {"127.0.0.1:65536", "", 0, false},
        {"127.0.0.1:80a", "", 0, false},
        {"house.local:8080", "", 0, false},
        {"::1:8080", "", 0, false},
        {":8080", "", 0, false},
    };
    for (const Case& c : cases) {
        // The password file is always named, so a page that stays off does so because of its
        // address.
        WebSettingsRead r = read(std::string("Listen=") + c.listen + "\r\nPasswordFile=/pw\r\n");
        EXPECT_EQ(r.settings.port, c.port) << c.listen;
        EXPECT_EQ(r.settings.enabled(), c.port != 0) << c.listen;
        EXPECT_EQ(r.problems.empty(), c.port != 0) << c.listen;
        if (c.port) {
            EXPECT_EQ(r.settings.host, c.host) << c.listen;
            EXPECT_EQ(r.settings.loopback(), c.loopback) << c.listen;
        }
    }
}

TEST_F(WebSettingsTest, StaysOffWithoutWhatALoginOrTlsNeeds) {
    WebSettingsRead r = read("Listen=127.0.0.1:8080\r\n");
    EXPECT_FALSE(r.settings.enabled());
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_NE(r.problems[0].find("PasswordFile"), std::string::npos);
    r = read("Listen=127.0.0.1:8080\r\nPasswordFile=/pw\r\nTLS=true\r\nCertFile=/c.pem\r\n");
    EXPECT_FALSE(r.settings.enabled());
    r = read(
        "Listen=127.0.0.1:8080\r\nPasswordFile=/pw\r\nTLS=yes\r\nCertFile=/c\r\nKeyFile=/k\r\n");
    EXPECT_TRUE(r.settings.enabled());
    EXPECT_TRUE(r.settings.tls);
    r = read("Listen=127.0.0.1:8080\r\nPasswordFile=/pw\r\nTLS=perhaps\r\n");
    EXPECT_TRUE(r.settings.enabled());
    EXPECT_FALSE(r.settings.tls);
    EXPECT_EQ(r.problems.size(), 1u);
    r = read("Listen=0.0.0.0:8080\r\nPasswordFile=/pw\r\nHosts=domira.lan, , Pi.local \r\n");
    EXPECT_EQ(r.settings.hosts, (std::vector<std::string>{"domira.lan", "Pi.local"}));
}

} // namespace
} // namespace domira::web

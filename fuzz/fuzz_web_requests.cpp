// Any request to the web page: method, path, cookie, origin, token and Host each up to a line
// break, the body after them. Every request gets an answer with a status, nothing reaches the
// house without the session, the page's origin, its token and a Host of this server, and no
// directive that ends the program reaches it at all.
#include "core/engine/command_processor.h"
#include "core/web/web_page.h"
#include "platform/fake/fake_http.h"
#include "platform/fake/fake_world.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace domira;
using namespace domira::web;

namespace {

class FuzzHouse final : public web::House {
public:
    explicit FuzzHouse(fake::FakeWorld& world) : world_(world) {}
    std::vector<PageModule> modules() override {
        return {
            {"A1", "Hall \"lamp\"\n", "lamp", Control::Dimmer, "on", 40, "sent", "", "ON", "", ""}};
    }
    std::string label() override { return "A~1~ON;OK"; }
    std::string interfaceState() override { return "CM11A on COM1"; }
    std::vector<std::string> logTail(size_t) override { return {"\x01\xff line"}; }
    bool execute(const std::string& command) override {
        if (StopsProgram(command))
            __builtin_trap();
        ++changes;
        return true;
    }
    std::string setModule(const ModuleRequest&) override {
        ++changes;
        return {};
    }
    std::string password() override { return "pw"; }
    int64_t nowMs() override { return world_.nowMs(); }
    int changes = 0;

private:
    fake::FakeWorld& world_;
};

std::string Take(std::string& input) {
    size_t end = input.find('\n');
    std::string line = input.substr(0, end);
    input = end == std::string::npos ? "" : input.substr(end + 1);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    fake::FakeWorld world;
    FuzzHouse house(world);
    fake::FakeHttpServer server;
    WebPage page(house, server, world, false, [](const std::string&) {});
    HostCheck hosts("127.0.0.1", {"h"});
    page.checkHosts(hosts);

    HttpRequest login{"POST",
                      "/api/login",
                      {{"host", "h"}, {"origin", "http://h"}},
                      R"({"password":"pw"})",
                      "127.0.0.1"};
    auto id = server.request(login);
    std::string cookie, token;
    for (const auto& [name, value] : server.answer(id)->headers)
        if (name == "Set-Cookie")
            cookie = value.substr(0, value.find(';'));
    token = server.answer(id)->body.substr(10, 64);

    HttpRequest r;
    r.method = Take(input);
    r.path = Take(input);
    r.peer = "127.0.0.1";
    // "C" and "T" stand for the real cookie and token, so the fuzzer reaches the changes.
    std::string c = Take(input), o = Take(input), t = Take(input), h = Take(input);
    r.headers["cookie"] = c == "C" ? cookie : c;
    r.headers["origin"] = o;
    r.headers["x-domira-token"] = t == "T" ? token : t;
    r.headers["host"] = h;
    r.body = input;
    bool allowed =
        r.headers["cookie"] == cookie && o == "http://" + h && t == "T" && hosts.allows(h);

    id = server.request(r);
    world.advance(60000); // a login waiting its turn
    const auto& answer = server.answer(id);
    if (!answer || answer->status < 200 || answer->status > 599)
        __builtin_trap();
    if (house.changes > 0 && !allowed)
        __builtin_trap();
    page.moduleChanged(house.modules()[0]);
    page.logLine(input);
    return 0;
}

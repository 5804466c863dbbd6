// The web page bound to the application: [Web] read from the settings file, the module table
// and heard traffic out to open pages, the page's changes into the queue.
#include "core/modules/rf_devices.h"
#include "core/settings/state.h"
#include "core/web/application_page.h"
#include "platform/fake/fake_http.h"
#include "platform/run_error.h"
#include "tests/support/app_world.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace domira::web {
namespace {

using fake::FakeHttpServer;

class ApplicationPageTest : public ::testing::Test {
protected:
    void settings(const std::string& web) {
        test::WriteFile(folder.file("pw"), "s3cret\nsecond line\n");
        test::WriteFile(folder.file("Domira.INI"),
                        "[Domira]\r\nInterface=CM11A\r\n[Web]\r\n" + web +
                            "\r\nPasswordFile=" + folder.file("pw") + "\r\n");
        w.app.state.iniPath = folder.file("Domira.INI");
        w.app.state.interfaceType = CM11A;
        w.app.state.commPort = 1;
        w.app.modules.table().define(
            {{0, 0, ModuleType::Lamp, "Hall lamp"}, {0, 8, ModuleType::Remote, "Hall remote"}});
    }
    size_t logged(const std::string& part) {
        const auto& lines = w.app.transmissionLog.lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    }
    HttpRequest request(const std::string& method, const std::string& path,
                        const std::string& body = "") {
        HttpRequest r{method, path, {{"host", "127.0.0.1:8080"}}, body, "127.0.0.1"};
        r.headers["origin"] = "http://127.0.0.1:8080";
        r.headers["cookie"] = cookie;
        r.headers["x-domira-token"] = token;
        return r;
    }
    void logIn() {
        auto id = server.request(request("POST", "/api/login", R"({"password":"s3cret"})"));
        ASSERT_EQ(server.answer(id)->status, 200);
        for (const auto& [name, value] : server.answer(id)->headers)
            if (name == "Set-Cookie")
                cookie = value.substr(0, value.find(';'));
        token = server.answer(id)->body.substr(10, 64);
    }

    test::TempFolder folder;
    test::AppWorld w;
    FakeHttpServer server;
    std::string cookie, token;
};

TEST_F(ApplicationPageTest, OffByDefaultAndNothingListens) {
    settings("");
    ApplicationPage page(w.app, server);
    page.start();
    EXPECT_FALSE(server.started());
    EXPECT_EQ(logged("[Web]"), 0u);
}

TEST_F(ApplicationPageTest, SaysOnceThatAnOpenAddressWithoutTlsSendsPasswordsInTheClear) {
    settings("Listen=0.0.0.0:8080");
    ApplicationPage page(w.app, server);
    page.start();
    ASSERT_TRUE(server.started());
    EXPECT_EQ(server.options().host, "0.0.0.0");
    EXPECT_EQ(server.options().port, 8080);
    // The login comes before the count, so the warning must be neither repeated nor joined by a
    // line with the password.
    logIn();
    EXPECT_EQ(logged("in the clear"), 1u);
    EXPECT_EQ(logged("s3cret"), 0u);
}

TEST_F(ApplicationPageTest, LoopbackNeedsNoWarningAndAFailedStartIsOneLine) {
    settings("Listen=127.0.0.1:8080");
    // Has to be set before start(), which is where the server is asked to listen.
    server.failStart("the address is in use");
    ApplicationPage page(w.app, server);
    page.start();
    EXPECT_EQ(logged("in the clear"), 0u);
    EXPECT_EQ(logged("cannot serve the web page on 127.0.0.1:8080: the address is in use"), 1u);
}

TEST_F(ApplicationPageTest, AnUnreadablePasswordFileRefusesTheLoginAndSaysWhy) {
    settings("Listen=127.0.0.1:8080");
    ApplicationPage page(w.app, server);
    page.start();
    // Removed after the start, so the refusal shows that the file is read when somebody logs in,
    // not kept from the start.
    std::remove(folder.file("pw").c_str());
    // All three are answered at once with 503, so an unreadable file does not bring the delay of a
    // wrong password, and the reason is logged once rather than three times.
    for (int i = 0; i < 3; ++i) {
        auto id = server.request(request("POST", "/api/login", R"({"password":"s3cret"})"));
        EXPECT_EQ(server.answer(id)->status, 503);
    }
    EXPECT_EQ(logged("cannot read the password file " + folder.file("pw") + ": it does not exist"),
              1u);
}

TEST_F(ApplicationPageTest, SaysWhatIsWrongWithItsFilesAndNamesThem) {
    const std::string cert = folder.file("cert.pem"), key = folder.file("key.pem");
    struct Case {
        const char* what;
        bool certThere;
        std::string keyFile;
        std::string startProblem; // what the server says when it cannot start
        std::string line;
    } cases[] = {
        {"no certificate", false, key, "",
         "cannot read [Web] CertFile=" + cert + ": it does not exist"},
        {"a folder for a key", true, folder.dir(), "",
         "cannot read [Web] KeyFile=" + folder.dir() + ": it is not a regular file"},
        {"a key that is not the certificate's", true, key,
         "TLS: The certificate and the given key do not match",
         "cannot serve the web page on 127.0.0.1:8080: [Web] CertFile=" + cert + " and KeyFile=" +
             key + " cannot serve TLS: The certificate and the given key do not match"},
    };
    for (const Case& c : cases) {
        w.app.transmissionLog.clear();
        settings("Listen=127.0.0.1:8080\r\nTLS=True\r\nCertFile=" + cert +
                 "\r\nKeyFile=" + c.keyFile);
        std::remove(cert.c_str());
        if (c.certThere)
            test::WriteFile(cert, "-----BEGIN CERTIFICATE-----\n");
        test::WriteFile(key, "-----BEGIN PRIVATE KEY-----\n");
        FakeHttpServer failing;
        failing.failStart(c.startProblem);
        ApplicationPage page(w.app, failing);
        page.start();
        EXPECT_EQ(logged(c.line), 1u) << c.what;
        EXPECT_FALSE(failing.started()) << c.what;
    }
}

TEST_F(ApplicationPageTest, AnEmptyOrOpenPasswordFileIsSaidAtStartAndAtALogin) {
    settings("Listen=127.0.0.1:8080");
    const std::string pw = folder.file("pw");
    test::WriteFile(pw, "\nthe second line is no password\n");
    ::chmod(pw.c_str(), 0644);
    ApplicationPage page(w.app, server);
    page.start();
    const std::string empty = "cannot read the password file " + pw + ": its first line is empty";
    EXPECT_EQ(logged(empty), 1u);
    for (int i = 0; i < 3; ++i)
        server.request(request("POST", "/api/login", R"({"password":""})"));
    EXPECT_EQ(logged(empty), 2u);
    test::WriteFile(pw, "s3cret\n");
    ::chmod(pw.c_str(), 0644);
    ApplicationPage again(w.app, server);
    again.start();
    EXPECT_EQ(logged("the password file " + pw +
                     " can be read by every user of this machine; "
                     "to keep it private: chmod 600 " +
                     pw),
              1u);
    ::chmod(pw.c_str(), 0600);
    w.app.transmissionLog.clear();
    ApplicationPage closed(w.app, server);
    closed.start();
    EXPECT_EQ(logged("can be read by every user"), 0u);
}

TEST_F(ApplicationPageTest, AnswersToItsAddressItsMachinesNameAndTheNamesAllowed) {
    settings("Listen=127.0.0.1:8080\r\nHosts=domira.home.arpa, pi.lan");
    ApplicationPage page(w.app, server);
    page.start();
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    struct Case {
        std::string host;
        int status;
    } cases[] = {
        {"127.0.0.1:8080", 200},        {"localhost:8080", 200}, {std::string(name) + ":8080", 200},
        {"domira.home.arpa:8080", 200}, {"PI.LAN", 200},         {"evil.example:8080", 421}};
    for (const Case& c : cases) {
        HttpRequest r = request("GET", "/");
        r.headers["host"] = c.host;
        EXPECT_EQ(server.answer(server.request(r))->status, c.status) << c.host;
    }
}

TEST_F(ApplicationPageTest, ALevelFromThePageBecomesCommandsInTheQueue) {
    settings("Listen=127.0.0.1:8080");
    ApplicationPage page(w.app, server);
    page.start();
    logIn();
    auto id = server.request(request("POST", "/api/module", R"({"address":"A1","on":true})"));
    EXPECT_EQ(server.answer(id)->status, 200);
    id = server.request(request("POST", "/api/module", R"({"address":"A9","on":true})"));
    EXPECT_EQ(server.answer(id)->status, 422); // a remote only sends
    // A typed command may be in lower case with commas; it is queued as WEB=~A~2~OFF, the same
    // form a module change gets. A2 is not among the modules defined in settings(), and the
    // command is accepted all the same.
    id = server.request(request("POST", "/api/execute", R"({"command":"a,2,off"})"));
    EXPECT_EQ(server.answer(id)->status, 200);
    std::vector<std::string> queued = test::QueuedLines(w.app.commandQueue);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0], "WEB=~A~1~ON");
    EXPECT_EQ(queued[1], "WEB=~A~2~OFF");
}

TEST_F(ApplicationPageTest, ARemotesButtonReachesTheOpenPageAndTheEarlierListenerToo) {
    settings("Listen=127.0.0.1:8080");
    int earlier = 0;
    // Set before the page is built, so the page has to pass the call on to this listener when it
    // adds its own.
    w.app.modules.table().onFunctionHeard = [&earlier](int, int, int) { ++earlier; };
    ApplicationPage page(w.app, server);
    page.start();
    logIn();
    auto stream = server.request(request("GET", "/api/events"));
    // X10 sends the address and the function separately: the first event selects A9, the second
    // says ON. The listener is called once for the pair.
    w.app.modules.table().heard(PowerLineEvent::address(0, 8));
    w.app.modules.table().heard(
        PowerLineEvent::functionFor(0, static_cast<int>(x10::Function::On)));
    EXPECT_EQ(earlier, 1);
    const std::string& got = server.received(stream);
    EXPECT_NE(got.find(R"("address":"A9","name":"Hall remote","kind":"remote","control":"remote")"),
              std::string::npos)
        << got;
    EXPECT_NE(got.find(R"("lastFunction":"ON")"), std::string::npos);
    auto state = server.request(request("GET", "/api/state"));
    EXPECT_NE(server.answer(state)->body.find(R"("lastFunction":"ON")"), std::string::npos);
    EXPECT_NE(server.answer(state)->body.find(R"("control":"dimmer")"), std::string::npos);
}

// While the queue is held the open page is told why, and told again when it runs.
TEST_F(ApplicationPageTest, TheOpenPageIsToldWhyTheQueueWaits) {
    settings("Listen=127.0.0.1:8080");
    ApplicationPage page(w.app, server);
    page.start();
    logIn();
    auto stream = server.request(request("GET", "/api/events"));
    w.app.status.setHeld("paused: the Options page is open on the desktop");
    const std::string paused =
        R"("interface":"CM11A on COM1, paused: the Options page is open on the desktop")";
    EXPECT_NE(server.received(stream).find(paused), std::string::npos) << server.received(stream);
    w.app.status.setHeld("");
    const std::string& got = server.received(stream);
    EXPECT_NE(got.find(R"("interface":"CM11A on COM1")", got.find(paused)), std::string::npos)
        << got;
}

TEST_F(ApplicationPageTest, EachKindGetsTheControlOfWhatItDoes) {
    settings("Listen=127.0.0.1:8080");
    w.app.modules.table().define({{0, 0, ModuleType::Lamp, "Hall lamp"},
                                  {0, 1, ModuleType::Appliance, "Kettle"},
                                  {0, 2, ModuleType::Motion, "Porch"},
                                  {0, 3, ModuleType::Door, "Shed"},
                                  {0, 8, ModuleType::Remote, "Hall remote"}});
    ApplicationPage page(w.app, server);
    page.start();
    logIn();
    auto state = server.request(request("GET", "/api/state"));
    const std::string& body = server.answer(state)->body;
    // Looks from the module's name onwards: the first control of the expected kind must be at the
    // same place as the first control of whatever kind. Were Kettle a dimmer, the search for
    // "switch" would run past its entry and the positions would differ. This relies on "control"
    // following "name" in each entry.
    for (auto [name, control] : {std::pair{"Hall lamp", "dimmer"}, std::pair{"Kettle", "switch"},
                                 std::pair{"Porch", "sensor"}, std::pair{"Shed", "sensor"},
                                 std::pair{"Hall remote", "remote"}}) {
        const size_t at = body.find(std::string(R"("name":")") + name + '"');
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_EQ(body.find(std::string(R"("control":")") + control + '"', at),
                  body.find(R"("control":")", at))
            << name << " should be a " << control << ": " << body;
    }
    // What only reports is never switched from the page.
    for (const char* address : {"A3", "A4", "A9"}) {
        auto id = server.request(request(
            "POST", "/api/module", std::string(R"({"address":")") + address + R"(","on":true})"));
        EXPECT_EQ(server.answer(id)->status, 422) << address;
    }
    EXPECT_TRUE(test::QueuedLines(w.app.commandQueue).empty());
}

// A security device is on the page as a module is: in /api/state, changed live, never
// switched; the header names the USB link and says when the interface stopped answering.
TEST_F(ApplicationPageTest, SecurityDevicesAndTheUsbLinkShowOnThePage) {
    settings("Listen=127.0.0.1:8080");
    RfDeviceTable& devices = w.app.modules.rfDevices();
    devices.setDevices({{0x3F, RfDeviceKind::Door, "Back door"},
                        {0x1A, RfDeviceKind::Motion, "Hall motion", 30},
                        {0xE2, RfDeviceKind::SecurityRemote, "Key fob"},
                        {0x44, RfDeviceKind::Door, "S44"}});
    ApplicationPage page(w.app, server);
    page.start();
    logIn();
    auto stream = server.request(request("GET", "/api/events"));
    devices.heard(*rf::DecodeRf(rf::EncodeSecurity(0x3F, 0x05))); // open, low battery
    devices.heard(*rf::DecodeRf(rf::EncodeSecurity(0xE2, 0x86))); // disarm
    const std::string& live = server.received(stream);
    EXPECT_NE(live.find(R"("address":"S3F","name":"Back door","kind":"door","control":"sensor",)"
                        R"("state":"open")"),
              std::string::npos)
        << live;
    EXPECT_NE(live.find(R"("battery":"low")"), std::string::npos) << live;
    EXPECT_NE(live.find(R"("address":"SE2","name":"Key fob","kind":"securityremote",)"
                        R"("control":"remote")"),
              std::string::npos)
        << live;
    EXPECT_NE(live.find(R"("lastFunction":"disarm")"), std::string::npos) << live;
    auto state = server.request(request("GET", "/api/state"));
    const std::string& body = server.answer(state)->body;
    for (const char* part : {R"("address":"S3F","name":"Back door")",
                             R"("address":"S1A","name":"Hall motion","kind":"motion")",
                             R"("address":"S44","name":"S44")", R"("interface":"CM11A on COM1")"})
        EXPECT_NE(body.find(part), std::string::npos) << part << " in " << body;
    for (const char* address : {"S3F", "SE2"}) {
        auto id = server.request(request(
            "POST", "/api/module", std::string(R"({"address":")") + address + R"(","on":true})"));
        EXPECT_EQ(server.answer(id)->status, 422) << address;
    }
    EXPECT_TRUE(test::QueuedLines(w.app.commandQueue).empty());

    // The header, for each way [Ports] names a USB interface, and a pulled one.
    struct Case {
        const char* usb;
        const char* shown;
    } cases[] = {{"", "CM15A on USB"},
                 {"1-2.3", "CM15A on USB 1-2.3"},
                 {"sim:/run/x10sim.sock", "CM15A on sim:/run/x10sim.sock"}};
    w.app.state.interfaceType = CM15A;
    for (const Case& c : cases) {
        test::WriteFile(folder.file("Domira.INI"), std::string("[Ports]\r\nUSB=") + c.usb + "\r\n");
        EXPECT_EQ(page.interfaceState(), c.shown);
    }
    const size_t before = server.received(stream).size();
    w.app.link.portError = errnum::DeviceNotFound;
    EXPECT_EQ(page.interfaceState(), "CM15A on sim:/run/x10sim.sock, port error 8010");
    EXPECT_NE(server.received(stream).find("event: status", before), std::string::npos);
    w.app.link.portError = 0;
    EXPECT_EQ(page.interfaceState(), "CM15A on sim:/run/x10sim.sock, not answering");
}

} // namespace
} // namespace domira::web

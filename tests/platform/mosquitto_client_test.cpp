// The libmosquitto client against a real broker on 127.0.0.1, in the Qt event loop.
#include "platform/qt/mosquitto_client.h"
#include "platform/qt/qt_event_pump.h"
#include "tests/support/local_broker.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace domira {
namespace {

using test::LocalBroker;
using test::WaitUntil;

// Qt allows one application object in a process, so it is made at the first call and shared by all
// tests. QCoreApplication keeps using argc and argv for as long as it lives, which is why they are
// static too.
QCoreApplication& QtApp() {
    static int argc = 1;
    static char name[] = "test_mosquitto_client";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// One client and what it saw.
struct Peer {
    // The id is copied into id_ first and moved into the options only afterwards. The retry delays
    // are short, 50 ms growing to 400 ms, so that several attempts fit into a test. The callbacks
    // capture this, so a Peer must stay at one address; peer() hands it out in a unique_ptr for
    // that reason.
    Peer(int port, std::string id) : port_(port), id_(id) {
        client.setRetryDelays(50, 400);
        MqttClientOptions options;
        options.host = "127.0.0.1";
        options.port = port;
        options.clientId = std::move(id);
        client.configure(options);
        client.onConnected = [this] { ++connects; };
        client.onDisconnected = [this](const std::string& reason) { reasons.push_back(reason); };
        client.onMessage = [this](const std::string& topic, const std::string& payload, bool) {
            messages.emplace_back(topic, payload);
        };
    }
    // Starts from fresh options and fills in host, port and id again, so what an earlier call set
    // is not carried over. The change runs last and may therefore replace those three as well, as
    // the tests with another host or port do. The tests call it before start().
    void configure(const std::function<void(MqttClientOptions&)>& change) {
        MqttClientOptions options;
        options.host = "127.0.0.1";
        options.port = port();
        options.clientId = id();
        change(options);
        client.configure(options);
    }
    int port() const { return port_; }
    std::string id() const { return id_; }
    // False if the connection is not up before WaitUntil gives up.
    bool startAndWait() {
        client.start();
        return WaitUntil([this] { return client.isConnected(); });
    }
    // Searches everything received so far, not only the newest message, so it can also show that
    // something never came. Topic and payload must both match exactly.
    bool got(const std::string& topic, const std::string& payload) const {
        for (const auto& [t, p] : messages)
            if (t == topic && p == payload)
                return true;
        return false;
    }

    MosquittoClient client;
    int connects = 0;
    std::vector<std::string> reasons;
    std::vector<std::pair<std::string, std::string>> messages;
    int port_ = 0;
    std::string id_;
};

class MosquittoClientTest : public ::testing::Test {
protected:
    // The clients depend on Qt's event loop, so the application must exist before the first of
    // them is made.
    static void SetUpTestSuite() { QtApp(); }
    void SetUp() override { broker.start(); }

    std::unique_ptr<Peer> peer(const std::string& id) {
        return std::make_unique<Peer>(broker.port(), id);
    }
    // Subscribed and acknowledged: a message to itself on the filter has come back.
    static bool subscribeAndWait(Peer& p, const std::string& filter, const std::string& probe) {
        // The probe is published again at each check of the condition. It is not retained, so one
        // that reaches the broker before the subscription is in force is lost, and a single
        // publish could wait for ever. The price is that the peer's messages may hold the probe
        // more than once.
        p.client.subscribe(filter);
        return WaitUntil([&] {
            p.client.publish(probe, "probe", false);
            return p.got(probe, "probe");
        });
    }

    LocalBroker broker;
};

TEST_F(MosquittoClientTest, PublishesAndReceivesOnSubscribedTopicsOnly) {
    auto a = peer("a"), b = peer("b");
    ASSERT_TRUE(a->startAndWait());
    ASSERT_TRUE(b->startAndWait());
    // The + stands for exactly one level: t/A/set and t/B/set match, t/other/state does not.
    ASSERT_TRUE(subscribeAndWait(*b, "t/+/set", "t/probe/set"));

    EXPECT_TRUE(a->client.publish("t/other/state", "no", false));
    EXPECT_TRUE(a->client.publish("t/A/set", "{\"state\":\"ON\"}", false));
    EXPECT_TRUE(a->client.publish("t/B/set", "", false));
    // The last of the three messages is waited for, so the others have had their turn and the
    // check that t/other/state is absent does not come too early. Its empty payload, published
    // without the retain flag, must arrive as a message like any other.
    ASSERT_TRUE(WaitUntil([&] { return b->got("t/B/set", ""); }));
    EXPECT_TRUE(b->got("t/A/set", "{\"state\":\"ON\"}"));
    EXPECT_FALSE(b->got("t/other/state", "no"));
    EXPECT_EQ(a->connects, 1);
    EXPECT_TRUE(a->reasons.empty());
}

TEST_F(MosquittoClientTest, ARetainedMessageReachesALaterSubscriber) {
    auto a = peer("a");
    ASSERT_TRUE(a->startAndWait());
    a->client.publish("r/status", "online", true);
    // Stopped directly after the publish, without running the event loop in between: stop() itself
    // has to get the message out.
    a->client.stop();
    EXPECT_FALSE(a->client.isConnected());

    auto b = peer("b");
    ASSERT_TRUE(b->startAndWait());
    // The publisher is gone by now, so only the copy kept by the broker can answer this
    // subscription.
    b->client.subscribe("r/#");
    EXPECT_TRUE(WaitUntil([&] { return b->got("r/status", "online"); }));
}

TEST_F(MosquittoClientTest, TheWillIsPublishedOnAnAbnormalEndOnly) {
    auto watcher = peer("watcher");
    ASSERT_TRUE(watcher->startAndWait());
    ASSERT_TRUE(subscribeAndWait(*watcher, "w/#", "w/probe"));

    auto clean = peer("clean");
    clean->configure([](MqttClientOptions& o) { o.will = MqttWill{"w/clean", "offline", true}; });
    ASSERT_TRUE(clean->startAndWait());
    // A clean stop sends a DISCONNECT, on which the broker drops the will without publishing it.
    clean->client.stop();

    auto dying = peer("dying");
    dying->configure([](MqttClientOptions& o) { o.will = MqttWill{"w/dying", "offline", true}; });
    ASSERT_TRUE(dying->startAndWait());
    dying.reset(); // the socket closes without a DISCONNECT

    EXPECT_TRUE(WaitUntil([&] { return watcher->got("w/dying", "offline"); }));
    // This client ended before the dying one, whose will has already arrived, so a will of its own
    // would have been seen by now.
    EXPECT_FALSE(watcher->got("w/clean", "offline"));
    // Retained: one that comes after the end learns it too.
    auto late = peer("late");
    ASSERT_TRUE(late->startAndWait());
    late->client.subscribe("w/dying");
    EXPECT_TRUE(WaitUntil([&] { return late->got("w/dying", "offline"); }));
}

// A clean stop right after a burst: everything published reaches the broker, and the last word
// (the program's "offline") is the one it keeps.
TEST_F(MosquittoClientTest, AStopAfterABurstDeliversItAllAndTheLastWordStays) {
    auto a = peer("burst");
    a->configure([](MqttClientOptions& o) { o.will = MqttWill{"b/status", "offline", true}; });
    ASSERT_TRUE(a->startAndWait());
    a->client.publish("b/status", "online", true);
    // Numbered 0 to 2999, each on its own retained topic, so the first and the last can be asked
    // for afterwards.
    constexpr int Burst = 3000;
    for (int i = 0; i < Burst; ++i)
        a->client.publish("b/state/" + std::to_string(i), "last " + std::to_string(i), true);
    a->client.publish("b/status", "offline", true);
    a->client.stop();

    auto reader = peer("reader");
    ASSERT_TRUE(reader->startAndWait());
    // A few of them: a broker passes a subscriber only so many at once.
    std::string last = std::to_string(Burst - 1);
    for (const char* topic : {"b/status", "b/state/0"})
        reader->client.subscribe(topic);
    reader->client.subscribe("b/state/" + last);
    // One retained message for each of the three subscriptions.
    EXPECT_TRUE(WaitUntil([&] { return reader->messages.size() >= 3; }));
    EXPECT_TRUE(reader->got("b/status", "offline"));
    // The reader came after the stop and got() looks through its whole history, so an "online"
    // here would mean that the broker had kept the wrong word.
    EXPECT_FALSE(reader->got("b/status", "online"));
    EXPECT_TRUE(reader->got("b/state/0", "last 0"));
    EXPECT_TRUE(reader->got("b/state/" + last, "last " + last));
}

TEST_F(MosquittoClientTest, ReconnectsAndSubscribesAgainAfterTheBrokerRestarts) {
    auto a = peer("a");
    ASSERT_TRUE(a->startAndWait());
    ASSERT_TRUE(subscribeAndWait(*a, "s/#", "s/probe"));

    broker.stop();
    // The client learns of the loss only while the event loop runs, so it cannot be checked
    // straight after the stop.
    ASSERT_TRUE(WaitUntil([&] { return !a->client.isConnected(); }));
    // Without a connection the publish is refused and says so by returning false.
    EXPECT_FALSE(a->client.publish("s/lost", "x", false));
    ASSERT_FALSE(a->reasons.empty());
    WaitUntil([&] { return a->reasons.size() >= 3; }); // failed attempts while it is down
    broker.start();

    // The first connect and the one after the restart. The count is used because isConnected()
    // could not tell the two apart.
    ASSERT_TRUE(WaitUntil([&] { return a->connects == 2; }));
    auto b = peer("b");
    ASSERT_TRUE(b->startAndWait());
    b->client.publish("s/after", "back", false);
    // The test does not subscribe a second time, and the broker was restarted in between, so this
    // arrives only if the client renewed s/# by itself.
    EXPECT_TRUE(WaitUntil([&] { return a->got("s/after", "back"); }));
}

// A message the broker never acknowledged before it went is sent again after the reconnect; what
// the program publishes once it is told of the new connection must still come after it, or a state
// from before the outage would overwrite the fresh one.
TEST_F(MosquittoClientTest, WhatIsPublishedOnReconnectComesAfterTheOldUnacknowledgedMessages) {
    auto a = peer("a");
    ASSERT_TRUE(a->startAndWait());
    broker.stop();
    // The client has not yet met the loss: the message stays unacknowledged in its queue.
    a->client.publish("o/state", "before", true);
    // This replaces the handler set by Peer, so it has to keep the count that the wait below
    // relies on. Publishing from inside it is the earliest moment at which the program can know of
    // the new connection.
    a->client.onConnected = [&] {
        ++a->connects;
        a->client.publish("o/state", "after", true);
    };
    broker.start();
    ASSERT_TRUE(WaitUntil([&] { return a->connects == 2; }, 30000));

    auto b = peer("b");
    ASSERT_TRUE(b->startAndWait());
    // Both messages are retained on one topic, so the broker keeps whichever reached it last. A
    // subscriber that comes afterwards is shown that one: "before" here would mean that the old
    // message overtook the fresh one.
    b->client.subscribe("o/#");
    ASSERT_TRUE(WaitUntil([&] { return !b->messages.empty(); }));
    EXPECT_EQ(b->messages.back(), std::make_pair(std::string("o/state"), std::string("after")));
}

TEST_F(MosquittoClientTest, WithoutABrokerItKeepsTryingAndTheLoopRunsOn) {
    // The fixture has started the broker already. Stopping it leaves a known port where nobody
    // listens.
    broker.stop();
    auto a = peer("a");
    int ticks = 0;
    QTimer other;
    // A second user of the same event loop: it can tick only while the client's attempts do not
    // block.
    QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start(10);

    a->client.start();
    EXPECT_FALSE(a->client.isConnected());
    ASSERT_TRUE(WaitUntil([&] { return a->reasons.size() >= 3; }));
    // With waits of 50 and 100 ms the third failure comes after about 150 ms, room for some 15
    // ticks of 10 ms. A loop held up by the attempts would give far fewer.
    EXPECT_GT(ticks, 3);
    EXPECT_EQ(a->connects, 0);

    broker.start();
    // The same client, never started again, has to find the broker on one of its later attempts.
    EXPECT_TRUE(WaitUntil([&] { return a->client.isConnected(); }));
}

// Each failed attempt doubles the wait up to the longest; a connect starts it afresh.
TEST_F(MosquittoClientTest, TheBackOffGrowsToItsLongestAndAConnectResetsIt) {
    broker.stop();
    auto a = peer("backoff"); // 50 ms doubling to 400 ms
    a->client.start();
    std::vector<int> waits;
    for (size_t failures = 1; failures <= 5; ++failures) {
        ASSERT_TRUE(WaitUntil([&] { return a->reasons.size() >= failures; }));
        // Read directly after each failure, before the next attempt can change it. The wait of 50
        // ms is already in use after the first failure, so the value seen is the one that follows,
        // 100. Then come 200 and 400, and what would be 800 is held at 400.
        waits.push_back(a->client.nextRetryMs());
    }
    EXPECT_EQ(waits, (std::vector<int>{100, 200, 400, 400, 400}));
    broker.start();
    ASSERT_TRUE(WaitUntil([&] { return a->client.isConnected(); }));
    // Back at the first delay, so the next outage begins with quick attempts again.
    EXPECT_EQ(a->client.nextRetryMs(), 50);
}

// Two clients with one ClientId take the connection from each other; the broker's doing is said
// plainly, and the back-off grows instead of starting afresh at each short-lived connect.
TEST_F(MosquittoClientTest, TwoClientsWithOneIdAreToldSoAndBackOff) {
    auto a = peer("twin");
    auto b = peer("twin");
    a->client.start();
    b->client.start();
    // Which of the two is thrown out first is left to timing, so either may be told, and the
    // sentence may stand anywhere among its reasons.
    auto told = [](const Peer& p) {
        for (const std::string& reason : p.reasons)
            if (reason.find("another client connected with the ClientId twin") != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil([&] { return told(*a) || told(*b); }, 15000));
    // A back-off that began afresh at each connect would go from 50 to 100 at a loss and no
    // further. More than 100 needs at least two doublings without a reset in between.
    EXPECT_GT(std::max(a->client.nextRetryMs(), b->client.nextRetryMs()), 100);
    b->client.stop();
}

TEST_F(MosquittoClientTest, LargePayloadsArriveWhole) {
    auto a = peer("a"), b = peer("b");
    ASSERT_TRUE(a->startAndWait());
    ASSERT_TRUE(b->startAndWait());
    ASSERT_TRUE(subscribeAndWait(*b, "big/#", "big/probe"));

    std::string payload(3 * 1024 * 1024, '\0');
    // The pattern depends on the position, so a lost, repeated or shifted piece changes the
    // comparison. i * 7 alone would repeat every 256 bytes; i / 251 breaks that: byte 0 is 0, but
    // byte 256 is 1. The zero at the very start also shows that the payload travels by its length
    // and not as a C string.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7 + i / 251);
    ASSERT_TRUE(a->client.publish("big/one", payload, false));
    ASSERT_TRUE(a->client.publish("big/two", payload.substr(0, 1024 * 1024), true));
    // The smaller payload was published second, so once it is here the big one must be complete
    // too, and the next line checks it without waiting.
    EXPECT_TRUE(WaitUntil([&] { return b->got("big/two", payload.substr(0, 1024 * 1024)); }));
    EXPECT_TRUE(b->got("big/one", payload));
}

TEST_F(MosquittoClientTest, TrafficFlowsWhileAReplyWaitPumpsEvents) {
    auto a = peer("a"), b = peer("b");
    ASSERT_TRUE(a->startAndWait());
    ASSERT_TRUE(b->startAndWait());
    ASSERT_TRUE(subscribeAndWait(*b, "n/#", "n/probe"));

    // Inside a timer's handler, as the service loop's reply wait runs: only the pump dispatches.
    bool received = false;
    // With a delay of 0 this runs as soon as WaitUntil below enters the event loop. Until the
    // handler returns, that outer loop cannot go on, so the client's traffic depends on the pump
    // inside.
    QTimer::singleShot(0, [&] {
        QtEventPump pump;
        a->client.publish("n/nested", "1", false);
        // Bounded to 100 rounds of up to 100 ms, so a client that gets no events fails the test
        // after about 10 seconds instead of hanging it.
        for (int i = 0; i < 100 && !received; ++i) {
            pump.waitForEvents(100);
            received = b->got("n/nested", "1");
        }
    });
    WaitUntil([&] { return received; });
    EXPECT_TRUE(received);
}

TEST_F(MosquittoClientTest, AUserWithAPasswordFileConnectsAndAMissingFileIsReported) {
    test::TempFolder folder;
    test::WriteFile(folder.file("secret"), "s3cret\n");
    auto a = peer("a");
    a->configure([&](MqttClientOptions& o) {
        o.user = "domira";
        o.passwordFile = folder.file("secret");
    });
    EXPECT_TRUE(a->startAndWait());

    auto b = peer("b");
    b->configure([&](MqttClientOptions& o) {
        o.user = "domira";
        o.passwordFile = folder.file("missing");
    });
    b->client.start();
    // The event loop has not run since start(), so the reason must have been given within that
    // call, and exactly once.
    ASSERT_EQ(b->reasons.size(), 1u);
    EXPECT_NE(b->reasons[0].find("password file"), std::string::npos);
    EXPECT_EQ(b->reasons[0].find("s3cret"), std::string::npos);
    // Retries start 50 ms apart and double, so 300 ms leaves room for more than one of them, and
    // none may get through without the file.
    EXPECT_FALSE(WaitUntil([&] { return b->client.isConnected(); }, 300));

    // It keeps trying, and reads the file again at each attempt.
    test::WriteFile(folder.file("missing"), "s3cret\n");
    EXPECT_TRUE(WaitUntil([&] { return b->client.isConnected(); }));
}

// A password or CA file that is not a small regular file is refused at once, never waited on
// nor read whole, and the reason names it; each attempt refuses it again, the loop running on.
TEST_F(MosquittoClientTest, HostileCredentialFilesAreRefusedWithoutWaiting) {
    test::TempFolder folder;
    // Opening a FIFO for reading normally blocks until somebody opens it for writing, and nobody
    // does here: a plain open would stop the whole event loop.
    ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.file("folder"));
    test::WriteFile(folder.file("huge"), std::string(2 * 1024 * 1024, 'x'));
    struct Row {
        std::string file;
        bool ca;
        const char* cause;
    };
    // The FIFO and the folder test what kind of file it is, /dev/zero would be read without end,
    // and the file of 2 MiB is regular but too large. The rows with ca set send the file down the
    // TLS path instead of the password path, where the same rules must hold.
    for (const Row& r : {Row{folder.file("fifo"), false, "not a regular file"},
                         Row{folder.file("folder"), false, "not a regular file"},
                         Row{"/dev/zero", false, "not a regular file"},
                         Row{folder.file("huge"), false, "larger than"},
                         Row{folder.file("fifo"), true, "not a regular file"},
                         Row{"/dev/zero", true, "not a regular file"},
                         Row{folder.file("huge"), true, "larger than"}}) {
        SCOPED_TRACE(r.file);
        auto p = peer("hostile");
        p->configure([&](MqttClientOptions& o) {
            o.user = "domira";
            if (r.ca) {
                o.tls = true;
                o.caFile = r.file;
            } else {
                o.passwordFile = r.file;
            }
        });
        p->client.start();
        // Already there when start() returns: the refusal does not wait for the event loop.
        ASSERT_EQ(p->reasons.size(), 1u);
        EXPECT_NE(p->reasons[0].find(r.file), std::string::npos) << p->reasons[0];
        EXPECT_NE(p->reasons[0].find(r.ca ? "CA file" : "password file"), std::string::npos);
        EXPECT_NE(p->reasons[0].find(r.cause), std::string::npos) << p->reasons[0];
        // The second reason can only come from a retry, so the refusal neither ended the attempts
        // nor stopped the loop.
        EXPECT_TRUE(WaitUntil([&] { return p->reasons.size() >= 2; }));
    }
}

TEST_F(MosquittoClientTest, AnUnreadablePasswordFileSaysPermissionDenied) {
    test::TempFolder folder;
    const std::string secret = folder.file("secret");
    test::WriteFile(secret, "s3cret\n");
    // Mode 0 keeps out even the owner of the file, but not root, who may read it whatever the
    // mode. The check therefore runs as an unprivileged user, so that it also holds where the
    // tests are run as root.
    ASSERT_EQ(::chmod(secret.c_str(), 0), 0);
    test::AsUnprivilegedUser({folder.file("")}, [&] {
        auto p = peer("locked");
        p->configure([&](MqttClientOptions& o) {
            o.user = "domira";
            o.passwordFile = secret;
        });
        p->client.start();
        ASSERT_EQ(p->reasons.size(), 1u);
        // The path, the step that failed and the system's own cause must stand together in one
        // reason.
        EXPECT_NE(
            p->reasons[0].find("password file " + secret + ": cannot open it: Permission denied"),
            std::string::npos)
            << p->reasons[0];
        p->client.stop();
    });
}

TEST_F(MosquittoClientTest, AHostNameIsLookedUpAndEachOfItsAddressesTried) {
    auto a = peer("a");
    a->configure([](MqttClientOptions& o) { o.host = "localhost"; });
    a->client.start();
    EXPECT_TRUE(WaitUntil([&] { return a->client.isConnected(); })); // maybe after ::1 failed
}

TEST_F(MosquittoClientTest, APeerThatAcceptsButNeverAnswersIsLeftAfterTheTimeOut) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Keeps the accepted sockets open, so that the client sees silence and not a closed
    // connection. The server is the parent of these sockets; being declared after it, the vector
    // is destroyed first and each socket is deleted only once.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (silent.hasPendingConnections())
            held.emplace_back(silent.nextPendingConnection());
    });
    auto a = peer("a");
    // The port is known only after listen() has chosen one.
    a->configure([&](MqttClientOptions& o) { o.port = silent.serverPort(); });
    // Two attempts have to run out before the check below, so the time-out is cut to 100 ms.
    a->client.setConnectTimeout(100);
    a->client.start();
    ASSERT_TRUE(WaitUntil([&] { return a->reasons.size() >= 2; }));
    EXPECT_EQ(a->reasons[0], "the broker did not accept the connection in time");
    // Each attempt opens a connection of its own, so a second socket shows a real retry and not
    // just a second report.
    EXPECT_GE(held.size(), 2u); // it tried again
    EXPECT_FALSE(a->client.isConnected());
}

TEST(MosquittoClientTlsTest, ConnectsWithTheRightCaAndRefusesAStrangeCertificate) {
    // There is no fixture here to create the application, so each TLS test does it before making a
    // client.
    QtApp();
    LocalBroker broker{LocalBroker::Tls{}};
    broker.start();
    auto tls = [&](const std::string& caFile) {
        auto p = std::make_unique<Peer>(broker.port(), "tls");
        p->configure([&](MqttClientOptions& o) {
            o.tls = true;
            o.caFile = caFile;
        });
        return p;
    };

    auto trusted = tls(broker.caFile());
    ASSERT_TRUE(trusted->startAndWait()) << (trusted->reasons.empty() ? "" : trusted->reasons[0]);
    trusted->client.subscribe("tls/#");
    // Published again at each check, because the subscription may not be in force yet when the
    // first echo is sent.
    EXPECT_TRUE(WaitUntil([&] {
        trusted->client.publish("tls/echo", "secret", false);
        return trusted->got("tls/echo", "secret");
    }));
    trusted->client.stop();

    // A CA that does not vouch for the broker's certificate: the handshake fails before any MQTT
    // is spoken, so the client must never count as connected.
    auto stranger = tls(broker.otherCaFile());
    stranger->client.start();
    EXPECT_TRUE(WaitUntil([&] { return stranger->reasons.size() >= 2; }));
    EXPECT_FALSE(stranger->client.isConnected());
    EXPECT_NE(stranger->reasons[0].find("TLS"), std::string::npos) << stranger->reasons[0];
    // The cause, not only that TLS failed.
    EXPECT_NE(stranger->reasons[0].find("certificate"), std::string::npos) << stranger->reasons[0];
}

// A TLS broker that is down refuses at once and is tried again after the back-off, as without
// TLS; the log says what happened.
TEST(MosquittoClientTlsTest, ABrokerThatIsDownIsSaidAsRefusedAndTriedAfterTheBackOff) {
    QtApp();
    // Never started: it supplies a port and a CA file, but nobody listens, so the connection is
    // refused before TLS begins.
    LocalBroker broker{LocalBroker::Tls{}};
    Peer p(broker.port(), "tls-down");
    p.configure([&](MqttClientOptions& o) {
        o.tls = true;
        o.caFile = broker.caFile();
    });
    // Replaces the 50 ms that Peer set, before the first attempt is made.
    p.client.setRetryDelays(200, 400);
    p.client.start();
    // With the attempts at about 0 and 200 ms, two failures fit easily into 3 seconds. A client
    // that sat out a long time-out instead of noticing the refusal would not get there.
    ASSERT_TRUE(WaitUntil([&] { return p.reasons.size() >= 2; }, 3000))
        << (p.reasons.empty() ? "" : p.reasons[0]);
    EXPECT_NE(p.reasons[0].find("refused"), std::string::npos) << p.reasons[0];
}

} // namespace
} // namespace domira

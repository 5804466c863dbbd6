// A rough client of Domira's command interface for the end-to-end tests: a flood of executes,
// huge strings, and calls with the wrong arguments. It prints what came back as counts; the
// test script judges them.
//
//   bus_stress flood COUNT [SIZE]   COUNT executes of "A,1,ON", or of SIZE bytes each
//   bus_stress badargs              calls that do not fit the interface, then one that does

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

const char* Service = "org.domira.Domira";
const char* Path = "/Domira";
const char* Interface = "org.domira.Domira";

QDBusMessage Call(const char* method, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(Service, Path, Interface, method);
    m.setArguments(args);
    return m;
}

struct Counts {
    long ok = 0, refused = 0, other = 0;
    QString lastOther;
};

// Sends count executes with at most `window` waiting for their replies.
Counts Flood(QDBusConnection& bus, long count, const QString& command, int window) {
    Counts counts;
    long sent = 0, answered = 0;
    QEventLoop loop;
    std::function<void()> sendOne = [&] {
        ++sent;
        auto* w = new QDBusPendingCallWatcher(bus.asyncCall(Call("Execute", {command}), 600000));
        QObject::connect(w, &QDBusPendingCallWatcher::finished, [&](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            if (!w->isError())
                ++counts.ok;
            else if (w->error().name() == "org.domira.Domira.Refused")
                ++counts.refused;
            else {
                ++counts.other;
                counts.lastOther = w->error().name() + ": " + w->error().message();
            }
            if (++answered == count)
                loop.quit();
            else if (sent < count)
                sendOne();
        });
    };
    for (int i = 0; i < window && sent < count; ++i)
        sendOne();
    if (count > 0)
        loop.exec();
    return counts;
}

int BadArguments(QDBusConnection& bus) {
    const QByteArray bytes("A\0,1,ON\xff", 8);
    const QList<QDBusMessage> calls = {
        Call("Execute", {}),
        Call("Execute", {42}),
        Call("Execute", {bytes}),
        Call("Execute", {QString("A,1,ON"), QString("extra")}),
        Call("Request", {}),
        Call("Request", {QString("NoSuchItem")}),
        Call("NoSuchMethod", {QString("A,1,ON")}),
    };
    int errors = 0;
    for (const QDBusMessage& m : calls) {
        QDBusMessage reply = bus.call(m, QDBus::Block, 10000);
        if (reply.type() == QDBusMessage::ErrorMessage &&
            reply.errorName() != "org.freedesktop.DBus.Error.NoReply")
            ++errors;
    }
    QDBusMessage good = bus.call(Call("Request", {QString("lblDDEStatus")}), QDBus::Block, 10000);
    int ok = good.type() == QDBusMessage::ReplyMessage ? 1 : 0;
    std::printf("errors=%d of %lld ok=%d\n", errors, static_cast<long long>(calls.size()), ok);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "bus_stress: no session bus\n");
        return 2;
    }
    if (argc >= 3 && !std::strcmp(argv[1], "flood")) {
        long count = std::atol(argv[2]);
        long size = argc >= 4 ? std::atol(argv[3]) : 0;
        QString command = size > 0 ? QString(size, 'x') : QString("A,1,ON");
        // Big strings go a few at a time, so that the test measures Domira, not the bus.
        Counts c = Flood(bus, count, command, size > 0 ? 4 : 512);
        std::printf("ok=%ld refused=%ld other=%ld\n", c.ok, c.refused, c.other);
        if (c.other)
            std::fprintf(stderr, "bus_stress: last other answer: %s\n",
                         c.lastOther.toUtf8().constData());
        return 0;
    }
    if (argc == 2 && !std::strcmp(argv[1], "badargs"))
        return BadArguments(bus);
    std::fprintf(stderr, "usage: bus_stress flood COUNT [SIZE] | bus_stress badargs\n");
    return 64;
}

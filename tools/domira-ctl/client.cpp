#include "tools/domira-ctl/client.h"

#include "domira_bus_proxy.h"
#include "platform/qt/bus_service.h"
#include "tools/domira-ctl/outcome.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QTimer>

#include <cstdio>

namespace domira::ctl {

namespace {

void PrintLine(const QString& text) {
    QByteArray bytes = text.toUtf8();
    bytes += '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void Complain(const QString& text) {
    std::fprintf(stderr, "domira-ctl: %s\n", text.toUtf8().constData());
}

} // namespace

Client::Client(QDBusConnection bus)
    : bus_(std::move(bus)), proxy_(std::make_unique<DomiraBusProxy>(BusName, BusPath, bus_)) {}

Client::~Client() = default;

bool Client::reachable() {
    if (!bus_.isConnected()) {
        Complain("no bus: " + bus_.lastError().message());
        return false;
    }
    if (!bus_.interface()->isServiceRegistered(BusName)) {
        Complain("Domira is not running");
        return false;
    }
    return true;
}

int Client::execute(const QString& command) {
    if (!reachable())
        return Unavailable;
    QDBusPendingReply<> reply = proxy_->Execute(command);
    reply.waitForFinished();
    if (!reply.isError())
        return Succeeded;
    Complain(reply.error().message());
    return reply.error().name() == RefusedError ? Failed : Unavailable;
}

int Client::status() {
    if (!reachable())
        return Unavailable;
    QDBusPendingReply<QString> reply = proxy_->Request(StatusItem);
    reply.waitForFinished();
    if (reply.isError()) {
        Complain(reply.error().message());
        return Unavailable;
    }
    PrintLine(reply.value());
    return Succeeded;
}

void Client::propertiesChanged(const QString& interface, const QVariantMap& changed,
                               const QStringList&) {
    auto text = changed.find(StatusItem);
    if (interface == BusInterface && text != changed.end() && onLabel_)
        onLabel_(text->toString());
}

bool Client::follow() {
    bool connected =
        bus_.connect(BusName, BusPath, "org.freedesktop.DBus.Properties", "PropertiesChanged", this,
                     SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    if (!connected)
        Complain("cannot follow the status label: " + bus_.lastError().message());
    return connected;
}

void Client::finish(int status) {
    onLabel_ = nullptr;
    loop_.exit(status);
}

void Client::finishWhenDomiraEnds(const char* why) {
    auto* watcher =
        new QDBusServiceWatcher(BusName, bus_, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this, why] {
        if (why)
            Complain(why);
        finish(why ? Unavailable : Succeeded);
    });
}

int Client::watch() {
    if (!reachable() || !follow())
        return Unavailable;
    onLabel_ = PrintLine;
    finishWhenDomiraEnds(nullptr);
    return loop_.exec();
}

int Client::send(const QString& command, int timeoutMs) {
    // Following starts before the execute goes out, so that no text of it is missed.
    if (!reachable() || !follow())
        return Unavailable;
    const Expected expected = ExpectedOutcome(command.toStdString());
    const QString echo = QString::fromStdString(expected.echo);
    const QString prefix = QString::fromStdString(expected.prefix);
    // Texts before the echo of this execute belong to earlier commands.
    bool armed = false;
    auto outcome = [this](const QString& text, int status) {
        PrintLine(text);
        finish(status);
    };
    onLabel_ = [&](const QString& text) {
        if (!armed)
            armed = text == echo;
        else if (text.startsWith(prefix))
            outcome(text, text.endsWith(";OK") ? Succeeded : Failed);
    };
    finishWhenDomiraEnds("Domira ended before the command's outcome");
    QTimer::singleShot(timeoutMs, this, [this] {
        Complain("timed out waiting for the command's outcome");
        finish(Unavailable);
    });

    auto* call = new QDBusPendingCallWatcher(proxy_->Execute(command), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [&, this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (!onLabel_)
            return; // already finished
        if (w->isError()) {
            Complain(w->error().message());
            finish(w->error().name() == RefusedError ? Failed : Unavailable);
            return;
        }
        armed = true;
        // The label now shows what the execute itself did: the outcome of SUSPEND or UNSUSPEND,
        // a text that dropped the command, or the echo while the command waits in the queue.
        QString now = proxy_->lblDDEStatus();
        if (now.startsWith(prefix))
            outcome(now, now.endsWith(";OK") ? Succeeded : Failed);
        else if (RefusalText(now.toStdString()))
            outcome(now, Failed);
        else if (expected.atOnce)
            outcome(echo, Succeeded); // already in the state asked for: only the echo
    });
    return loop_.exec();
}

} // namespace domira::ctl

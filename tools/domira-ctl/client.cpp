#include "tools/domira-ctl/client.h"

#include "domira_bus_proxy.h"
#include "platform/qt/bus_service.h"
#include "tools/domira-ctl/outcome.h"

#include <optional>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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

// The bus daemon's own refusal names match rules and serial numbers; say who may call instead.
QString Explain(const QDBusError& error) {
    if (error.type() != QDBusError::AccessDenied)
        return error.message();
    return QStringLiteral("the bus refused the call: only members of group domira may drive the "
                          "system service, root included. To let a user in: sudo adduser USER "
                          "domira, then log in again");
}

// A name comes from the settings file, written by anyone: its control characters would move the
// terminal's cursor or end the line, so they are shown as \xNN.
QString Printable(const QString& text) {
    QString shown;
    for (QChar c : text) {
        char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0))
            shown += QStringLiteral("\\x%1").arg(u, 2, 16, QChar('0'));
        else
            shown += c;
    }
    return shown;
}

// The exit status of a call that answers nothing: refused is a failure, any other error means
// Domira could not be asked.
int Answer(QDBusPendingReply<> reply) {
    reply.waitForFinished();
    if (!reply.isError())
        return Succeeded;
    Complain(Explain(reply.error()));
    return reply.error().name() == RefusedError ? Failed : Unavailable;
}

// Why the queue waits is said once in a run, however many commands a verb sends.
bool heldSaid = false;

void SayHeld(const QString& held) {
    if (held.isEmpty() || heldSaid)
        return;
    heldSaid = true;
    Complain(held);
}

} // namespace

Client::Client(QDBusConnection bus)
    : bus_(std::move(bus)), proxy_(std::make_unique<DomiraBusProxy>(BusName, BusPath, bus_)) {
    RegisterBusTypes();
}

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
    return Answer(proxy_->Execute(command));
}

int Client::status() {
    if (!reachable())
        return Unavailable;
    QDBusPendingReply<QString> reply = proxy_->Request(StatusItem);
    reply.waitForFinished();
    if (reply.isError()) {
        Complain(Explain(reply.error()));
        return Unavailable;
    }
    PrintLine(reply.value());
    return Succeeded;
}

void Client::propertiesChanged(const QString& interface, const QVariantMap& changed,
                               const QStringList&) {
    if (interface != BusInterface)
        return;
    // One signal carries one property; the reason comes before the outcome it explains.
    if (auto reason = changed.find(ReasonProperty); reason != changed.end())
        reason_ = reason->toString();
    if (auto held = changed.find(HeldProperty); held != changed.end() && onHeld_)
        onHeld_(held->toString());
    auto text = changed.find(StatusItem);
    if (text != changed.end() && onLabel_)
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
    onHeld_ = nullptr;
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

int Client::watch(bool traffic) {
    if (!reachable())
        return Unavailable;
    if (traffic) {
        connect(proxy_.get(), &DomiraBusProxy::Traffic, this,
                [](const QString& direction, const QString& text) {
                    PrintLine(direction + " " + text);
                });
    } else {
        if (!follow())
            return Unavailable;
        onLabel_ = PrintLine;
    }
    finishWhenDomiraEnds(nullptr);
    return loop_.exec();
}

int Client::state(const QString& address) {
    if (!reachable())
        return Unavailable;
    QDBusPendingReply<BusModuleList> modules = proxy_->Modules();
    QDBusPendingReply<BusSourceMap> sources = proxy_->ModuleSources();
    modules.waitForFinished();
    sources.waitForFinished();
    for (const QDBusError& error : {modules.error(), sources.error()})
        if (error.isValid()) {
            Complain(Explain(error));
            return Unavailable;
        }
    const BusSourceMap known = sources.value();
    bool found = false;
    for (const BusModuleRow& m : modules.value()) {
        if (!address.isEmpty() && m.address.compare(address, Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        QString source = known.value(m.address);
        QString line = m.address + " " + m.state + " " +
                       (m.level < 0 ? QString("-") : QString::number(m.level)) + " " +
                       (source.isEmpty() ? QString("-") : source);
        if (!m.name.isEmpty())
            line += " " + Printable(m.name);
        PrintLine(line);
    }
    if (!address.isEmpty() && !found)
        PrintLine(address.toUpper() + " unknown - -");
    return Succeeded;
}

int Client::forget(const QString& address) {
    if (!reachable())
        return Unavailable;
    return Answer(proxy_->Forget(address));
}

int Client::schedule() {
    if (!reachable())
        return Unavailable;
    QDBusPendingReply<BusScheduleList> reply = proxy_->Schedule();
    reply.waitForFinished();
    if (reply.isError()) {
        Complain(Explain(reply.error()));
        return Unavailable;
    }
    // A tab inside a field would shift the columns: a field shows one as a blank.
    auto field = [](const QString& text) { return Printable(QString(text).replace('\t', ' ')); };
    for (const BusScheduleRow& e : reply.value())
        PrintLine(field(e.name) + "\t" + field(e.next) + "\t" + field(e.when) + "\t" +
                  field(e.command) + (e.stored ? "\tinterface" : ""));
    return Succeeded;
}

int Client::switchSchedule(const QString& name, bool on) {
    if (!reachable())
        return Unavailable;
    return Answer(proxy_->SwitchSchedule(name, on));
}

QString Client::interfaceModel() {
    return reachable() ? proxy_->interfaceModel() : QString();
}

bool Client::modules(QList<BusModuleRow>& rows) {
    if (!reachable())
        return false;
    QDBusPendingReply<BusModuleList> reply = proxy_->Modules();
    reply.waitForFinished();
    if (reply.isError()) {
        Complain(Explain(reply.error()));
        return false;
    }
    rows = reply.value();
    return true;
}

void Client::askHeld() {
    // Asked without blocking: the answer then comes after every signal Domira sent before it, so
    // an outcome already on its way ends the wait first and nothing is said.
    QDBusMessage get =
        QDBusMessage::createMethodCall(BusName, BusPath, "org.freedesktop.DBus.Properties", "Get");
    get << QString(BusInterface) << QString(HeldProperty);
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (onHeld_ && !reply.isError())
            onHeld_(reply.value().variant().toString());
    });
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
    // The newest text before the execute's reply: what the execute itself left in the label.
    // The bus keeps the order of Domira's messages, so a later command cannot slip in between,
    // as it can before a separate read of the property.
    std::optional<QString> lastBeforeReply;
    auto outcome = [this](const QString& text, int status) {
        PrintLine(text);
        // What the outcome cannot say (which device, the system's words), as Domira logged it.
        if (status != Succeeded && !reason_.isEmpty())
            Complain(reason_);
        finish(status);
    };
    onHeld_ = SayHeld;
    onLabel_ = [&](const QString& text) {
        if (!armed) {
            lastBeforeReply = text;
            armed = text == echo;
            // A reason told before this command's echo belongs to an earlier command.
            if (armed)
                reason_.clear();
        } else if (text.startsWith(prefix))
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
            Complain(Explain(w->error()));
            finish(w->error().name() == RefusedError ? Failed : Unavailable);
            return;
        }
        armed = true;
        // The label now shows what the execute itself did: the outcome of SUSPEND or UNSUSPEND,
        // a text that dropped the command, or the echo while the command waits in the queue.
        QString now = lastBeforeReply ? *lastBeforeReply : proxy_->lblDDEStatus();
        if (now.startsWith(prefix))
            outcome(now, now.endsWith(";OK") ? Succeeded : Failed);
        else if (RefusalText(now.toStdString()))
            outcome(now, Failed);
        else if (expected.atOnce)
            outcome(echo, Succeeded); // already in the state asked for: only the echo
        else
            askHeld(); // held already before this command came?
    });
    return loop_.exec();
}

} // namespace domira::ctl

#include "platform/qt/bus_service.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

#include <climits>
#include <cstdint>
#include <cstdio>

#include <dbus/dbus.h>
#include <sys/ioctl.h>

namespace domira {

namespace {

// Invalid UTF-8 becomes U+FFFD here, so that every text marshals as a valid bus string.
QString BusText(const std::string& text) {
    return QString::fromStdString(text);
}

// Longer than any command the program takes: what is beyond it changes no outcome, and a
// string of many megabytes is not copied whole.
constexpr qsizetype LongestCommandKept = 4096;

// libdbus stops reading a connection while more than 63 MB of what it received is still held,
// and starts again from the thread that lets go of it. QtDBus reads on a thread of its own but
// lets go of a call on the program's thread, where it cannot start the reading again: one execute
// of 70 MB made the connection deaf for good. The session bus passes messages of up to 1 GB, so
// the limit lies beyond that.
constexpr long ReceivedSizeLimit = 2L * 1024 * 1024 * 1024;

void RaiseReceivedSizeLimit(const QDBusConnection& connection) {
    if (auto* raw = static_cast<DBusConnection*>(connection.internalPointer()))
        dbus_connection_set_max_received_size(raw, ReceivedSizeLimit);
}

// What the bus sent that the connection has not read yet; zero when it cannot be told.
long UnreadBytes(const QDBusConnection& connection) {
    auto* raw = static_cast<DBusConnection*>(connection.internalPointer());
    int fd = -1;
    int waiting = 0;
    if (!raw || !dbus_connection_get_socket(raw, &fd) || ::ioctl(fd, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

// A check's question waits as long as it must: only the connection's state decides.
constexpr int NoTimeout = INT_MAX;

} // namespace

BusService::BusService(QDBusConnection::BusType bus) : bus_(bus), connection_(QString()) {
    busKind_ = bus == QDBusConnection::SystemBus ? "system bus" : "session bus";
    RegisterBusTypes();
    connection_ = QDBusConnection::connectToBus(bus_, nextConnectionName());
    RaiseReceivedSizeLimit(connection_);
    adaptor_ = new DomiraBusAdaptor(*this);
    checkTimer_.setSingleShot(true);
    QObject::connect(&checkTimer_, &QTimer::timeout, this, [this] { checkHealth(); });
}

BusService::~BusService() {
    checkTimer_.stop();
    lastCheck_.reset();
    if (registered_)
        connection_.unregisterObject(BusPath);
    QString name = connection_.name();
    connection_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
}

BusService::Start BusService::start() {
    if (!connection_.isConnected()) {
        QString why = connection_.lastError().message();
        problem_ =
            "no " + busKind_ + (why.isEmpty() ? std::string() : " (" + why.toStdString() + ")");
        return Start::NoBus;
    }
    if (!exportObject()) {
        problem_ = "the object " + std::string(BusPath) + " is taken on the " + busKind_;
        return Start::NoBus;
    }
    if (takeName()) {
        watchConnection();
        checkSoon(HealthCheckMs);
        return Start::Running;
    }
    connection_.unregisterObject(BusPath);
    registered_ = false;
    QDBusConnectionInterface* bus = connection_.interface();
    if (bus && bus->isServiceRegistered(BusName)) {
        problem_ = "Domira is already running";
        return Start::NameTaken;
    }
    // The refusal itself reaches the connection's interface, not the connection.
    QString why = bus ? bus->lastError().message() : QString();
    if (why.isEmpty())
        why = connection_.lastError().message();
    problem_ =
        "the " + busKind_ + " refused the name " + std::string(BusName) + ": " +
        (why.isEmpty()
             ? std::string("its policy does not let this user own it") +
                   (bus_ == QDBusConnection::SystemBus ? " (only members of group domira may)" : "")
             : why.toStdString());
    return Start::NoBus;
}

// Each connection has a name of its own, so that the old one can be closed by its name.
QString BusService::nextConnectionName() {
    // Formatted by the C library: QString::arg would set up Qt's locale data, which the service
    // otherwise never needs, at a cost of some 300 kB resident.
    char name[64];
    std::snprintf(name, sizeof name, "domira-bus-%jx-%d",
                  static_cast<uintmax_t>(reinterpret_cast<quintptr>(this)), ++generation_);
    return QString::fromLatin1(name);
}

bool BusService::exportObject() {
    registered_ = connection_.registerObject(BusPath, this, QDBusConnection::ExportAdaptors);
    return registered_;
}

bool BusService::takeName() {
    named_ = connection_.registerService(BusName);
    return named_;
}

// libdbus tells of a lost connection with a local signal: connect again at once rather than at
// the next check.
void BusService::watchConnection() {
    connection_.connect(QString(), "/org/freedesktop/DBus/Local", "org.freedesktop.DBus.Local",
                        "Disconnected", this, SLOT(busDisconnected()));
}

void BusService::busDisconnected() {
    checkSoon(0);
}

void BusService::checkSoon(int ms) {
    if (!checkTimer_.isActive() || checkTimer_.remainingTime() > ms)
        checkTimer_.start(ms);
}

// The answer to a check comes over the socket, so it only arrives while the connection reads.
// An answer that is late while the socket is empty means a busy bus, and the check waits on;
// one that is late while bytes wait unread at two checks running means a connection that no
// longer reads.
void BusService::checkHealth() {
    if (!connection_.isConnected()) {
        reconnect();
        checkSoon(HealthCheckMs);
        return;
    }
    if (lastCheck_ && !lastCheck_->isFinished()) {
        if (stillUnread())
            reconnect();
        checkSoon(HealthCheckMs);
        return;
    }
    if (lastCheck_) {
        // The bus may have given the name to someone else meanwhile.
        QDBusMessage answer = lastCheck_->reply();
        if (answer.type() != QDBusMessage::ReplyMessage ||
            answer.arguments().value(0).toString() != connection_.baseService())
            named_ = false;
    }
    if (!registered_)
        exportObject();
    if (registered_ && !named_)
        takeName();
    bool quiet = lastCheck_ && !busy_ && named_;
    lastCheck_.reset();
    busy_ = false;
    unreadBefore_ = 0;
    if (quiet) {
        checkSoon(IdleCheckMs);
        return;
    }
    QDBusMessage whoOwns = QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner");
    whoOwns << QString(BusName);
    lastCheck_ = connection_.asyncCall(whoOwns, NoTimeout);
    checkSoon(HealthCheckMs);
}

bool ReadingStopped(long before, long now) {
    // As many bytes as before, or more, and none taken: what waited is still there.
    return now > 0 && before > 0 && now >= before;
}

bool BusService::stillUnread() {
    long unread = UnreadBytes(connection_);
    bool stayed = ReadingStopped(unreadBefore_, unread);
    unreadBefore_ = unread;
    return stayed;
}

void BusService::reconnect() {
    if (named_ || registered_)
        std::fprintf(stderr, "domira: the bus connection stopped working; connecting again\n");
    ++reconnections_;
    lastCheck_.reset();
    unreadBefore_ = 0;
    if (registered_)
        connection_.unregisterObject(BusPath);
    registered_ = named_ = false;
    // The old connection is closed once nothing refers to it; the bus then frees the name.
    QString old = connection_.name();
    connection_ = QDBusConnection::connectToBus(bus_, nextConnectionName());
    RaiseReceivedSizeLimit(connection_);
    QDBusConnection::disconnectFromBus(old);
    if (!connection_.isConnected())
        return;
    watchConnection();
    if (exportObject())
        takeName();
}

void BusService::propertyChanged(const char* property, const std::string& text) {
    if (!registered_)
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(BusPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
    signal << QString(BusInterface) << QVariantMap{{property, BusText(text)}} << QStringList{};
    connection_.send(signal);
}

void BusService::moduleChanged(const std::string& address, const std::string& state, int level,
                               const std::string& source) {
    emit adaptor_->ModuleChanged(BusText(address), BusText(state), level, BusText(source));
}

void BusService::traffic(const std::string& direction, const std::string& text) {
    emit adaptor_->Traffic(BusText(direction), BusText(text));
}

DomiraBusAdaptor::DomiraBusAdaptor(BusService& service)
    : QDBusAbstractAdaptor(&service), service_(service) {}

QString DomiraBusAdaptor::lblDDEStatus() const {
    return service_.currentLabel ? BusText(service_.currentLabel()) : QString();
}

QString DomiraBusAdaptor::interfaceModel() const {
    return service_.currentInterface ? BusText(service_.currentInterface()) : QString();
}

QString DomiraBusAdaptor::reason() const {
    return service_.currentReason ? BusText(service_.currentReason()) : QString();
}

QString DomiraBusAdaptor::held() const {
    return service_.currentHeld ? BusText(service_.currentHeld()) : QString();
}

void DomiraBusAdaptor::Execute(const QString& command) {
    service_.activity();
    bool refused =
        !service_.onExecute || service_.onExecute(command.left(LongestCommandKept).toStdString());
    if (refused && service_.calledFromDBus())
        service_.sendErrorReply(RefusedError, lblDDEStatus());
}

QString DomiraBusAdaptor::Request(const QString& item) {
    service_.activity();
    if (item.compare(StatusItem, Qt::CaseInsensitive) == 0)
        return lblDDEStatus();
    if (service_.calledFromDBus())
        service_.sendErrorReply(UnknownItemError, "No such item: " + item);
    return {};
}

BusModuleList DomiraBusAdaptor::Modules() {
    service_.activity();
    BusModuleList rows;
    if (!service_.currentModules)
        return rows;
    for (const BusModule& m : service_.currentModules())
        rows.push_back(
            {BusText(m.address), BusText(m.name), BusText(m.type), BusText(m.state), m.level});
    return rows;
}

void DomiraBusAdaptor::Forget(const QString& address) {
    if (service_.onForget && !service_.onForget(address.toStdString()) && service_.calledFromDBus())
        service_.sendErrorReply(RefusedError, "Not an address A1 to P16: " + address);
}

BusScheduleList DomiraBusAdaptor::Schedule() {
    service_.activity();
    BusScheduleList rows;
    if (service_.currentSchedule)
        for (const BusScheduleEntry& e : service_.currentSchedule())
            rows.push_back({BusText(e.name), BusText(e.next), BusText(e.when), BusText(e.command),
                            e.on, e.stored});
    return rows;
}

void DomiraBusAdaptor::SwitchSchedule(const QString& name, bool on) {
    service_.activity();
    const bool known =
        service_.onSwitchSchedule && service_.onSwitchSchedule(name.toStdString(), on);
    if (!known && service_.calledFromDBus())
        service_.sendErrorReply(RefusedError, "No schedule entry: " + name);
}

BusSourceMap DomiraBusAdaptor::ModuleSources() {
    BusSourceMap sources;
    if (service_.currentModules)
        for (const BusModule& m : service_.currentModules())
            sources.insert(BusText(m.address), BusText(m.source));
    return sources;
}

} // namespace domira

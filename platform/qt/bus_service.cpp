#include "platform/qt/bus_service.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

namespace domira {

namespace {

// Invalid UTF-8 becomes U+FFFD here, so that every text marshals as a valid bus string.
QString BusText(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

BusService::BusService(QDBusConnection connection, std::string busKind)
    : connection_(std::move(connection)), busKind_(std::move(busKind)) {
    RegisterBusTypes();
    adaptor_ = new DomiraBusAdaptor(*this);
}

BusService::~BusService() {
    if (registered_)
        connection_.unregisterObject(BusPath);
}

BusService::Start BusService::start() {
    if (!connection_.isConnected()) {
        QString why = connection_.lastError().message();
        problem_ =
            "no " + busKind_ + (why.isEmpty() ? std::string() : " (" + why.toStdString() + ")");
        return Start::NoBus;
    }
    if (!connection_.registerObject(BusPath, this, QDBusConnection::ExportAdaptors)) {
        problem_ = "the object " + std::string(BusPath) + " is taken on the " + busKind_;
        return Start::NoBus;
    }
    registered_ = true;
    if (connection_.registerService(BusName))
        return Start::Running;
    connection_.unregisterObject(BusPath);
    registered_ = false;
    QDBusConnectionInterface* bus = connection_.interface();
    if (bus && bus->isServiceRegistered(BusName)) {
        problem_ = "Domira is already running";
        return Start::NameTaken;
    }
    problem_ = "the " + busKind_ + " refused the name " + std::string(BusName) + ": " +
               connection_.lastError().message().toStdString();
    return Start::NoBus;
}

void BusService::labelChanged(const std::string& text) {
    if (!registered_)
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(BusPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
    signal << QString(BusInterface) << QVariantMap{{StatusItem, BusText(text)}} << QStringList{};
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

void DomiraBusAdaptor::Execute(const QString& command) {
    bool refused = !service_.onExecute || service_.onExecute(command.toStdString());
    if (refused && service_.calledFromDBus())
        service_.sendErrorReply(RefusedError, lblDDEStatus());
}

QString DomiraBusAdaptor::Request(const QString& item) {
    if (item.compare(StatusItem, Qt::CaseInsensitive) == 0)
        return lblDDEStatus();
    if (service_.calledFromDBus())
        service_.sendErrorReply(UnknownItemError, "No such item: " + item);
    return {};
}

BusModuleList DomiraBusAdaptor::Modules() {
    BusModuleList rows;
    if (!service_.currentModules)
        return rows;
    for (const BusModule& m : service_.currentModules())
        rows.push_back(
            {BusText(m.address), BusText(m.name), BusText(m.type), BusText(m.state), m.level});
    return rows;
}

BusSourceMap DomiraBusAdaptor::ModuleSources() {
    BusSourceMap sources;
    if (service_.currentModules)
        for (const BusModule& m : service_.currentModules())
            sources.insert(BusText(m.address), BusText(m.source));
    return sources;
}

} // namespace domira

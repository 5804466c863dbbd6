#pragma once

#include <QDBusConnection>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "platform/qt/bus_module.h"

#include <functional>
#include <memory>

class DomiraBusProxy;

namespace domira::ctl {

// Exit statuses of domira-ctl.
enum Status { Succeeded = 0, Failed = 1, Unavailable = 2, UsageError = 64 };

// One conversation with a running Domira over the session bus.
class Client : public QObject {
    Q_OBJECT

public:
    explicit Client(QDBusConnection bus);
    ~Client() override;

    int execute(const QString& command);
    int status();
    // Prints each new text of the label until Domira ends; with traffic, each Traffic signal
    // instead ("sent TEXT", "heard TEXT").
    int watch(bool traffic = false);
    // Prints the module state table one module a line, or the one module at address (A1..P16,
    // already checked); one never heard is "A9 unknown - -", a state like any other.
    int state(const QString& address);
    // Forgets the state of the module at address, or of every module for "".
    int forget(const QString& address);
    // The module table as Modules() gives it; false, said on standard error, when unreachable.
    bool modules(QList<BusModuleRow>& rows);
    // Prints the schedule one entry a line, tab-separated: name, next run in local time ("-"
    // when it will not run), when, command.
    int schedule();
    // Switches the schedule entry of that name off or on.
    int switchSchedule(const QString& name, bool on);
    // The model of the interface Domira drives ("CP290", "CM11A"...); empty when unknown.
    QString interfaceModel();
    // Executes and waits for the command's outcome: 0 for ";OK", 1 for any other, 2 when no
    // outcome arrived within timeoutMs or Domira ended first.
    int send(const QString& command, int timeoutMs);

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    bool reachable();
    // Subscribes to the label's changes; they go to onLabel_ while the loop runs.
    bool follow();
    void finish(int status);
    void finishWhenDomiraEnds(const char* why);

    QDBusConnection bus_;
    std::unique_ptr<DomiraBusProxy> proxy_;
    QEventLoop loop_;
    std::function<void(const QString&)> onLabel_;
};

} // namespace domira::ctl

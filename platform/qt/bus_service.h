#pragma once

#include "platform/qt/bus_module.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusPendingCall>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace domira {

inline constexpr const char* BusName = "org.domira.Domira";
inline constexpr const char* BusPath = "/Domira";
inline constexpr const char* BusInterface = "org.domira.Domira";
inline constexpr const char* RefusedError = "org.domira.Domira.Refused";
inline constexpr const char* UnknownItemError = "org.domira.Domira.UnknownItem";
inline constexpr const char* StatusItem = "lblDDEStatus";
inline constexpr const char* ReasonProperty = "Reason";
inline constexpr const char* HeldProperty = "Held";

// One module of the state table, as the application hands it over.
struct BusModule {
    std::string address, name, type, state;
    int level = -1;
    std::string source; // sent, heard, reported, restored; empty before any change
};

// One schedule entry, as the application hands it over.
struct BusScheduleEntry {
    std::string name, next, when, command;
    bool on = true;
    bool stored = false; // stored in the interface, which runs it itself
};

class DomiraBusAdaptor;

// Whether a connection has stopped reading: its socket held bytes at the last check (before,
// taken while an answer was late) and holds as many or more now. A connection that read
// anything holds fewer, unless more arrived meanwhile than it read, which a late check sees.
bool ReadingStopped(long before, long now);

// The command interface on the session bus: application "Domira", topic "Domira". Calls arrive
// as events on the program's one thread, also inside a driver's reply wait, which pumps events.
// QtDBus gives the call's context to the object that carries the adaptor, so it is this one.
//
// The service keeps a connection of its own and watches it: a connection that the bus dropped,
// or one that no longer reads (QtDBus can stop reading for good after one huge message), is
// replaced by a new one, which takes the name again. A slow bus is not a dead one: a late answer
// alone never replaces the connection.
class BusService : public QObject, protected QDBusContext {
    Q_OBJECT
    friend class DomiraBusAdaptor;

public:
    enum class Start { Running, NameTaken, NoBus };

    // The execute handler; returns the refuse flag.
    std::function<bool(const std::string&)> onExecute;
    // The current text of the status label.
    std::function<std::string()> currentLabel;
    // The model of the interface in use ("CM11A"), for clients that count levels as it does.
    std::function<std::string()> currentInterface;
    // Why the latest command failed, as the log told it; why the queue waits ("paused: ...").
    std::function<std::string()> currentReason;
    std::function<std::string()> currentHeld;
    // The module state table, in address order.
    std::function<std::vector<BusModule>()> currentModules;
    // Forgets the state of the module at address ("A1".."P16"), or of all for ""; false for an
    // address that is none.
    std::function<bool(const std::string& address)> onForget;
    // The schedule's entries in the file's order, and the switch of one by name; false for a
    // name no entry has.
    std::function<std::vector<BusScheduleEntry>()> currentSchedule;
    std::function<bool(const std::string& name, bool on)> onSwitchSchedule;

    // How often the connection is checked. Idle, a connection cannot go deaf (that takes a huge
    // message), so the check is rare; after a call, while an answer is late, while the bus is
    // gone or the name not ours, it is frequent. A check asks the bus who owns our name, which
    // every bus policy allows.
    static constexpr int IdleCheckMs = 60000;
    static constexpr int HealthCheckMs = 2000;

    explicit BusService(QDBusConnection::BusType bus = QDBusConnection::SessionBus);
    ~BusService() override;

    // Exports /Domira and claims the well-known name. Call before the settings are read, so
    // that a second instance leaves them alone.
    Start start();
    // Why start() did not give Running, for the one line on standard error.
    const std::string& problem() const { return problem_; }

    // Every text the label takes, also the same text again: each is a change for linked clients.
    void labelChanged(const std::string& text) { propertyChanged(StatusItem, text); }
    // A text property's new value, told as PropertiesChanged (Reason, Held, the label).
    void propertyChanged(const char* property, const std::string& text);
    // Signals ModuleChanged: a module's state, level or source changed.
    void moduleChanged(const std::string& address, const std::string& state, int level,
                       const std::string& source);
    // Signals Traffic: direction "sent" for a command performed, "heard" for a decoded
    // incoming transmission, with the text the status label shows for it.
    void traffic(const std::string& direction, const std::string& text);

    // How many times the connection was replaced, and the one in use: for the tests.
    int reconnections() const { return reconnections_; }
    const QDBusConnection& connection() const { return connection_; }
    // When the next check is due, in ms from now: for the tests.
    int nextCheckMs() const { return checkTimer_.remainingTime(); }

private slots:
    void busDisconnected();

private:
    DomiraBusAdaptor* adaptor_ = nullptr;
    QString nextConnectionName();
    void checkHealth();
    void checkSoon(int ms);
    // A call arrived: a huge one may have left the connection deaf, so look soon.
    void activity() {
        busy_ = true;
        checkSoon(HealthCheckMs);
    }
    bool stillUnread();
    void watchConnection();
    void reconnect();
    bool exportObject();
    bool takeName();

    QDBusConnection::BusType bus_;
    int generation_ = 0;
    QDBusConnection connection_;
    std::string busKind_;
    bool registered_ = false;
    bool named_ = false;
    std::string problem_;
    QTimer checkTimer_;
    std::optional<QDBusPendingCall> lastCheck_;
    bool busy_ = false;     // a call arrived since the last question
    long unreadBefore_ = 0; // bytes the socket held at the last check with the answer late
    int reconnections_ = 0;
};

// The adaptor that exports org.domira.Domira; the published interface description and the
// client's proxy are generated from it.
class DomiraBusAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.domira.Domira")
    Q_PROPERTY(QString lblDDEStatus READ lblDDEStatus)
    Q_PROPERTY(QString InterfaceModel READ interfaceModel)
    // Why the latest command failed (the port and the system's words), told just before its
    // outcome reaches the label; empty when the outcome says all.
    Q_PROPERTY(QString Reason READ reason)
    // Why the queue is held, so that commands wait (the Options page, a box on the desktop);
    // empty while it runs.
    Q_PROPERTY(QString Held READ held)

public:
    explicit DomiraBusAdaptor(BusService& service);
    QString lblDDEStatus() const;
    QString interfaceModel() const;
    QString reason() const;
    QString held() const;

public slots:
    // The execute: a refused one answers org.domira.Domira.Refused with the label's text.
    void Execute(const QString& command);
    // The request: "lblDDEStatus" (names compare without regard to case) is the one item.
    QString Request(const QString& item);
    // The module state table: address, name, type, state, level (-1 while not known).
    domira::BusModuleList Modules();
    // The source of each module's last change, by address: sent, heard, reported, restored.
    domira::BusSourceMap ModuleSources();
    // Forgets what is known of the module at address, or of every module for "": it shows
    // unknown until it is heard again. A malformed address answers org.domira.Domira.Refused.
    void Forget(const QString& address);
    // The schedule: name, next run in local time ("-" when it will not run), when, command,
    // and whether it is switched on.
    domira::BusScheduleList Schedule();
    // Switches the schedule entry of that name (without regard to case) off or on, kept across
    // restarts; a name no entry has answers org.domira.Domira.Refused.
    void SwitchSchedule(const QString& name, bool on);

signals:
    void ModuleChanged(const QString& address, const QString& state, int level,
                       const QString& source);
    void Traffic(const QString& direction, const QString& text);

private:
    BusService& service_;
};

} // namespace domira

#pragma once

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

namespace domira {

// One module as Modules() gives it, the structure (ssssi) on the bus. Shared by the service and
// the client, so the two marshal it alike.
struct BusModuleRow {
    QString address; // "A1"
    QString name;
    QString type;  // light, appliance, remote, unknown
    QString state; // on, off, unknown
    int level = -1;
};
using BusModuleList = QList<BusModuleRow>;
// What ModuleSources() gives, a{ss}: address to the source of its last change.
using BusSourceMap = QMap<QString, QString>;

// One schedule entry as Schedule() gives it, the structure (ssssbb).
struct BusScheduleRow {
    QString name;
    QString next; // local time "YYYY-MM-DD HH:MM:SS", or "-" when it will not run
    QString when;
    QString command;
    bool on = true;
    bool stored = false; // the interface runs it itself
};
using BusScheduleList = QList<BusScheduleRow>;

inline QDBusArgument& operator<<(QDBusArgument& out, const BusModuleRow& row) {
    out.beginStructure();
    out << row.address << row.name << row.type << row.state << row.level;
    out.endStructure();
    return out;
}

inline const QDBusArgument& operator>>(const QDBusArgument& in, BusModuleRow& row) {
    in.beginStructure();
    in >> row.address >> row.name >> row.type >> row.state >> row.level;
    in.endStructure();
    return in;
}

inline QDBusArgument& operator<<(QDBusArgument& out, const BusScheduleRow& row) {
    out.beginStructure();
    out << row.name << row.next << row.when << row.command << row.on << row.stored;
    out.endStructure();
    return out;
}

inline const QDBusArgument& operator>>(const QDBusArgument& in, BusScheduleRow& row) {
    in.beginStructure();
    in >> row.name >> row.next >> row.when >> row.command >> row.on >> row.stored;
    in.endStructure();
    return in;
}

} // namespace domira

Q_DECLARE_METATYPE(domira::BusModuleRow)
Q_DECLARE_METATYPE(domira::BusScheduleRow)

namespace domira {

// Before the first call or export that carries the type.
inline void RegisterBusTypes() {
    qDBusRegisterMetaType<BusModuleRow>();
    qDBusRegisterMetaType<BusModuleList>();
    qDBusRegisterMetaType<BusSourceMap>();
    qDBusRegisterMetaType<BusScheduleRow>();
    qDBusRegisterMetaType<BusScheduleList>();
}

} // namespace domira

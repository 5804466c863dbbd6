#include "platform/qt/qt_clock.h"

#include "platform/run_error.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDateTime>
#include <QEventLoop>

#include <chrono>
#include <thread>

namespace domira {

LocalDateTime QtClock::now() {
    QDateTime dt = QDateTime::currentDateTime();
    QDate d = dt.date();
    QTime t = dt.time();
    LocalDateTime r;
    r.year = d.year();
    r.month = d.month();
    r.day = d.day();
    r.hour = t.hour();
    r.minute = t.minute();
    r.second = t.second();
    r.millisecond = t.msec();
    r.weekday = d.dayOfWeek() % 7 + 1; // Qt: Monday 1 .. Sunday 7
    r.yearDay = d.dayOfYear() - 1;
    return r;
}

int64_t QtClock::monotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void QtClock::sleepMs(int ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void QtClock::setTimeOfDay(int hours, int minutes, int seconds) {
    QTime time(hours, minutes, seconds);
    if (!time.isValid())
        throw RunError(errnum::InvalidArgument, "Invalid time of day");
    QDateTime target(QDate::currentDate(), time);
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.timedate1", "/org/freedesktop/timedate1",
                                       "org.freedesktop.timedate1", "SetTime");
    call << qint64(target.toMSecsSinceEpoch()) * 1000 << false << true;
    call.setInteractiveAuthorizationAllowed(true);
    // Waited for as a reply wait is: the tray, the bus and the timers go on while polkit asks,
    // and the thread blocks in the event loop until the answer or the time-out.
    QDBusPendingCall pending = QDBusConnection::systemBus().asyncCall(call, 120000);
    QDBusPendingCallWatcher watcher(pending);
    if (!watcher.isFinished()) {
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QDBusMessage reply = pending.reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        QString name = reply.errorName();
        int number = name.contains("AccessDenied") || name.contains("Authoriz") ||
                             name.contains("NotAuthorized")
                         ? errnum::PermissionDenied
                         : errnum::InvalidArgument;
        throw RunError(number,
                       ("Setting the PC clock failed: " + reply.errorMessage()).toStdString());
    }
}

} // namespace domira

#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace domira::test {

// Runs the event loop until done() or the time-out; checks every few milliseconds.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    if (done())
        return true;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    tick.start(5);
    loop.exec();
    return done();
}

} // namespace domira::test

// Asks a running Domira for its label every INTERVAL ms for SECONDS s on the session bus and
// prints how long the answers took: the command interface's responsiveness while something else
// goes on (a stalled log reader, a flood on the broker).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    int intervalMs = argc > 2 ? std::atoi(argv[2]) : 100;
    QDBusConnection bus = QDBusConnection::sessionBus();
    std::vector<double> took;
    int unanswered = 0;
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < seconds * 1000LL) {
        QDBusMessage call = QDBusMessage::createMethodCall("org.domira.Domira", "/Domira",
                                                           "org.domira.Domira", "Request");
        call << QString("lblDDEStatus");
        QElapsedTimer one;
        one.start();
        QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        double ms = static_cast<double>(one.nsecsElapsed()) / 1e6;
        if (reply.type() == QDBusMessage::ReplyMessage)
            took.push_back(ms);
        else
            ++unanswered;
        QThread::msleep(static_cast<unsigned long>(intervalMs));
    }
    std::sort(took.begin(), took.end());
    auto over = std::count_if(took.begin(), took.end(), [](double ms) { return ms > 100; });
    std::printf("bus: %zu answered, median %.1f ms, max %.1f ms, %ld over 100 ms, %d unanswered "
                "(5 s time-out)\n",
                took.size(), took.empty() ? 0.0 : took[took.size() / 2],
                took.empty() ? 0.0 : took.back(), static_cast<long>(over), unanswered);
    return 0;
}

// 32,767 log lines appended, shown and copied through the real Log page.
// Prints the time of each step and the longest the event loop was kept from running.
#include "core/engine/domira.h"
#include "core/engine/transmission_log.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/fake_world.h"
#include "platform/fake/unused_serial.h"
#include "ui/log_page.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QListView>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {} // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    domira::fake::FakeWorld world;
    domira::fake::FakeUi ui;
    domira::fake::UnusedSerial serial;
    domira::LinkTable links{domira::linkname::Serial, serial};
    domira::Platform platform{world, world, world, links, ui, world};
    domira::Domira app(platform);
    domira::LogPage page(app);
    page.resize(512, 320);
    page.show();
    QApplication::processEvents();

    // A 10 ms heartbeat; the largest gap between beats is how long the window stayed unresponsive.
    QElapsedTimer beat;
    qint64 worstGap = 0;
    QTimer heart;
    QObject::connect(&heart, &QTimer::timeout,
                     [&] { worstGap = std::max(worstGap, beat.restart()); });
    heart.start(10);
    beat.start();

    QElapsedTimer t;
    t.start();
    const std::string text = "~A~1~ON;OK";
    for (size_t i = 0; i < domira::TransmissionLog::Capacity; ++i) {
        app.transmissionLog.write(domira::LogSource::Bus, text);
        page.logChanged();
        if (i % 256 == 0)
            QApplication::processEvents(); // events keep flowing, as between bus calls
    }
    QApplication::processEvents();
    qint64 appendMs = t.restart();

    page.list()->scrollToBottom();
    page.list()->scrollToTop();
    QApplication::processEvents();
    qint64 showMs = t.restart();

    QApplication::clipboard()->setText(QString::fromStdString(app.transmissionLog.clipboardText()));
    QApplication::processEvents();
    qint64 copyMs = t.restart();

    std::printf("log: %zu lines appended and shown in %lld ms, scrolled end to end in %lld ms, "
                "copied in %lld ms; longest event-loop gap %lld ms\n",
                app.transmissionLog.size(), static_cast<long long>(appendMs),
                static_cast<long long>(showMs), static_cast<long long>(copyMs),
                static_cast<long long>(worstGap));
    return 0;
}

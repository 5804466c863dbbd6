#include "platform/qt/qt_wall_alarm.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace domira {
namespace {

// Runs the event loop until the alarm goes off (true) or a generous time-out passes.
bool WaitForAlarm(QtWallAlarm& alarm, int timeoutMs = 20000) {
    QEventLoop loop;
    bool due = false;
    alarm.onDue = [&] {
        due = true;
        loop.quit();
    };
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    alarm.onDue = nullptr;
    return due;
}

class QtWallAlarmTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
};

TEST_F(QtWallAlarmTest, GoesOffAtItsMomentAndNotBefore) {
    QtWallAlarm alarm;
    const int64_t at = alarm.wallMs() + 200;
    alarm.armAt(at);
    ASSERT_TRUE(WaitForAlarm(alarm));
    EXPECT_GE(alarm.wallMs(), at);
}

// A moment already past (a PC that slept over it) goes off at once; the 0 that would disarm
// the descriptor is one of them.
TEST_F(QtWallAlarmTest, AMomentPastGoesOffAtOnce) {
    QtWallAlarm alarm;
    for (int64_t at : {alarm.wallMs() - 60000, int64_t(0)}) {
        alarm.armAt(at);
        EXPECT_TRUE(WaitForAlarm(alarm)) << at;
    }
}

// A new arming replaces the old; a disarmed alarm stays quiet.
TEST_F(QtWallAlarmTest, ANewArmingReplacesTheOldAndDisarmSilences) {
    QtWallAlarm alarm;
    int calls = 0;
    alarm.armAt(alarm.wallMs() + 100);
    alarm.armAt(alarm.wallMs() + 24LL * 3600 * 1000);
    alarm.onDue = [&] { ++calls; };
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(calls, 0);
    alarm.armAt(alarm.wallMs() - 1);
    alarm.disarm();
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace domira

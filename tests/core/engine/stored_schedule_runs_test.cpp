#include "core/engine/schedule_runner.h"
#include "core/engine/stored_schedule.h"
#include "platform/fake/fake_wall_alarm.h"
#include "tests/support/app_world.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace domira {
namespace {

// An entry the interface holds is not also run by the PC, and the list marks it; the others
// run as before.
TEST(StoredScheduleRuns, NotTwice) {
    test::AppWorld w;
    test::TempFolder folder;
    fake::FakeWallAlarm alarm{w.world};
    setenv("TZ", "UTC0", 1);
    SystemTimeZone::reread();
    SystemTimeZone zone;
    const std::string ini = folder.file("Domira.INI");
    test::WriteFile(ini, "[Schedule]\nPorch on=daily 07:00:10 A,3,ON\n"
                         "Clock=daily 07:00:20 SYNC\n");
    w.world.setWallMs(zone.moment(DayNumber(2027, 1, 4), 7 * 3600) * 1000);
    w.app.storedSchedule.macros.push_back({0x17, {{"Porch on", "A,3,ON"}}});
    w.app.storedSchedule.interfaceType = w.app.state.interfaceType;
    w.app.schedule.start(ProfileFile(ini), alarm, zone, 1);
    w.app.serviceLoop.setTicking(false);
    w.world.advance(30 * 1000);
    EXPECT_EQ(test::QueuedLines(w.app.commandQueue),
              std::vector<std::string>{"SCHEDULE(Clock)=SYNC"});
    std::vector<ScheduleRow> rows = w.app.schedule.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].stored);
    EXPECT_EQ(rows[0].next, "2027-01-05 07:00:10") << "it is planned, and runs, in the interface";
    EXPECT_FALSE(rows[1].stored);
}

} // namespace
} // namespace domira

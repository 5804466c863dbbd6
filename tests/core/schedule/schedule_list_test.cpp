#include "core/schedule/schedule_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace domira {
namespace {

struct Read {
    std::vector<std::string> entries; // "name|when|command"
    std::vector<std::string> problems;
};

Read ReadFrom(const std::string& content) {
    ProfileFile ini("Domira.INI", content);
    Read r;
    auto sink = [&](const std::string& p) { r.problems.push_back(p); };
    auto location = ReadLocation(ini, sink);
    for (const auto& e : ReadSchedule(ini, location, sink))
        r.entries.push_back(e.name + "|" + e.whenText + "|" + e.command);
    return r;
}

TEST(ScheduleList, ReadsGoodLinesAndLeavesOutBadOnesOneByOne) {
    Read r = ReadFrom("[Schedule]\n"
                      "Porch test=daily 14:03:39 A,3,ON\n"
                      "; Old=daily 10:00 A,1,ON\n"
                      "Broken=someday 25:99 A,1,ON\n"
                      "Dusk light=daily sunset+30 A,3,ON\n"
                      "porch TEST=daily 10:00 A,9,ON\n"
                      "Empty=\n"
                      "Kettle = Mon-Fri 07:10  Kettle on \n"
                      "[Modules]\nA3=lamp,Porch\n");
    EXPECT_EQ(r.entries, (std::vector<std::string>{"Porch test|daily 14:03:39|A,3,ON",
                                                   "Kettle|Mon-Fri 07:10|Kettle on"}));
    EXPECT_EQ(r.problems,
              (std::vector<std::string>{
                  "[Schedule] Broken=someday 25:99 A,1,ON: unknown day \"someday\" (daily, "
                  "weekdays, weekends, Mon .. Sun, a list or a range); line ignored",
                  "[Schedule] Dusk light=daily sunset+30 A,3,ON: sunset needs [Location] "
                  "Latitude= and Longitude=; line ignored",
                  "[Schedule] porch TEST: listed more than once; only the first is read",
                  "[Schedule] Empty=: no days (daily, weekdays, weekends, Mon .. Sun, a list or a "
                  "range); line ignored"}));
}

TEST(ScheduleList, SunTimesNeedAWholeLocation) {
    const std::pair<const char*, const char*> cases[] = {
        {"Latitude=52.3676\nLongitude=4.9041\n", nullptr},
        {"Latitude=-33.9\nLongitude=-180\n", nullptr},
        {"Latitude=52,3676\nLongitude=4.9041\n",
         "[Location] Latitude=52,3676 is not -90 to 90 (decimal degrees); no sun times"},
        {"Latitude=91\nLongitude=4.9\n",
         "[Location] Latitude=91 is not -90 to 90 (decimal degrees); no sun times"},
        {"Latitude=52.3676\n",
         "[Location] Longitude= is not -180 to 180 (decimal degrees); no sun times"},
        {"Latitude=52.3\nLongitude=east\n",
         "[Location] Longitude=east is not -180 to 180 (decimal degrees); no sun times"},
    };
    for (const auto& [location, problem] : cases) {
        SCOPED_TRACE(location);
        Read r = ReadFrom(std::string("[Location]\n") + location +
                          "[Schedule]\nDusk=daily dusk A,3,ON\n");
        if (!problem) {
            EXPECT_EQ(r.entries, std::vector<std::string>{"Dusk|daily dusk|A,3,ON"});
            EXPECT_TRUE(r.problems.empty());
        } else {
            EXPECT_TRUE(r.entries.empty());
            ASSERT_FALSE(r.problems.empty());
            EXPECT_EQ(r.problems[0], problem);
        }
    }
}

TEST(ScheduleList, ALineCutAtTheValueLimitIsLeftOut) {
    const std::string command = "A,1,ON " + std::string(300, 'x');
    Read r = ReadFrom("[Schedule]\nLong=daily 10:00 " + command + "\n");
    EXPECT_TRUE(r.entries.empty());
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_NE(r.problems[0].find("longer than 254 characters; line ignored"), std::string::npos);
}

// The help page's example is read as a settings file would be: every line of it loads.
TEST(ScheduleList, TheHelpPagesExampleLoadsWhole) {
    std::ifstream page(DOMIRA_HELP_PAGE);
    std::stringstream text;
    text << page.rdbuf();
    const std::string html = text.str();
    const size_t from = html.find("<pre>[Location]");
    ASSERT_NE(from, std::string::npos);
    const size_t to = html.find("</pre>", from);
    const std::string example = html.substr(from + 5, to - from - 5);
    Read r = ReadFrom(example);
    EXPECT_TRUE(r.problems.empty()) << r.problems[0];
    EXPECT_EQ(r.entries.size(), 7u);
}

} // namespace
} // namespace domira

#include "core/schedule/sun_times.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace domira {

namespace {

constexpr double UnixEpochJd = 2440587.5;
// TT runs 69.184 s ahead of UTC since 2017; a few seconds more or less move the sun by nothing
// that shows in a minute.
constexpr double TtMinusUtcDays = 69.184 / 86400.0;
// How fast the sun's hour angle grows, in radians a day.
constexpr double HourAngleRate = 2 * ERFA_DPI * 1.0027379;

struct SunPlace {
    double hourAngle;   // at the location, radians, -pi .. pi
    double declination; // radians
};

// The sun's apparent place for an observer on the ground, from the Earth's orbit (ERFA's
// VSOP-based ephemeris) turned into the true equator and equinox of date.
SunPlace SunAt(double utcSeconds, const Location& location) {
    const double ut2 = utcSeconds / 86400.0;
    const double tt2 = ut2 + TtMinusUtcDays;
    double heliocentric[2][3], barycentric[2][3];
    eraEpv00(UnixEpochJd, tt2, heliocentric, barycentric);
    double toSun[3] = {-heliocentric[0][0], -heliocentric[0][1], -heliocentric[0][2]};
    double ofDate[3][3], apparent[3];
    eraPnm00b(UnixEpochJd, tt2, ofDate);
    eraRxp(ofDate, toSun, apparent);
    double rightAscension, declination;
    eraC2s(apparent, &rightAscension, &declination);
    const double siderealTime = eraGst00b(UnixEpochJd, ut2);
    const double longitude = location.longitude * ERFA_DD2R;
    return {eraAnpm(siderealTime + longitude - rightAscension), declination};
}

double Altitude(ScheduleTime event) {
    return event == ScheduleTime::Dawn || event == ScheduleTime::Dusk ? -6.0 : -50.0 / 60.0;
}

// The moment before (rising) or after the sun's noon when the sun's hour angle is what the event
// needs, found by the classic iteration: the declination, and with it the hour angle wanted, are
// taken anew at each estimate. Nothing when the sun stays above or below the altitude at the
// estimate.
std::optional<double> Crossing(ScheduleTime event, const Location& location, double noon) {
    const bool rising = event == ScheduleTime::Sunrise || event == ScheduleTime::Dawn;
    const double latitude = location.latitude * ERFA_DD2R;
    const double altitude = Altitude(event) * ERFA_DD2R;
    const bool morning = rising;
    double t = noon + (morning ? -6 : 6) * 3600.0;
    bool fromNoon = false;
    for (int i = 0; i < 10; ++i) {
        SunPlace sun = SunAt(t, location);
        const double cosine =
            (std::sin(altitude) - std::sin(latitude) * std::sin(sun.declination)) /
            (std::cos(latitude) * std::cos(sun.declination));
        if (cosine < -1 || cosine > 1) {
            // On the last days before a polar night or day the sun only grazes the altitude,
            // near noon: the declination there decides.
            if (fromNoon)
                return std::nullopt;
            fromNoon = true;
            t = noon;
            continue;
        }
        const double wanted = rising ? -std::acos(cosine) : std::acos(cosine);
        const double step = eraAnpm(wanted - sun.hourAngle) / HourAngleRate * 86400.0;
        t += step;
        if (std::fabs(step) < 1)
            break;
    }
    return t;
}

} // namespace

std::optional<int64_t> SunEvent(ScheduleTime event, const Location& location, int64_t day,
                                const TimeZone& zone) {
    if (event == ScheduleTime::Fixed)
        return std::nullopt;
    // The sun's noon nearest the clock's noon, then the crossing either side of it: the
    // morning's before noon, the evening's after. Near a pole, where the clocks' day and the
    // sun's may part, the day's event may belong to the noon before or after, and a day may
    // even hold two: the first is the day's.
    const double clockNoon = static_cast<double>(zone.moment(day, 12 * 3600));
    std::optional<int64_t> first;
    for (int shift : {-1, 0, 1}) {
        double noon = clockNoon + shift * 86400.0;
        for (int i = 0; i < 3; ++i)
            noon -= SunAt(noon, location).hourAngle / HourAngleRate * 86400.0;
        std::optional<double> at = Crossing(event, location, noon);
        if (!at)
            continue;
        const auto seconds = static_cast<int64_t>(std::llround(*at));
        if (zone.localDay(seconds) == day && (!first || seconds < *first))
            first = seconds;
    }
    return first;
}

} // namespace domira

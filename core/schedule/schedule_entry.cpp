#include "core/schedule/schedule_entry.h"

#include "core/x10/text_case.h"

#include <array>
#include <cctype>
#include <charconv>
#include <vector>

namespace domira {

namespace {

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Reads the whole of text as a number of digits (no sign); nothing otherwise.
std::optional<int> Digits(std::string_view text, size_t maxDigits = 4) {
    if (text.empty() || text.size() > maxDigits)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Splits off the next blank-separated word of rest.
std::string_view NextWord(std::string_view& rest) {
    rest = TrimBlanks(rest);
    size_t end = rest.find_first_of(" \t");
    std::string_view word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    return word;
}

constexpr std::array<std::string_view, 7> DayWords = {"Sun", "Mon", "Tue", "Wed",
                                                      "Thu", "Fri", "Sat"};

std::optional<int> DayNumber(std::string_view word) { // 0 = Sunday
    for (size_t i = 0; i < DayWords.size(); ++i)
        if (SameWord(word, DayWords[i]))
            return static_cast<int>(i);
    return std::nullopt;
}

std::optional<DayMask> ParseDays(std::string_view word, std::string& error) {
    if (SameWord(word, "daily"))
        return EveryDay;
    if (SameWord(word, "weekdays"))
        return Weekdays;
    if (SameWord(word, "weekends"))
        return Weekends;
    DayMask mask = 0;
    size_t start = 0;
    while (start <= word.size()) {
        size_t comma = word.find(',', start);
        std::string_view item =
            word.substr(start, comma == std::string_view::npos ? word.npos : comma - start);
        size_t dash = item.find('-');
        auto first = DayNumber(item.substr(0, dash));
        auto last = dash == std::string_view::npos ? first : DayNumber(item.substr(dash + 1));
        if (!first || !last) {
            error = "unknown day " + Quoted(item.empty() ? word : item) +
                    " (daily, weekdays, weekends, Mon .. Sun, a list or a range)";
            return std::nullopt;
        }
        // A range runs forward through the week, so Fri-Mon is Friday to Monday.
        for (int d = *first;; d = (d + 1) % 7) {
            mask |= static_cast<DayMask>(1u << d);
            if (d == *last)
                break;
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return mask;
}

constexpr std::array<std::pair<std::string_view, ScheduleTime>, 4> SunWords = {{
    {"sunrise", ScheduleTime::Sunrise},
    {"sunset", ScheduleTime::Sunset},
    {"dawn", ScheduleTime::Dawn},
    {"dusk", ScheduleTime::Dusk},
}};

bool ParseTime(std::string_view word, ScheduleWhen& when, std::string& error) {
    for (const auto& [sunWord, kind] : SunWords) {
        if (word.size() < sunWord.size() || !SameWord(word.substr(0, sunWord.size()), sunWord))
            continue;
        std::string_view offset = word.substr(sunWord.size());
        when.time = kind;
        if (offset.empty())
            return true;
        auto minutes =
            (offset[0] == '+' || offset[0] == '-') ? Digits(offset.substr(1)) : std::nullopt;
        if (!minutes) {
            error = "bad offset " + Quoted(offset) + " after " + std::string(sunWord) +
                    " (+N or -N minutes)";
            return false;
        }
        if (*minutes > MaxOffsetMinutes) {
            error = "offset " + Quoted(offset) + " out of range (up to " +
                    std::to_string(MaxOffsetMinutes) + " minutes)";
            return false;
        }
        when.offsetMinutes = offset[0] == '-' ? -*minutes : *minutes;
        return true;
    }
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        size_t colon = word.find(':', start);
        parts.push_back(word.substr(start, colon == word.npos ? word.npos : colon - start));
        if (colon == word.npos)
            break;
        start = colon + 1;
    }
    std::array<int, 3> hms{0, 0, 0};
    bool numeric = parts.size() == 2 || parts.size() == 3;
    for (size_t i = 0; numeric && i < parts.size(); ++i) {
        auto n = parts[i].size() <= 2 ? Digits(parts[i], 2) : std::nullopt;
        numeric = n.has_value();
        if (n)
            hms[i] = *n;
    }
    if (!numeric) {
        error = "unknown time " + Quoted(word) + " (HH:MM, HH:MM:SS, sunrise, sunset, dawn, dusk)";
        return false;
    }
    if (hms[0] > 23 || hms[1] > 59 || hms[2] > 59) {
        error = "time out of range " + Quoted(word);
        return false;
    }
    when.time = ScheduleTime::Fixed;
    when.secondOfDay = hms[0] * 3600 + hms[1] * 60 + hms[2];
    return true;
}

std::optional<MonthDay> ParseMonthDay(std::string_view text) {
    size_t dash = text.find('-');
    if (dash == text.npos)
        return std::nullopt;
    auto month = Digits(text.substr(0, dash), 2);
    auto day = Digits(text.substr(dash + 1), 2);
    static constexpr std::array<int, 12> Longest = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (!month || !day || *month < 1 || *month > 12 || *day < 1 || *day > Longest[*month - 1])
        return std::nullopt;
    return MonthDay{*month, *day};
}

std::optional<DateRange> ParseDates(std::string_view text) {
    size_t dots = text.find("..");
    if (dots == text.npos)
        return std::nullopt;
    auto from = ParseMonthDay(text.substr(0, dots));
    auto to = ParseMonthDay(text.substr(dots + 2));
    if (!from || !to)
        return std::nullopt;
    return DateRange{*from, *to};
}

// Reads WHEN from the front of rest and leaves the command in it.
std::optional<ScheduleWhen> ParseWhenWords(std::string_view& rest, std::string& error) {
    ScheduleWhen when;
    std::string_view daysWord = NextWord(rest);
    if (daysWord.empty()) {
        error = "no days (daily, weekdays, weekends, Mon .. Sun, a list or a range)";
        return std::nullopt;
    }
    auto days = ParseDays(daysWord, error);
    if (!days)
        return std::nullopt;
    when.days = *days;
    std::string_view timeWord = NextWord(rest);
    if (timeWord.empty()) {
        error = "no time after " + Quoted(daysWord);
        return std::nullopt;
    }
    if (!ParseTime(timeWord, when, error))
        return std::nullopt;
    // The options: a word is one only when its value follows it, so a command may begin with
    // "random" or "dates" as long as no number or range comes after.
    bool sawRandom = false, sawDates = false;
    for (;;) {
        std::string_view look = rest;
        std::string_view word = NextWord(look);
        if (SameWord(word, "random") && !sawRandom) {
            std::string_view value = NextWord(look);
            auto minutes = Digits(value);
            if (!minutes)
                break;
            if (*minutes > MaxRandomMinutes) {
                error = "random " + std::string(value) + " out of range (up to " +
                        std::to_string(MaxRandomMinutes) + " minutes)";
                return std::nullopt;
            }
            when.randomMinutes = *minutes;
            sawRandom = true;
        } else if (SameWord(word, "dates") && !sawDates) {
            std::string_view value = NextWord(look);
            if (value.find("..") == value.npos)
                break;
            auto dates = ParseDates(value);
            if (!dates) {
                error = "bad dates " + Quoted(value) + " (MM-DD..MM-DD)";
                return std::nullopt;
            }
            when.dates = *dates;
            sawDates = true;
        } else {
            break;
        }
        rest = look;
    }
    return when;
}

} // namespace

ParsedScheduleLine ParseScheduleLine(std::string_view name, std::string_view value) {
    ParsedScheduleLine result;
    std::string_view rest = TrimBlanks(value);
    const std::string_view whole = rest;
    auto when = ParseWhenWords(rest, result.error);
    if (!when)
        return result;
    rest = TrimBlanks(rest);
    if (rest.empty()) {
        result.error = "no command after the time";
        return result;
    }
    ScheduleEntry entry;
    entry.name = std::string(TrimBlanks(name));
    entry.whenText = std::string(TrimBlanks(whole.substr(0, whole.size() - rest.size())));
    entry.command = std::string(rest);
    entry.when = *when;
    result.entry = std::move(entry);
    return result;
}

ParsedScheduleLine ParseScheduleWhen(std::string_view text) {
    ParsedScheduleLine result;
    std::string_view rest = TrimBlanks(text);
    const std::string_view whole = rest;
    auto when = ParseWhenWords(rest, result.error);
    if (!when)
        return result;
    if (!TrimBlanks(rest).empty()) {
        result.error = "unexpected " + Quoted(TrimBlanks(rest)) + " after the time";
        return result;
    }
    ScheduleEntry entry;
    entry.whenText = std::string(whole);
    entry.when = *when;
    result.entry = std::move(entry);
    return result;
}

std::string_view ScheduleTimeWord(ScheduleTime time) {
    for (const auto& [word, kind] : SunWords)
        if (kind == time)
            return word;
    return "";
}

} // namespace domira

#include "core/modules/state_file.h"

#include <memory>

#include "core/x10/address.h"
#include "platform/small_file.h"

#include <set>

namespace domira {

namespace {

std::string LevelText(int level) {
    return level < 0 ? "-" : std::to_string(level);
}

// "-" (-1) or 0..FullLevel; a file of the first version counts in percent.
std::optional<int> ParseLevel(const std::string& word, bool percent) {
    if (word == "-")
        return -1;
    if (word.empty() || word.size() > 3 ||
        word.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int level = std::stoi(word);
    if (percent) {
        if (level > 100)
            return std::nullopt;
        level = LevelOfPercent(level);
    }
    if (level > FullLevel)
        return std::nullopt;
    return level;
}

// Split at blanks by hand: a string stream would set up the C++ locale machinery, which
// costs the service resident memory for nothing else.
std::vector<std::string> Words(const std::string& line) {
    constexpr const char* Blanks = " \t\n\v\f\r";
    std::vector<std::string> words;
    for (size_t start = line.find_first_not_of(Blanks); start != std::string::npos;) {
        size_t end = line.find_first_of(Blanks, start);
        words.push_back(line.substr(start, end - start));
        start = line.find_first_not_of(Blanks, end);
    }
    return words;
}

constexpr std::string_view ScheduleOffWords = "schedule off ";

std::string_view TrimBlanks(std::string_view text) {
    constexpr std::string_view Blanks = " \t\r";
    const size_t start = text.find_first_not_of(Blanks);
    if (start == std::string_view::npos)
        return {};
    return text.substr(start, text.find_last_not_of(Blanks) - start + 1);
}

} // namespace

std::string StateFilePath(const std::string& settingsPath) {
    size_t slash = settingsPath.rfind('/');
    return slash == std::string::npos ? std::string(StateFileName)
                                      : settingsPath.substr(0, slash + 1) + StateFileName;
}

std::string StateFileText(const std::vector<Module>& modules,
                          const std::vector<std::string>& entriesOff) {
    std::string text = std::string(StateFileHeader) + "\n";
    for (const Module& m : modules) {
        if (m.state == PowerState::Unknown || !KindOf(m.type).keepsState)
            continue;
        text += m.address() + " " + std::string(StateWord(m.state)) + " " + LevelText(m.level) +
                " " + LevelText(m.onLevel) + "\n";
    }
    for (const std::string& name : entriesOff)
        text += std::string(ScheduleOffWords) + name + "\n";
    return text;
}

bool ParseStateFile(std::string_view text, std::vector<SavedModuleState>& states,
                    std::string& problem, std::vector<std::string>* entriesOff) {
    states.clear();
    if (entriesOff)
        entriesOff->clear();
    if (text.empty()) {
        problem = "it is empty";
        return false;
    }
    std::string header = std::string(StateFileHeader) + "\n";
    const bool percent = text.starts_with(StateFileHeaderInPercent + std::string("\n"));
    if (percent)
        header = std::string(StateFileHeaderInPercent) + "\n";
    if (!text.starts_with(header)) {
        problem = "it does not begin with \"" + std::string(StateFileHeader) + "\"";
        return false;
    }
    std::set<int> seen;
    size_t pos = header.size();
    for (int number = 2; pos < text.size(); ++number) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            problem = "its last line is cut short";
            return false;
        }
        const std::string_view line = text.substr(pos, nl - pos);
        std::vector<std::string> w = Words(std::string(line));
        pos = nl + 1;
        if (line.starts_with(ScheduleOffWords) && w.size() > 2) {
            if (entriesOff)
                entriesOff->push_back(
                    std::string(TrimBlanks(line.substr(ScheduleOffWords.size()))));
            continue;
        }
        if (w.empty())
            continue;
        const bool four = w.size() == 4;
        std::optional<PowerState> state = four ? ParseStateWord(w[1]) : std::nullopt;
        std::optional<HouseUnit> address =
            four ? ParseHouseUnit(w[0], LetterCase::Either) : std::nullopt;
        std::optional<int> level = four ? ParseLevel(w[2], percent) : std::nullopt;
        std::optional<int> onLevel = four ? ParseLevel(w[3], percent) : std::nullopt;
        if (!state || !address || !level || !onLevel ||
            !seen.insert(address->house * 16 + address->unit).second) {
            problem = "line " + std::to_string(number) + " is damaged";
            return false;
        }
        SavedModuleState s;
        s.house = address->house;
        s.unit = address->unit;
        s.state = *state;
        s.level = *level;
        s.onLevel = *onLevel;
        states.push_back(s);
    }
    return true;
}

ModuleStateFile::ModuleStateFile(ModuleTable& table, TimerFactory& timers, std::string path,
                                 ProblemSink problem)
    : table_(table), path_(std::move(path)), problem_(std::move(problem)),
      saveTimer_(timers.createTimer()) {
    saveTimer_->onTick = [this] {
        saveTimer_->setPeriod(0);
        save();
    };
    // The table may outlive this file (a new one replaces it): the observer then does nothing.
    self_ = std::make_shared<ModuleStateFile*>(this);
    table_.changeObservers.push_back([self = self_](const Module&) {
        if (*self)
            (*self)->changed();
    });
}

ModuleStateFile::~ModuleStateFile() {
    *self_ = nullptr;
}

void ModuleStateFile::load() {
    // A save cut short by a kill left its temporary file: nothing will rename it now.
    RemoveReplaceLeftovers(path_);
    BoundedRead file = ReadBoundedFile(path_, MaxStateFileBytes);
    loaded_ = true;
    std::string problem;
    std::vector<SavedModuleState> states;
    lastText_ = StateFileText({});
    entriesOff_.clear();
    if (file.status == BoundedRead::Status::Missing)
        return;
    if (file.status == BoundedRead::Status::Read &&
        ParseStateFile(file.text, states, problem, &entriesOff_)) {
        onDisk_ = file.text;
        restoring_ = true;
        for (const SavedModuleState& s : states)
            table_.restore(s.house, s.unit, s.state, s.level, s.onLevel);
        restoring_ = false;
        // As this program writes it, so that a hand-edited file is not rewritten for nothing.
        lastText_ = StateFileText(table_.modules(), entriesOff_);
        return;
    }
    if (file.status == BoundedRead::Status::Refused)
        problem = file.problem;
    if (problem_)
        problem_("Module state " + path_ + " not read (" + problem +
                 "); starting with no module states");
    // Whatever the file holds, the next save replaces it.
    replaceDue_ = true;
}

void ModuleStateFile::flush() {
    saveTimer_->setPeriod(0);
    if (loaded_ && !replaceDue_) {
        BoundedRead now = ReadBoundedFile(path_, MaxStateFileBytes);
        bool same = now.status == BoundedRead::Status::Missing
                        ? !onDisk_
                        : now.status == BoundedRead::Status::Read && onDisk_ == now.text;
        replaceDue_ = !same;
    }
    save();
}

bool ModuleStateFile::saveScheduled() const {
    return saveTimer_->period() > 0;
}

void ModuleStateFile::setEntriesOff(std::vector<std::string> names) {
    if (names == entriesOff_)
        return;
    entriesOff_ = std::move(names);
    changed();
}

void ModuleStateFile::changed() {
    if (restoring_ || !loaded_ || saveScheduled())
        return;
    saveTimer_->setPeriod(StateSaveDelayMs);
}

void ModuleStateFile::save() {
    if (!loaded_)
        return;
    std::string text = StateFileText(table_.modules(), entriesOff_);
    if (text == lastText_ && !replaceDue_)
        return;
    std::string problem;
    if (!ReplaceFile(path_, text, problem)) {
        // Said once until a save succeeds again; the next change tries again.
        if (!failing_ && problem_)
            problem_("Module state not saved: " + problem);
        failing_ = true;
        return;
    }
    failing_ = false;
    replaceDue_ = false;
    onDisk_ = text;
    lastText_ = std::move(text);
}

} // namespace domira

#include "core/commands/user_commands.h"
#include "core/x10/text_case.h"

#include "core/drivers/interface_traits.h"
#include "core/x10/command_line.h"
#include "core/x10/numeric.h"
#include "platform/run_error.h"

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace domira {

namespace {

const char* const Placeholder = "Your Command Here";
const char* const InformationTitle = "Domira ~ INFORMATION";

std::string Caption(const std::string& line, bool descriptionOnly) {
    if (!descriptionOnly)
        return line;
    std::optional<CommandFields> f = SplitCommandLine(line);
    return !f || f->desc.empty() ? "No Description" : f->desc;
}

std::string Rewritten(const CommandFields& f) {
    std::string line = f.desc + "~" + f.house + "~" + f.unit + "~" + f.cmd;
    return f.level.empty() ? line : line + "~" + f.level;
}

enum class Verdict { Keep, Remove, Rewrite };

Verdict ForCP290(const std::string& function, CommandFields& f) {
    if (function == "BRIGHTEN" || function == "STATUS REQUEST")
        return Verdict::Remove;
    if (function == "DIM" && NumericValue(f.level) > 16) {
        f.level = "16";
        return Verdict::Rewrite;
    }
    if (function == "ALL LIGHTS OFF") {
        f.level = "1";
        return Verdict::Rewrite;
    }
    return Verdict::Keep;
}

Verdict ForCM11A(const std::string& function, CommandFields& f) {
    if (function == "X-LIGHT ON" || function == "FADE OFF")
        return Verdict::Remove;
    if (function == "ALL LIGHTS OFF") {
        f.level.clear();
        return Verdict::Rewrite;
    }
    return Verdict::Keep;
}

// What the interface type makes of one line; the line is rewritten in place when it must be.
Verdict Examine(std::string& line, int interfaceType) {
    std::optional<CommandFields> split = SplitCommandLine(line);
    if (!split)
        return Verdict::Remove;
    CommandFields& f = *split;
    std::string function = AsciiUpper(f.cmd);
    if (function == "ON" || function == "OFF" || function == "ALL LIGHTS ON" ||
        function == "ALL UNITS OFF")
        return Verdict::Keep;
    Verdict verdict = Verdict::Keep;
    const InterfaceTraits* traits = FindTraits(interfaceType);
    if (traits && traits->commands == CommandSet::Cp290)
        verdict = ForCP290(function, f);
    else if (traits && traits->commands == CommandSet::Cm11a)
        verdict = ForCM11A(function, f);
    if (verdict == Verdict::Rewrite)
        line = Rewritten(f);
    return verdict;
}

void Warn(UiSink& ui, int number) {
    ui.messageBox("Command could not be processed, rc = " + SignedNumber(number), InformationTitle,
                  MsgIcon::Exclamation, MsgButtons::Ok);
}

} // namespace

void RebuildTrayMenu(UserCommands& commands, bool showDescriptionOnly, UiSink& ui) {
    auto& captions = commands.trayCaptions;
    captions.clear();
    for (const std::string& line : commands.lines)
        captions.push_back(Caption(line, showDescriptionOnly));
    if (captions.empty())
        captions.push_back(Placeholder);
    ui.rebuildTrayMenu();
}

void DropIncompatibleUserCommands(UserCommands& commands, int interfaceType) {
    // A new list built line by line: a removal can never make the next line be skipped.
    std::vector<std::string> kept;
    kept.reserve(commands.lines.size());
    for (std::string& line : commands.lines) {
        try {
            if (Examine(line, interfaceType) != Verdict::Remove)
                kept.push_back(std::move(line));
        } catch (...) {
            // A line that cannot be examined is dropped.
        }
    }
    commands.lines = std::move(kept);
}

void UserCommandClick(UserCommands& commands, LineTaker& queue, UiSink& ui, int index) {
    try {
        const auto& captions = commands.trayCaptions;
        if (index < 0 || static_cast<size_t>(index) >= captions.size())
            throw RunError(errnum::SubscriptOutOfRange, "Subscript out of range");
        if (captions[index] == Placeholder) {
            ui.messageBox("This is a placeholder menu entry, please CONFIGURE.", InformationTitle,
                          MsgIcon::Information, MsgButtons::Ok);
            return;
        }
        const auto& list = ui.configWindowVisible() ? commands.linesBeforeEdit : commands.lines;
        if (static_cast<size_t>(index) >= list.size())
            throw RunError(errnum::SubscriptOutOfRange, "Subscript out of range");
        if (!queue.take(list[index]))
            throw RunError(errnum::OutOfMemory, "Out of memory");
    } catch (const RunError& e) {
        Warn(ui, e.number());
    } catch (const std::bad_alloc&) {
        Warn(ui, errnum::OutOfMemory);
    }
}

} // namespace domira

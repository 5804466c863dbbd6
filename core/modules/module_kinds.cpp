#include "core/modules/module_kinds.h"

#include "core/x10/text_case.h"

namespace domira {

namespace {

// The rows stand in the order of the enum, so that KindOf finds a kind by its number.
constexpr bool InEnumOrder() {
    for (size_t i = 0; i < detail::Kinds.size(); ++i)
        if (static_cast<size_t>(detail::Kinds[i].type) != i)
            return false;
    return true;
}
static_assert(InEnumOrder(), "a new kind goes into the enum and the table at the same place");

} // namespace

std::span<const ModuleKind> ModuleKinds() {
    return detail::Kinds;
}

std::string_view TypeWord(ModuleType type) {
    return KindOf(type).word;
}

std::optional<ModuleType> ParseTypeWord(std::string_view word) {
    const std::string upper = AsciiUpper(word);
    if (upper == "LIGHT")
        return ModuleType::Lamp;
    for (const ModuleKind& kind : detail::Kinds)
        if (kind.type != ModuleType::Unknown && AsciiUpper(kind.word) == upper)
            return kind.type;
    return std::nullopt;
}

} // namespace domira

#include "core/drivers/interface_traits.h"

#include "core/x10/text_case.h"

#include <iterator>

namespace domira {

namespace {

// clang-format off
constexpr InterfaceTraits Table[] = {
    // kind   name     option caption  option tip
    //   link, its kind                   line settings  usb
    //   sends pl, rf  hears pl, rf  clock, readable, needs status  polls  commands  levels
    {CP290, "CP290", "CP290", "An X10 CP290 interface",
        &linkname::Serial, LinkKind::Serial, "600,N,8,1", 0, 0,
        true, false,  true, false,  true, true, false,  false, CommandSet::Cp290, 15},
    {CM11A, "CM11A", "CM10A/CM11A", "An X10 CM10A or CM11A interface",
        &linkname::Serial, LinkKind::Serial, "4800,N,8,1", 0, 0,
        true, false,  true, false,  true, true, true,  true, CommandSet::Cm11a, 22},
    {CP10A, "CP10A", "CP10A", "An X10 CP10A interface",
        &linkname::Serial, LinkKind::Serial, "4800,N,8,1", 0, 0,
        true, false,  true, false,  true, true, true,  true, CommandSet::Cm11a, 22},
    {CM15A, "CM15A", "CM15A", "An X10 CM15A interface on USB: the power line and RF",
        &linkname::Usb, LinkKind::Usb, "", 0x0BC7, 0x0001,
        true, true,  true, true,  true, false, false,  false, CommandSet::Cm11a, 22},
    {CM19A, "CM19A", "CM19A", "An X10 CM19A RF transceiver on USB",
        &linkname::Usb, LinkKind::Usb, "", 0x0BC7, 0x0002,
        false, true,  false, true,  false, false, false,  false, CommandSet::Cm11a, 22},
    // Driven through the port's modem lines only: the baud rate is never used.
    {CM17A, "CM17A", "CM17A", "An X10 CM17A RF transmitter on a serial port",
        &linkname::Serial, LinkKind::Serial, "9600,N,8,1", 0, 0,
        false, true,  false, false,  false, false, false,  false, CommandSet::Cm11a, 22},
};
// clang-format on

} // namespace

std::span<const InterfaceTraits> AllInterfaceTraits() {
    return Table;
}

const InterfaceTraits* FindTraits(int kind) {
    for (const InterfaceTraits& t : Table)
        if (t.kind == kind)
            return &t;
    return nullptr;
}

const InterfaceTraits* FindTraitsByName(const std::string& name) {
    std::string upper = AsciiUpper(name);
    for (const InterfaceTraits& t : Table)
        if (upper == t.name)
            return &t;
    return nullptr;
}

// The numbers are the settings' and the Options page's order: row i is model i.
constexpr bool InKindOrder() {
    for (size_t i = 0; i < std::size(Table); ++i)
        if (Table[i].kind != static_cast<int>(i))
            return false;
    return true;
}
static_assert(InKindOrder());

const InterfaceTraits& TraitsOf(int kind) {
    const InterfaceTraits* t = FindTraits(kind);
    return t ? *t : Table[0];
}

} // namespace domira

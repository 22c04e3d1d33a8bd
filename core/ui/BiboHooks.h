#pragma once
// What the component palette needs to know about hardware parts. The
// hardware area sits above the palette, so it fills these at start-up
// (RegisterHardwareClasses); empty hooks make every part a plain one.
#include <functional>

namespace vk {

class TBauteil;

enum class TPaletteHardwareKind { None, Hardware, Legacy };

struct TPaletteHooks {
    // Whether a part is a hardware component, and whether its interface is
    // one of the older device models (listed last, greyed, without info box).
    std::function<TPaletteHardwareKind(const TBauteil&)> HardwareKind;
    // Opens the vendor information of a hardware part's interface.
    std::function<void(TBauteil&)> ShowVendorLinks;
};

TPaletteHooks& PaletteHooks();

} // namespace vk

#pragma once
// Settings the main window gives the element of a component of one exact
// class when it creates it (a switch becomes a push button, a slider
// digital) and what it does once the element's data is read (an instrument
// docks its window). Registered by the areas that own those classes; the
// class name is compared exactly, so a subclass gets nothing.
#include <functional>
#include <string>
#include <string_view>

namespace vk {

class TFP_Element;
class TIOBauteil;

using ElementSetupFn = std::function<void(TIOBauteil&, TFP_Element&)>;

// Right after the element was created and linked, before its data is read.
void RegisterElementSetup(std::string_view componentClass, ElementSetupFn fn);
// After the element's data was read (or, without data, after its creation).
void RegisterElementReady(std::string_view componentClass, ElementSetupFn fn);

void ApplyElementSetup(TIOBauteil& c, TFP_Element& e);
void ApplyElementReady(TIOBauteil& c, TFP_Element& e);

} // namespace vk

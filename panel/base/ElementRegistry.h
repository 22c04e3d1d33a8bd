#pragma once
// Front-panel element classes by name: the designer creates elements, and
// the decorations read from project files, through this table.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

class TFP_Element;

using ElementFactory = std::function<std::unique_ptr<TFP_Element>()>;

// A later registration of the same name replaces the earlier one.
void RegisterElementClass(std::string_view className, ElementFactory factory);

template <class T>
void RegisterElementClass()
{
    RegisterElementClass(T::StaticClassName(), [] {
        auto e = std::make_unique<T>();
        e->AfterConstruction();
        return std::unique_ptr<TFP_Element>(std::move(e));
    });
}

// Case-insensitive; nullptr for an unknown name.
std::unique_ptr<TFP_Element> CreateElementByName(std::string_view className);
bool IsElementClassRegistered(std::string_view className);
std::vector<std::string> RegisteredElementClasses();

// The five free decorations.
void RegisterDecorationClasses();

} // namespace vk

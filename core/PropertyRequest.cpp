#include "core/PropertyRequest.h"

namespace vk {

std::function<int(TPropRequest&)> PropertyDialogHook;
std::function<std::string(const std::string&)> TranslateHook;

int ShowPropertyRequest(TPropRequest& request)
{
    return PropertyDialogHook ? PropertyDialogHook(request) : 2;
}

std::string Tr(const std::string& german)
{
    return TranslateHook ? TranslateHook(german) : german;
}

} // namespace vk

/*
 * Routes property requests to an installed dialog hook and wraps translation.
 */
#include "core/PropertyRequest.h"

#include "core/Translation.h"

namespace vk {

std::function<int(TPropRequest&)> PropertyDialogHook;

int ShowPropertyRequest(TPropRequest& request)
{
    // Without a hook, nothing is shown and 2 is returned.
    return PropertyDialogHook ? PropertyDialogHook(request) : 2;
}

std::string Tr(const std::string& german)
{
    return Translate(german);
}

} // namespace vk

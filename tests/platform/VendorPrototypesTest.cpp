// The prototypes of every vendor library meet in one unit: each vendor's
// entries live in its own namespace, so that entries of the same name (two
// vendors' OpenDevice, with different arguments) do not collide, and neither
// collides with the simulations' control entries.
#include "platform/vendor/K8055D/K8055D.h"
#include "platform/vendor/K8055D/K8055D_sim.h"
#include "platform/vendor/KlibDrv/KlibDrv.h"
#include "platform/vendor/TVicPort/TVicPort.h"
#include "platform/vendor/TVicPort/TVicPort_sim.h"
#include "vendor/ThermoLog/ThermoLog.h"
#include "vendor/ThermoLog/ThermoLog_sim.h"

#include <gtest/gtest.h>

#include <type_traits>

TEST(VendorPrototypes, SameNamedEntriesOfTwoVendorsStayApart)
{
    EXPECT_FALSE((std::is_same_v<vk::k8055d::OpenDevice_t, vk::thermolog::OpenDevice_t>));
    EXPECT_FALSE((std::is_same_v<vk::k8055d::CloseDevice_t, vk::thermolog::CloseDevice_t>));
    // The two port libraries name the same byte read differently and give it other arguments.
    EXPECT_FALSE((std::is_same_v<vk::tvicport::ReadPort_t, vk::klibdrv::GetPortByte_t>));
}

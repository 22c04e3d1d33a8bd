// Hardware components in a sheet's object stream: an older device class name
// loads as the generic component and saves back byte-identical; unknown or
// damaged interface records fail clearly and leave nothing on the sheet.
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Schaltung.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/ports/LPTInterface.h"
#include "hardware/ports/PortsRegister.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

using namespace vk;

namespace {

// Registers the core, hardware and port-interface classes in its constructor. Each test keeps one
// as a function-local static, so registration runs once per process, before that test's first
// load, whichever test runs first.
struct SheetStreamRegistered {
    SheetStreamRegistered()
    {
        RegisterCoreClasses();
        RegisterHardwareClasses();
        RegisterPortInterfaceClasses();
    }
};

// Writes every object on the sheet into a fresh stream and rewinds it to 0, so the caller can read
// it back or compare its bytes from the start.
TStream SaveSheet(TPlatine& sheet)
{
    TStream s(true);
    TWriter w(s);
    sheet.SaveObjects(w, false);
    s.seek(0);
    return s;
}

// Rewinds first, so a stream just written, or partly read by a peek, always loads from its first
// byte. It reads with kCurrentVersion.
void LoadSheet(TPlatine& sheet, TStream& s)
{
    s.seek(0);
    TReader r(s);
    sheet.LoadObjects(r, kCurrentVersion);
}

// Keeps only the sheet objects whose dynamic type is TBTHardware or derived from it. An empty
// result means no hardware component reached the sheet.
std::vector<TBTHardware*> Hardware(TPlatine& sheet)
{
    std::vector<TBTHardware*> v;
    for (auto& o : sheet.Objects)
        if (auto* h = dynamic_cast<TBTHardware*>(o.get()))
            v.push_back(h);
    return v;
}

// A sheet stream as an older program wrote it: the device's own component
// class, its component data, then the interface record without a class name.
TStream OlderProjectStream(const char* storedName, const std::string& interfaceClass)
{
    // A real parallel-port component at 0x378 supplies the component and interface data, so only
    // the class names differ from what the program writes today.
    auto c = NewHardwareComponent("TBTLPT");
    c->X = 400;
    c->Y = 200;
    c->Interface->BaseAddress = 0x378;
    c->Interface->CopyAddressToPorts();
    c->SetLabel("Relay outputs");
    TStream s(true);
    TWriter w(s);
    w.WriteInteger(1);
    w.WriteString(storedName);
    c->TGrundBT::SaveToStream(w);
    // An empty interfaceClass writes no name before the interface data, as the older layout had
    // it. A non-empty name is placed in front of that data.
    if (!interfaceClass.empty())
        w.WriteString(interfaceClass);
    c->Interface->writeToStream(s, w);
    w.WriteBoolean(false); // no front-panel element
    // A default sheet's trailer closes the stream. The first test then expects remaining() to be
    // 0, which shows the load consumed the trailer too.
    TPlatine().Print.WriteTrailer(w);
    return s;
}

} // namespace

TEST(SheetStream, OlderDeviceNameLoadsAsHardwareComponentAndRoundTrips)
{
    static SheetStreamRegistered registered;
    TStream old = OlderProjectStream("TBTlpt", "");
    TPlatine sheet;
    LoadSheet(sheet, old);
    EXPECT_EQ(old.remaining(), 0u);
    auto hw = Hardware(sheet);
    ASSERT_EQ(hw.size(), 1u);
    EXPECT_EQ(hw[0]->ClassName(), "TBTHardware");
    EXPECT_EQ(hw[0]->Interface->ClassName(), "TLPTInterface");
    EXPECT_EQ(hw[0]->Interface->BaseAddress, 0x378);
    EXPECT_EQ(hw[0]->GetLabel(), "Relay outputs");
    EXPECT_EQ(hw[0]->Name(), "LPT1");
    EXPECT_EQ(hw[0]->InputCount, 11);

    TStream s1 = SaveSheet(sheet);
    // Skips the leading integer to reach the class name stored for the component. It must be the
    // current name, not the older one it was loaded from.
    TReader peek(s1);
    peek.ReadInteger();
    EXPECT_EQ(peek.ReadString(), "TBTHardware");

    TPlatine again;
    LoadSheet(again, s1);
    TStream s2 = SaveSheet(again);
    // A second load and save giving the same bytes shows that saving is stable once the older name
    // has been converted.
    EXPECT_EQ(s2.bytes(), s1.bytes());
    ASSERT_EQ(Hardware(again).size(), 1u);
    EXPECT_EQ(Hardware(again)[0]->GetLabel(), "Relay outputs");
}

TEST(SheetStream, UnknownOrMissingInterfaceClassLeavesNothingOnTheSheet)
{
    static SheetStreamRegistered registered;
    struct Case {
        const char* stored;
        std::string interfaceClass;
        const char* message;
    } cases[] = {
        {"TBTHardware", "TNoSuchCard", "Klasse TNoSuchCard nicht gefunden"},
        {"TBTMemPIO", "", "Klasse TBMCMEMPIO nicht gefunden"},
    };
    for (const Case& c : cases) {
        TStream s = OlderProjectStream(c.stored, c.interfaceClass);
        TPlatine sheet;
        try {
            LoadSheet(sheet, s);
            // This runs only if the load did not throw. A corrupt stream that loads quietly
            // therefore fails the test with the stored name.
            FAIL() << c.stored;
        } catch (const StreamError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_TRUE(Hardware(sheet).empty());
    }

    // A record cut inside the interface's pins.
    TStream good = OlderProjectStream("TBTLPT", "");
    // Keeps the first two thirds of a well-formed stream; for example, 300 bytes become 200.
    // Loading must throw and must leave no partly built component behind.
    TStream cut(std::vector<uint8_t>(good.bytes().begin(), good.bytes().begin() + good.size() * 2 / 3), true);
    TPlatine sheet;
    EXPECT_THROW(LoadSheet(sheet, cut), StreamError);
    EXPECT_TRUE(Hardware(sheet).empty());
}

TEST(SheetStream, TakingAnotherComponentsSettingsBringsItsInterface)
{
    static SheetStreamRegistered registered;
    auto a = NewHardwareComponent("TBTLPT");
    a->Interface->BaseAddress = 0x278;
    auto b = NewHardwareComponent("TBTHardware");
    b->SetInterface(std::make_unique<TIOInterface>());
    TStream s;
    TWriter w(s);
    a->SaveToStream(w);
    s.seek(0);
    // Releasing through the TBauteil base empties b's interface slot, so the interface checked
    // below can only have come from a's saved data.
    static_cast<TBauteil&>(*b).ReleaseHardwareInterface();
    EXPECT_EQ(b->Interface, nullptr);
    TReader r(s);
    b->LoadFromStream(r, kMemoryCopyVersion);
    EXPECT_EQ(b->Interface->ClassName(), "TLPTInterface");
    EXPECT_EQ(b->Interface->BaseAddress, 0x278);
    EXPECT_EQ(b->OutputCount, 5);
}

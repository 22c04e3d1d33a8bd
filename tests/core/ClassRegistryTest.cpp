/*
 * Tests for the class registry: name lookup regardless of case, object creation that runs the
 * second construction phase, repeated registrations that keep the first entry, and aliases that
 * turn older stored class names into objects made by a factory that receives the name as written.
 * The project header tests check the bytes written and the version read back. The registry tests
 * call RegisterTestClasses first, because the registry is shared by all tests in the process.
 */
#include "SheetTestParts.h"

#include "core/Makro.h"
#include "core/ProjectHeader.h"
#include "core/Segment.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vktest;

namespace {

// Stands in for the hardware component that hosts an interface.
class TTestHardware : public TIOBauteil {
    VK_CLASS(TTestHardware)
public:
    // Holds the class name the alias factory was given, in the letter case found in the stream.
    std::string storedName;
};

} // namespace

TEST(ClassRegistry, LookupIgnoresCaseAndKeepsTheFirstEntry)
{
    RegisterTestClasses();
    EXPECT_TRUE(IsClassRegistered("tsegment"));
    EXPECT_EQ(RegisteredClassName("TSEGMENT"), "TSegment");
    auto o = CreateObjectByName("tmakro");
    EXPECT_EQ(o->ClassName(), "TMakro");
    EXPECT_EQ(static_cast<TMakro&>(*o).Prefix, "MCR");   // second phase ran

    // Neither a repeat of TTestGate nor a differently cased name with another factory may add an
    // entry or replace the first factory.
    const size_t n = RegisteredClassNames().size();
    RegisterClass<TTestGate>();
    RegisterClass("TTESTGATE", [] { return std::unique_ptr<TBauteil>(new TTestLamp); });
    EXPECT_EQ(RegisteredClassNames().size(), n);
    EXPECT_EQ(CreateObjectByName("TTestGate")->ClassName(), "TTestGate");

    try {
        CreateObjectByName("TBTFoo");
        FAIL() << "no error";
    } catch (const EClassNotFound& e) {
        EXPECT_STREQ(e.what(), "Klasse TBTFoo nicht gefunden");
        EXPECT_EQ(e.className(), "TBTFoo");
    }
}

TEST(ClassRegistry, OlderDeviceNamesBecomeHardwareComponents)
{
    RegisterTestClasses();
    RegisterClassAlias("TBTRelaiskarte", [](std::string_view name) -> std::unique_ptr<TBauteil> {
        auto hw = MakeObject<TTestHardware>();
        hw->storedName = std::string(name);
        return hw;
    });
    EXPECT_TRUE(IsClassAlias("tbtrelaiskarte"));
    EXPECT_FALSE(IsClassRegistered("TBTRelaiskarte")) << "an alias is no class of its own";
    // The class name is stored in mixed case, so the alias must match regardless of case and pass
    // the name on unchanged.
    const Bytes stream = Cat({B({0x02, 0x01}), Str("tbtRelaisKarte"),
                              B({0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x08, 0x08}),
                              Str(""), B({0x08})});
    TPlatine sheet;
    Load(sheet, stream, false);
    ASSERT_EQ(sheet.Objects.size(), 1u);
    auto* hw = dynamic_cast<TTestHardware*>(sheet.Objects[0].get());
    ASSERT_NE(hw, nullptr);
    EXPECT_EQ(hw->storedName, "tbtRelaisKarte");
    EXPECT_EQ(CreateObjectByName("TSegment")->ClassName(), "TSegment");
}

TEST(ProjectHeader, BytesAndVersion)
{
    TStream s(true);
    TWriter w(s);
    WriteProjectHeader(w);
    EXPECT_EQ(s.bytes(), B({0x02, 0x00, 0x00, 0x2E, 0x00}));

    // Every header is accepted; byte 3 is the version.
    TStream other(B({0x07, 0x12, 0x34, 0x2F, 0x01, 0xAA}), true);
    TReader r(other);
    // Reading stops after five bytes, leaving the sixth byte unread.
    EXPECT_EQ(ReadProjectHeader(r), 0x2F);
    EXPECT_EQ(other.position(), 5u);

    // The stand-alone module: 59 integers below 30000 in front.
    TStream mod(true);
    TWriter mw(mod);
    WriteProjectHeader(mw, true);
    // With 59 integers, the bounds 118 and 177 allow two to three bytes for each.
    const size_t prefix = mod.size() - 5;
    EXPECT_GE(prefix, 118u);
    EXPECT_LE(prefix, 177u);
    EXPECT_EQ(Bytes(mod.bytes().end() - 5, mod.bytes().end()), B({0x02, 0x00, 0x00, 0x2E, 0x00}));
    mod.seek(0);
    TReader mr(mod);
    // With the module flag set, reading skips the prefix and consumes the whole stream.
    EXPECT_EQ(ReadProjectHeader(mr, true), 46);
    EXPECT_EQ(mod.remaining(), 0u);

    TStream shortHeader(B({0x02, 0x00, 0x00}), true);
    TReader sr(shortHeader);
    // A header shorter than five bytes throws rather than returning a version.
    EXPECT_THROW(ReadProjectHeader(sr), StreamError);
}

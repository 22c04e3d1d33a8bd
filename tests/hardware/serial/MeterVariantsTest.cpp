// The PCE and Trumeter meter interfaces: their models, the decoder each
// chooses, their pins, and what a stored project reads back as.
#include "hardware/serial/MeterVariants.h"

#include "hardware/framework/HwTestEnv.h"
#include "hardware/serial/MeterDrivers.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>

using namespace vk;

namespace {

// Applies the configuration before searching SortedModels for the model, then sets ModelIndex to
// its position and applies again. A model that is not listed fails the assertion with its name,
// which ends only this helper, not the calling test.
void SelectModel(TDMMInterface& d, const std::string& model)
{
    d.ApplyConfig();
    const auto it = std::find(d.SortedModels.begin(), d.SortedModels.end(), model);
    ASSERT_NE(it, d.SortedModels.end()) << model;
    d.ModelIndex = int32_t(it - d.SortedModels.begin());
    d.ApplyConfig();
}

// Pin short names in pin order, so tests can count the pins and check what sits at each index.
std::vector<std::string> ShortNames(const TIOPort& p)
{
    std::vector<std::string> names;
    for (const auto& pin : p.Pins)
        names.push_back(pin->ShortName);
    return names;
}

// Writes into a memory stream, rewinds to 0 and reads back. A zero remainder shows the reader took
// exactly the bytes the writer stored.
template <class T> void MeterVariantsRoundTrip(T& from, T& to)
{
    TStream s(true);
    TWriter w(s);
    from.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    to.readFromStream(s, r);
    EXPECT_EQ(s.remaining(), 0u);
}

} // namespace

TEST(PceInterface, ModelsChooseTheManometerOrTheThermometer)
{
    HwTestEnv env;
    TSerialPortTable table;
    TPCEInterface p;
    EXPECT_EQ(p.Name, "PCE");
    EXPECT_FALSE(p.Legacy);
    EXPECT_EQ(p.OutputPinCount, 0);
    EXPECT_EQ(p.Models, (std::vector<std::string>{"PCE-910", "PCE-T390"}));
    EXPECT_EQ(p.DecoderCode, 34);
    EXPECT_EQ(typeid(*p.Meter()), typeid(TManometer910));
    // The manometer shows four pins; the thermometer below shows six.
    EXPECT_EQ(ShortNames(p.MeterPort()).size(), 4u) << "2 channels, ERR, $D";
    // Only "PCE-T390" maps to 35. The bare interface name and unknown names fall back to the
    // manometer's 34.
    for (const auto& [model, code] : {std::pair{"PCE-910", 34}, {"PCE-T390", 35}, {"PCE", 34}, {"other", 34}})
        EXPECT_EQ(p.DecoderOfModel(model), code) << model;

    // Choosing the thermometer renames the interface, swaps the decoder object and adds pins, with
    // ERR at index 4 and $D at index 5.
    SelectModel(p, "PCE-T390");
    EXPECT_EQ(p.Name, "PCE-T390");
    EXPECT_EQ(typeid(*p.Meter()), typeid(TPCE_T390));
    const auto names = ShortNames(p.MeterPort());
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[4], "ERR");
    EXPECT_EQ(names[5], "$D");
    EXPECT_EQ(p.MeterPort().Pins[5]->Name, "$Data");
    EXPECT_EQ(p.PinCount(), 6);

    // A project stored under the interface's own name reads back as the manometer.
    TPCEInterface fresh, copy;
    fresh.SetComNumber(5);
    MeterVariantsRoundTrip(fresh, copy);
    EXPECT_EQ(copy.Name, "PCE");
    EXPECT_EQ(copy.DecoderCode, 34);
    EXPECT_EQ(copy.ComNumber(), 5);
    TPCEInterface thermo;
    // p is still set to PCE-T390, so its stored copy reads back as the thermometer with all six
    // pins.
    MeterVariantsRoundTrip(p, thermo);
    EXPECT_EQ(thermo.DecoderCode, 35);
    EXPECT_EQ(thermo.MeterPort().Pins.size(), 6u);

    // Tries languages 0 to 2.
    for (int language = 0; language < 3; ++language) {
        SetUiLanguage(language);
        EXPECT_EQ(p.BiboName().substr(0, 4), "PCE\r");
    }
}

TEST(Trumeter, BothModelsUseThePanelMeterProtocol)
{
    HwTestEnv env;
    TSerialPortTable table;
    TTrumeter t;
    EXPECT_EQ(t.Name, "DPM822");
    EXPECT_EQ(t.MeterPort().Name, "Trumeter");
    EXPECT_EQ(t.HelpContext, 36000);
    EXPECT_EQ(t.OutputPinCount, 0);
    EXPECT_EQ(t.Models, (std::vector<std::string>{"DPM812", "DPM822"}));
    EXPECT_EQ(ShortNames(t.MeterPort()).size(), 2u);
    EXPECT_EQ(t.MeterPort().Pins[1]->ShortName, "ERR");
    // Each model is selected in turn on the same interface, and its name must survive a round trip
    // while the decoder stays 25.
    for (const char* model : {"DPM812", "DPM822"}) {
        SelectModel(t, model);
        EXPECT_EQ(t.Name, model);
        EXPECT_EQ(t.DecoderCode, 25);
        EXPECT_EQ(typeid(*t.Meter()), typeid(TDPM8xx));
        TTrumeter copy;
        MeterVariantsRoundTrip(t, copy);
        EXPECT_EQ(copy.Name, model);
        EXPECT_EQ(copy.DecoderCode, 25);
        EXPECT_EQ(typeid(*copy.Meter()), typeid(TDPM8xx));
    }
    // Checked after the loop, with DPM822 still selected.
    EXPECT_EQ(t.BiboName(), "Trumeter\rpanel meter");
}

// The multimeter interface: models and their decoders, the pins a model
// gives, and what a stored project keeps.
#include "core/Translation.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/Io_dmm.h"
#include "hardware/serial/MeterDrivers.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>

#include <algorithm>

using namespace vk;

namespace {

// The first ApplyConfig fills SortedModels when it is empty. ModelIndex is a position in the
// sorted list, not in Models, and the second ApplyConfig builds that model's driver and pins. A
// failed ASSERT_NE returns only from this helper.
void DmmInterfaceSelectModel(TDMMInterface& d, const std::string& model)
{
    if (d.SortedModels.empty())
        d.ApplyConfig();
    const auto it = std::find(d.SortedModels.begin(), d.SortedModels.end(), model);
    ASSERT_NE(it, d.SortedModels.end()) << model;
    d.ModelIndex = int32_t(it - d.SortedModels.begin());
    d.ApplyConfig();
}

// The short names come out in pin order, so the tests compare whole pin layouts.
std::vector<std::string> DmmInterfaceShortNames(const TIOPort& p)
{
    std::vector<std::string> names;
    for (const auto& pin : p.Pins)
        names.push_back(pin->ShortName);
    return names;
}

} // namespace

TEST(DmmInterface, ModelNamesGiveTheirDecoderCodes)
{
    TDMMInterface d;
    // 51 models in the list.
    EXPECT_EQ(d.Models.size(), 51u);
    // Several models share one code: M 3860 M and MXD 4660A give 1, and VC 820 and UT60E give 14.
    // The lookup is case-sensitive: "ut61e" gives 0, the same as an unknown name.
    const struct {
        const char* model;
        int code;
    } cases[] = {{"M 3610 D", 0}, {"M 3860 M", 1},   {"MXD 4660A", 1}, {"ME-22", 4},     {"ME-42", 11},
                 {"VC 630", 7},   {"VC 820", 14},    {"UT60E", 14},    {"VC 940", 21},   {"UT803", 27},
                 {"VC 870", 30},  {"VC 830", 31},    {"UT803-V2", 32}, {"UT61E", 33},    {"PeakTech 3430", 36},
                 {"ut61e", 0},    {"no such meter", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(d.DecoderOfModel(c.model), c.code) << c.model;
}

TEST(DmmInterface, PinsFollowTheChosenModel)
{
    // Language 1 gives the English texts "DMM channels" and "Error" checked below.
    SetUiLanguage(1);
    const struct {
        const char* model;
        std::vector<std::string> pins;
    } cases[] = {
        {"M 3610 D", {"CH1", "OL", "ERR"}},
        {"M 3860 M", {"CH1", "CH2", "CH3", "CH4", "OL", "ERR"}},
        {"VC 820", {"CH1", "ERR"}},
        {"VC 630", {"CH1", "ERR"}},
        {"VC 870", {"CH1", "CH2", "OL", "ERR"}},
        {"UT61E", {"CH1", "OL", "ERR"}},
    };
    // A fresh interface takes its name from the first model, M 3610 D.
    TDMMInterface d;
    EXPECT_EQ(d.Name, "M 3610 D");
    EXPECT_EQ(d.HelpContext, 36000);
    // Every case reselects on the same d, so the pins are rebuilt each time. The port and the
    // interface must point to the same meter.
    for (const auto& c : cases) {
        DmmInterfaceSelectModel(d, c.model);
        EXPECT_EQ(d.Name, c.model);
        EXPECT_EQ(DmmInterfaceShortNames(d.MeterPort()), c.pins) << c.model;
        EXPECT_EQ(d.MeterPort().Meter, d.Meter());
        EXPECT_FALSE(d.Meter()->PortObject->IsOpen()) << "outside a run the meter's port stays closed";
    }
    EXPECT_EQ(d.MeterPort().Name, "DMM channels");
    EXPECT_EQ(d.MeterPort().Pins.back()->Name, "Error");
    // Silent: the error pin reads 5.
    EXPECT_EQ(d.MeterPort().GetInputValue(int(d.MeterPort().Pins.size()) - 1), 5.0);

    // The text variant adds a "$D" pin after ERR, and while silent its string input reads "Error".
    TDMMStringInterface s;
    EXPECT_EQ(DmmInterfaceShortNames(s.MeterPort()), (std::vector<std::string>{"CH1", "OL", "ERR", "$D"}));
    EXPECT_EQ(s.MeterPort().getStringInput(3), "Error");
    // The palette tells the two meters apart by their captions.
    for (int language : {0, 1, 2}) {
        SetUiLanguage(language);
        EXPECT_NE(s.BiboName(), d.BiboName()) << language;
    }
    SetUiLanguage(1);
    EXPECT_EQ(d.BiboName(), "Multimeter\r(COM)");
    EXPECT_EQ(s.BiboName(), "Multimeter\r(COM, text)");
    SetUiLanguage(2);
    EXPECT_EQ(d.BiboName(), "Multim\u00E8tre\r(COM)");
    EXPECT_EQ(s.BiboName(), "Multim\u00E8tre\r(COM, texte)");
    // Puts the global UI language back to 0.
    SetUiLanguage(0);
}

TEST(DmmInterface, AStoredProjectTakesTheDecoderFromTheModelName)
{
    TSerialPortTable table;
    TDMMInterface a;
    DmmInterfaceSelectModel(a, "VC 870");
    a.SetComNumber(7);
    a.Name = "UT61E"; // the stored code (30) disagrees: the name decides
    TStream s;
    TWriter w(s);
    a.writeToStream(s, w);
    s.seek(0);

    TDMMInterface b;
    TReader r(s);
    b.readFromStream(s, r);
    // Reading consumes every written byte.
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(b.Name, "UT61E");
    // 33 is UT61E's code from the first test, not the 30 that VC 870 stored.
    EXPECT_EQ(b.DecoderCode, 33);
    EXPECT_NE(dynamic_cast<TUT61E*>(b.Meter()), nullptr);
    EXPECT_EQ(b.ComNumber(), 7);
    // UT61E's pins are CH1, OL and ERR.
    EXPECT_EQ(b.MeterPort().Pins.size(), 3u);
    EXPECT_FALSE(b.Meter()->PortObject->IsOpen());

    // A model no longer in the list reads as the first one's decoder.
    a.Name = "Gone 2000";
    TStream s2;
    TWriter w2(s2);
    a.writeToStream(s2, w2);
    s2.seek(0);
    TReader r2(s2);
    // b is reused: the read replaces its earlier UT61E decoder with code 0 and a TMetex driver.
    b.readFromStream(s2, r2);
    EXPECT_EQ(b.DecoderCode, 0);
    EXPECT_NE(dynamic_cast<TMetex*>(b.Meter()), nullptr);
}

// The balance is a meter interface of its own: one model, weight and ready
// pins, its prefix and names, and a stored one comes back as a balance.
TEST(DmmInterface, SartoriusBalanceInterface)
{
    SetUiLanguage(1);
    TSartoriusInterface s;
    EXPECT_EQ(s.Praefix(), "SAR");
    EXPECT_EQ(s.Beschriftung(), "SAR");
    EXPECT_EQ(s.HelpContext, 18765);
    EXPECT_EQ(s.Name, "Sartorius scale");
    EXPECT_EQ(s.BiboName(), "Sartorius-Scales");
    EXPECT_EQ(s.MeterPort().Name, "Sartorius scales");
    EXPECT_EQ(s.Models, (std::vector<std::string>{"Sartorius-Waage"}));
    // The balance answers 12 for any model name, even a multimeter's.
    EXPECT_EQ(s.DecoderOfModel("M 3610 D"), 12);
    EXPECT_NE(dynamic_cast<TSartoriusWaage*>(s.Meter()), nullptr);
    EXPECT_EQ(DmmInterfaceShortNames(s.MeterPort()), (std::vector<std::string>{"Z", "RDY", "ERR"}));
    s.ApplyConfig();
    EXPECT_EQ(s.Name, "Sartorius scale") << "OK on the page keeps the component's name";
    EXPECT_NE(dynamic_cast<TSartoriusWaage*>(s.Meter()), nullptr);

    TSerialPortTable table;
    s.SetComNumber(5);
    TStream st;
    TWriter w(st);
    s.writeToStream(st, w);
    st.seek(0);
    TSartoriusInterface b;
    TReader r(st);
    b.readFromStream(st, r);
    EXPECT_EQ(b.DecoderCode, 12);
    EXPECT_NE(dynamic_cast<TSartoriusWaage*>(b.Meter()), nullptr);
    EXPECT_EQ(b.ComNumber(), 5);
    SetUiLanguage(2);
    // A new balance takes its name from the language in force.
    EXPECT_EQ(TSartoriusInterface().Name, "Balance Sartorius");
    SetUiLanguage(0);
    // In language 0 the port is named after the balance's one model.
    EXPECT_EQ(TSartoriusInterface().MeterPort().Name, "Sartorius-Waage");
}

// The meter's page lists the newly read models; picking one on the page
// makes its driver and pins. The balance's page has its one model.
TEST(DmmInterface, PageOffersTheNewModels)
{
    SetUiLanguage(1);
    TDMMInterface d;
    // The unique_ptr owns the page. ConfigDialog lends it to the interface so getKonfigData and
    // SettingsEditor can find its rows, and it is cleared before the page is deleted.
    std::unique_ptr<QDialog> dlg(d.CreateConfigDialog());
    d.ConfigDialog = dlg.get();
    d.getKonfigData();
    auto* model = qobject_cast<QComboBox*>(d.SettingsEditor("Model"));
    ASSERT_NE(model, nullptr);
    for (const char* m : {"Protek 506", "GDM 703", "VC 350 (neu)", "VC 675", "VC 608", "DMM 750", "DT 4000 ZC",
                          "LX 1108", "MS-1280", "VA18B", "Benning MM10", "UT70D", "UT70B", "PeakTech 3430"})
        EXPECT_GE(model->findText(m), 0) << m;
    // The choice only takes effect through OkClick followed by ApplyConfig, which creates the DT
    // 4000 ZC driver and its CH1 and ERR pins.
    model->setCurrentIndex(model->findText("DT 4000 ZC"));
    static_cast<THwPropDialog*>(dlg.get())->OkClick();
    d.ApplyConfig();
    d.ConfigDialog = nullptr;
    EXPECT_EQ(d.Name, "DT 4000 ZC");
    EXPECT_NE(dynamic_cast<TDT_4000ZC*>(d.Meter()), nullptr);
    EXPECT_EQ(DmmInterfaceShortNames(d.MeterPort()), (std::vector<std::string>{"CH1", "ERR"}));

    TSartoriusInterface s;
    std::unique_ptr<QDialog> sdlg(s.CreateConfigDialog());
    s.ConfigDialog = sdlg.get();
    s.getKonfigData();
    EXPECT_EQ(sdlg->windowTitle(), "Sartorius");
    auto* smodel = qobject_cast<QComboBox*>(s.SettingsEditor("Model"));
    ASSERT_NE(smodel, nullptr);
    // The balance's page offers one entry, its single model.
    EXPECT_EQ(smodel->count(), 1);
    EXPECT_EQ(smodel->itemText(0), "Sartorius-Waage");
    s.ConfigDialog = nullptr;
    SetUiLanguage(0);
}

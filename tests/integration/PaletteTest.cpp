// The palette of the main window: categories and their menus, stepping,
// the standard libraries made from the class registry, the quick search,
// the macro palette, and parts placed from the palette in the running
// program; the menu texts per language and the lock of editing in a run.
#include "EndToEndParts.h"

#include "app/InfoDlg.h"
#include "app/PaletteCategories.h"
#include "app/PalettePanel.h"
#include "app/Pictures.h"
#include "app/RunDriver.h"
#include "app/main/Program.h"
#include "core/ClassRegistry.h"
#include "core/Makro.h"
#include "core/ui/Bibo.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/Io_ports.h"
#include "platform/IniFile.h"
#include "support/EnvVar.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QWheelEvent>

#include <QDir>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace vk {
namespace {

// ---------------------------------------------------------------------------
// Categories, menus, stepping

TEST(PaletteCategories, MenuGroupsHoldTheCategoriesInMenuOrder)
{
    // Five menu groups, each a list of category indices in menu order, where -1 stands for a
    // separator in that menu.
    const auto& g = PaletteMenuGroups();
    ASSERT_EQ(g.size(), 5u);
    EXPECT_EQ(g[0], (std::vector<int>{16, 1, 0, 36, 22}));
    EXPECT_EQ(g[1], (std::vector<int>{14, 8, 23, 3, 2, 7, 9, 5, 6, 10, 4}));
    EXPECT_EQ(g[2], (std::vector<int>{13, 46, 47, 34, 44, 45, -1, 15}));
    EXPECT_EQ(g[3], (std::vector<int>{48, 37, 38, 39, 35, -1, 11}));
    EXPECT_EQ(g[4].front(), 12);
    EXPECT_EQ(g[4].back(), 49);
    // The hardware group holds two separators among its maker categories.
    EXPECT_EQ(std::count(g[4].begin(), g[4].end(), -1), 2);
    // The two records of "digital.bib" are offered nowhere; every other one once.
    std::multiset<int> all;
    // A multiset, so a category listed in two places would count 2 and fail the check below.
    for (const auto& group : g)
        for (int i : group)
            if (i >= 0)
                all.insert(i);
    // Records 17 and 27 are the two in "digital.bib" and must be missing; every other index from 0
    // to kPaletteCategoryCount - 1 must appear exactly once.
    for (int i = 0; i < kPaletteCategoryCount; ++i)
        EXPECT_EQ(all.count(i), (i == 17 || i == 27) ? 0u : 1u) << "record " << i;
}

// StepPaletteCategory gives the category after (plus) or before the shown one in menu order across
// all groups, skipping separators and wrapping from the last to the first; -1 and records in no
// menu step to the first or last item.
TEST(PaletteCategories, StepsThroughTheMenuWithWrapAround)
{
    const struct {
        int shown;
        bool plus;
        int expected;
    } cases[] = {
        {49, true, 16},   // last of the hardware makers wraps to the first panel category
        {16, false, 49},  // and back
        {35, true, 11},   // over the separator in "Diverses"
        {11, false, 35},
        {4, true, 13},    // last logic category to the first analogue one
        {13, false, 4},
        {16, true, 1},
        {-1, true, 16},   // from the macro palette: the first item of the first group
        {-1, false, 49},
        {17, true, 16},   // a record in no menu counts as the macro palette
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepPaletteCategory(c.shown, c.plus), c.expected) << c.shown << (c.plus ? " plus" : " minus");
    // Plus from the start visits every offered category once before it comes back.
    std::set<int> seen;
    // Walks with plus from the start category until it comes back; the bound of 100 ends the loop
    // if stepping never returns.
    int shown = kStartCategory;
    do {
        EXPECT_TRUE(seen.insert(shown).second) << shown;
        shown = StepPaletteCategory(shown, true);
    } while (shown != kStartCategory && seen.size() < 100);
    // Two fewer than all records, because 17 and 27 are offered nowhere.
    EXPECT_EQ(seen.size(), size_t(kPaletteCategoryCount - 2));
}

// Language 0 is German, 1 English and 2 French, in both caption functions.
TEST(PaletteCategories, CaptionsInTheThreeLanguages)
{
    const struct {
        int index;
        const char *de, *en, *fr;
    } cases[] = {
        {16, "Anzeigen", "Displays", "Afficheurs"},
        {9, "Ram && Rom", "RAM && ROM", "RAM && ROM"},
        {5, "Register", "Register", "Registres"},       // English as German
        {24, "Multimeter", "Multimeter", "Multimètres"},
        {18, "Kolter", "Kolter", "Kolter"},             // the same in all three
        {26, "Portzugriffe", "Port access", "Port d\u00B4accès"},
        {48, "Plus,Masse,Test", "Vcc,Ground,Test", "Vcc,Ground,Test"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PaletteCategoryCaption(c.index, 0), c.de);
        EXPECT_EQ(PaletteCategoryCaption(c.index, 1), c.en);
        EXPECT_EQ(PaletteCategoryCaption(c.index, 2), c.fr);
    }
    // Group 1 is the logic components and group 4 the hardware components, as the captions show.
    EXPECT_EQ(PaletteGroupCaption(1, 2), "Composants logiques");
    EXPECT_EQ(PaletteGroupCaption(4, 1), "Hardware components");
}

// SearchCaptions keeps, in their given order, the captions that contain every blank-separated word
// of the text regardless of case; empty or blank text keeps them all.
TEST(PaletteSearch, EveryWordMustOccurInAnyCase)
{
    const std::vector<std::string> captions{"AND",      "NAND",   "Zähler 4 Bit", "Counter 8 bit",
                                            "Inverter", "Ram 2k", "I²C Master",   "Entrée analogique"};
    const struct {
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        {"", captions},
        {"   ", captions},
        {"and", {"AND", "NAND"}},
        {"bit 8", {"Counter 8 bit"}},       // both words, in any order
        {"BIT  4", {"Zähler 4 Bit"}},
        {"ver", {"Inverter"}},
        {"ram 4", {}},
        // Superscript digits and accented letters match their plain forms,
        // and the other way round.
        {"I2C", {"I²C Master"}},
        {"i2c master", {"I²C Master"}},
        {"master", {"I²C Master"}},
        {"zahler", {"Zähler 4 Bit"}},
        {"ZÄHLER", {"Zähler 4 Bit"}},
        {"entree", {"Entrée analogique"}},
        {"ENTRÉE", {"Entrée analogique"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchCaptions(captions, c.text), c.found) << '"' << c.text << '"';
}

// ---------------------------------------------------------------------------
// Standard libraries from the registry

// A component class no rule names: it still gets a category.
class TLateComponent : public TIOBauteil {
    VK_CLASS(TLateComponent)
public:
    // One input, one output and the prefix "LATE", so the part can be built and placed like any
    // other.
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetInputCount(1);
        SetOutputCount(1);
        Prefix = "LATE";
    }
    std::string GetDefaultName() const override { return "Late part"; }
};

// The class names of a library file, in file order.
std::vector<std::string> LibraryClasses(const std::string& file)
{
    // Loads one library file into a fresh palette and lists its parts; a hardware part is named
    // "Hardware" plus its interface's class, the name the palette libraries use for it.
    TBibo bibo;
    bibo.LoadLibrary(file);
    std::vector<std::string> v;
    for (auto& p : bibo.Parts) {
        auto* hw = dynamic_cast<TBTHardware*>(p.get());
        // A hardware part without an interface falls back to its own class name.
        v.push_back(hw && hw->Interface ? "Hardware" + hw->Interface->ClassName() : std::string(p->ClassName()));
    }
    return v;
}

TEST(PaletteLibraries, EveryRegisteredClassIsInOneLibrary)
{
    // The late class is registered before the libraries are installed, so it must end up in one of
    // them, as the table below requires.
    RegisterAllClasses();
    RegisterClass<TLateComponent>();
    test::TempDir dir;
    // InstallPaletteLibraries returns the number of files it wrote; the second call over the same
    // folder must write none.
    const int written = InstallPaletteLibraries(dir.path() + "Bibo");
    EXPECT_GT(written, 10);
    EXPECT_EQ(InstallPaletteLibraries(dir.path() + "Bibo"), 0) << "unchanged libraries are not written again";

    // emplace fails when a class already sits in another file, so each class is checked to lie in
    // one library only.
    std::map<std::string, std::string> fileOf;   // class -> library
    std::set<std::string> files;
    // Several records can share one file, so the files are gathered in a set and each is read
    // once.
    for (int i = 0; i < kPaletteCategoryCount; ++i)
        files.insert(PaletteCategoryRow(i).File);
    for (const std::string& f : files)
        for (const std::string& cls : LibraryClasses(dir.file("Bibo/" + f)))
            EXPECT_TRUE(fileOf.emplace(cls, f).second) << cls << " in " << f << " and " << fileOf[cls];

    const struct {
        const char* cls;
        const char* file;
    } placed[] = {
        {"TBTAnd", "gatter.bib"},       {"TBTRSFF", "flipflop.bib"},     {"TBTCNT4", "zaehler.bib"},
        {"TBTMUX4", "mux.bib"},         {"TBTADC", "wandler.bib"},       {"TBTLed", "anzeigen.bib"},
        {"TBTSchalter", "bedien_d.bib"}, {"TBTAnalogSchalter", "bedien_a.bib"}, {"TBTGraf", "Schreiber.bib"},
        {"TBT_PID_Regler", "Regler.bib"}, {"TBTStrPlus", "Strings.bib"},  {"TBTMasse", "Masse.bib"},
        {"TText", "diverses.bib"},      {"HardwareTLPTInterface", "ports.bib"},
        {"HardwareTLCD", "ports.bib"},
        {"HardwareTK8055", "Velleman.bib"}, {"HardwareTModbus_ReadRegs", "ModbusTCP.bib"},
        {"HardwareTModbusRTU_ReadRegs", "ModbusRTU.bib"}, {"HardwareTModbusList", "ModbusTCP.bib"},
        {"TLateComponent", "diverses.bib"},
        {"HardwareTComRequestResponse", "com.bib"}, {"HardwareTCOM_D", "com.bib"},
        {"HardwareTSerRelais", "relais.bib"}, {"HardwareTRelaiskarte", "relais.bib"},
        {"HardwareTJoystick", "hardware.bib"}, {"HardwareTGamePad", "hardware.bib"},
        {"TBTFileRead", "Files.bib"},   {"TBTFileReadLine", "Files.bib"}, {"TBTFileWrite", "Files.bib"},
        {"TBTMesswertRecorder", "Files.bib"}, {"TBTSampler", "Files.bib"},
        // names that hold another rule's word ("RAM", "DDE")
        {"TBTRampenGenerator", "Quellen.bib"}, {"TBTBCDDekoder", "dekoder.bib"},
        {"TBTSeg7Decoder", "dekoder.bib"}, {"TBTRAM", "ramrom.bib"}, {"TBTREG8", "register.bib"},
        {"TBTSREG8", "schieber.bib"}, {"TBTFktGenerator", "Quellen.bib"}, {"TBTVcc", "Masse.bib"},
        {"TBTFormel", "Math.bib"},
        {"TBTPoti", "bedien_a.bib"}, {"TBTSlider", "bedien_a.bib"},
        {"TBTDPoti", "bedien_d.bib"}, {"TBTDSlider", "bedien_d.bib"},
        {"TBTNumEingabe", "bedien_a.bib"}, {"TBTStrEdit", "Strings.bib"}, {"TBTTastatur", "bedien_d.bib"},
        {"TBTHexInput", "bedien_d.bib"}, {"TBTAuswahlliste", "bedien_d.bib"}, {"TBTSetliste", "bedien_d.bib"},
        {"TBTZeiger", "anzeigen.bib"}, {"TBTLedBar", "anzeigen.bib"}, {"TBTLeuchtbalken", "anzeigen.bib"},
        {"TBTCounter", "anzeigen.bib"}, {"TBT7Segment", "anzeigen.bib"}, {"TBTHexDisplay", "anzeigen.bib"},
        {"TBTASCII_Display", "anzeigen.bib"},
        {"TBTDLL", "diverses.bib"}, {"TBTEmailSenden", "diverses.bib"},
        {"TBT_Analyser", "Schreiber.bib"},
        {"TBTEXE", "diverses.bib"}, {"TBTEXEPARAM", "diverses.bib"}, {"TBTStrInfo", "Strings.bib"},
        {"TBtSendMessage", "diverses.bib"}, {"TBTHotkey_Senden", "Hotkeys.bib"}, {"TBTAudioTrigger", "diverses.bib"},
        {"HardwareTDMMInterface", "dmm.bib"}, {"HardwareTDMMStringInterface", "dmm.bib"},
        {"TBTTabelle", "Schreiber.bib"}, {"TBTXY", "Schreiber.bib"},
        {"TBTStopUhr", "uhren.bib"}, {"TBTWochenSchaltuhr", "uhren.bib"}, {"TBTTagesSchaltuhr", "uhren.bib"},
        {"TBTSchaltUhr", "uhren.bib"}, {"TBTStiftplotter", "Schreiber.bib"},
        {"TBTJoyst", "bedien_a.bib"}, {"TBTRaendel", "bedien_d.bib"},
        {"TBTProjektor", "anzeigen.bib"}, {"TBTMediaPlayer", "diverses.bib"}, {"TBTBrowser", "diverses.bib"},
        {"HardwareTCW100", "Teracom.bib"}, {"HardwareTCW240B", "Teracom.bib"},
        {"HardwareTK8061", "Velleman.bib"}, {"HardwareTK8056", "Velleman.bib"}, {"HardwareTK8000", "Velleman.bib"},
        {"HardwareTK8000N", "Velleman.bib"},
        {"HardwareTMini_Counter", "kolter.bib"}, {"HardwareTMini_DAC", "kolter.bib"}, {"HardwareTMini_IO", "kolter.bib"},
        {"HardwareTMini_Proto", "kolter.bib"}, {"HardwareTOpto4Out", "kolter.bib"}, {"HardwareTOpto4In", "kolter.bib"},
        {"HardwareTVModulUSB", "kolter.bib"}, {"HardwareTxcomUSB", "kolter.bib"}, {"HardwareTVModulADUSB", "kolter.bib"},
        {"HardwareTMini_AD", "kolter.bib"},
        {"HardwareTHT_Temp16", "Hygrosens.bib"}, {"HardwareTHT_Feuchte", "Hygrosens.bib"},
        {"HardwareTHT_Wetter", "Hygrosens.bib"}, {"HardwareTHygrotecInterface", "Hygrosens.bib"},
        {"HardwareTWatchdogRel", "Hygrosens.bib"}, {"HardwareTHT_USB_REL", "Hygrosens.bib"},
        {"HardwareTHT_USB_32In32Out", "Hygrosens.bib"}, {"HardwareTHT_USB_8841", "Hygrosens.bib"},
        {"HardwareTCH341A", "Sorvek.bib"}, {"HardwareTUSBKAP9", "Sorvek.bib"}, {"HardwareTSORVEK_DAC", "Sorvek.bib"},
        {"HardwareTSORVEK_ADC", "Sorvek.bib"}, {"HardwareTSORVEK_ADC_PT100", "Sorvek.bib"},
        {"HardwareTSORVEK_TQB", "Sorvek.bib"}, {"HardwareTSorvekRelais", "Sorvek.bib"},
        {"HardwareTSuper4Rel", "relais.bib"}, {"HardwareTTop16", "HW_Andere.bib"},
        {"HardwareTELV_CSI8", "elv.bib"}, {"HardwareTUIO88", "elv.bib"}, {"HardwareTUAD8", "elv.bib"},
        {"HardwareTUDA7", "elv.bib"},
        {"HardwareTME630", "meilhaus.bib"}, {"HardwareTME96", "meilhaus.bib"}, {"HardwareTME1000", "meilhaus.bib"},
        {"HardwareTME4600", "meilhaus.bib"}, {"HardwareTME8254", "meilhaus.bib"}, {"HardwareTWasco", "HW_Andere.bib"},
        {"HardwareTBMC_LIBADX", "bmc.bib"}, {"HardwareTBMC_AD25A", "bmc.bib"}, {"HardwareTBMCMEMPIO", "bmc.bib"},
        {"HardwareTBMCUSBPIO", "bmc.bib"}, {"HardwareTBMCMEMADFO", "bmc.bib"}, {"HardwareTBMCMEMADDA", "bmc.bib"},
        {"HardwareTBMC_USB_AD12", "bmc.bib"}, {"HardwareTBMC_PC20", "bmc.bib"}, {"HardwareTAD16f", "bmc.bib"},
        {"HardwareTELV_BAT", "elv.bib"}, {"HardwareTOak_Feuchte", "Toradex.bib"},
        {"HardwareTOak_Relais", "Toradex.bib"}, {"HardwareTOak_Acc", "Toradex.bib"},
        {"HardwareTVoltcraft_AD_USB3", "HW_Andere.bib"}, {"HardwareTVoltcraft_AD_USB4", "HW_Andere.bib"},
        {"HardwareTLabJack_U12", "labjack.bib"}, {"HardwareTCompulab_USB", "HW_Andere.bib"},
        {"HardwareTSerai812_USB", "HW_Andere.bib"}, {"HardwareTPhidgets_IFK", "phidgets.bib"},
        {"HardwareTPhidgets_Motor", "phidgets.bib"}, {"HardwareTPhidgets_AdvancedServo", "phidgets.bib"},
        {"HardwareTRavar_USB_IO24", "HW_Andere.bib"}, {"HardwareTFT_Intelligent", "fischertechnik.bib"},
        {"HardwareTRoboInterface", "fischertechnik.bib"}, {"HardwareTWarrior56", "CodeMercs.bib"},
        {"HardwareTDEDITEC_Timeout", "Deditec.bib"}, {"HardwareTQuancom_USBREL8", "Quancom.bib"},
        {"HardwareTQuancom_ReadAD", "Quancom.bib"}, {"HardwareTEasyBus", "HW_Andere.bib"},
        {"HardwareTETDL_ReadAI", "HW_Andere.bib"},
        {"HardwareTPMD_31xx", "meilhaus.bib"}, {"HardwareTULInterface", "meilhaus.bib"},
        {"HardwareTIDSInterface", "meilhaus.bib"}, {"HardwareTOpenLayer_AD", "DataTranslation.bib"},
        {"HardwareTOpenLayer_CT", "DataTranslation.bib"},
        {"HardwareTPMD1008", "meilhaus.bib"}, {"HardwareTPMD1208FS", "meilhaus.bib"}, {"HardwareTPMD1608", "meilhaus.bib"},
        {"HardwareTPMD1024", "meilhaus.bib"}, {"HardwareTPMD_Temp", "meilhaus.bib"},
        {"HardwareTPMD_RLTempAI", "meilhaus.bib"}, {"HardwareTLabJack_UE9", "labjack.bib"},
        {"HardwareTLabJack_UE9_Timer_Counter", "labjack.bib"}, {"HardwareTLabJack_U3", "labjack.bib"},
        {"HardwareTLabJack_U6", "labjack.bib"},
        {"HardwareTLCR4080", "dmm.bib"}, {"HardwareTAN80", "dmm.bib"}, {"HardwareTP500", "HW_Andere.bib"},
        {"HardwareTMotech_LPS305", "HW_Andere.bib"}, {"HardwareTVoltcraft_MXG9810A", "dmm.bib"},
        {"HardwareTVoltcraft_Digi35CPU", "dmm.bib"},
        {"HardwareTSartoriusInterface", "dmm.bib"},
        {"HardwareTCompuLab", "HW_Andere.bib"}, {"HardwareTSios", "HW_Andere.bib"},
        {"HardwareTHTronic_USB_Modul", "Htronic.bib"}, {"HardwareTELVInterface", "elv.bib"},
        {"HardwareTCSI7002", "elv.bib"}, {"HardwareTIO88", "elv.bib"}, {"HardwareTM232", "elv.bib"},
        {"HardwareTWettersensor", "elv.bib"}, {"HardwareTDLP_IO8", "HW_Andere.bib"},
        {"HardwareTSORVEK_KALO12", "Sorvek.bib"}, {"HardwareTSORVEK_KALO12NET", "Sorvek.bib"},
        {"HardwareTSORVEK_DURIX18", "Sorvek.bib"},
        {"HardwareTMIDIInterface", "MIDI.bib"}, {"HardwareTMIDIReceiveInterface", "MIDI.bib"},
        {"HardwareTMIDIThruInterface", "MIDI.bib"},
        {"HardwareTOPC_DA2_ReadClient", "OPC.bib"}, {"HardwareTOPC_DA2_WriteClient", "OPC.bib"},
        {"TBT_DDE_Server", "DDE.bib"}, {"TBT_DDE_Client", "DDE.bib"}, {"TBT_DDE_Client_Poke", "DDE.bib"},
    };
    // fileOf[...] adds an empty entry for a class in no library, so a missing class fails with an
    // empty file name.
    for (const auto& p : placed)
        EXPECT_EQ(fileOf[p.cls], p.file) << p.cls;
    // Every component class of the registry is offered, base classes are not.
    for (const std::string& name : RegisteredClassNames()) {
        auto obj = CreateObjectByName(name);
        // A registered name counts as a part when it is a component but not a hardware component
        // and not one of the base classes; hardware is checked through its "Hardware" plus
        // interface names above.
        const bool part = dynamic_cast<TIOBauteil*>(obj.get()) && !dynamic_cast<TBTHardware*>(obj.get()) &&
                          name != "TIOBauteil" && name != "TGrundBT" && name != "TMakro" && name != "TBTFront";
        if (part)
            EXPECT_TRUE(fileOf.count(name)) << name << " is in no library";
    }
    for (const char* base : {"TIOBauteil", "TGrundBT", "TSegment", "TMakro", "TBTHardware"})
        EXPECT_FALSE(fileOf.count(base)) << base;
}

// ---------------------------------------------------------------------------
// The running program

class PaletteWindow : public e2e::EndToEnd {
protected:
    TPalettePanel& Palette() const { return *Main().P_Bibo; }
    TBibo& Bibo() const { return *Palette().Bibo; }

    // The menu item of a category in the palette menu.
    QAction* CategoryItem(int index) const
    {
        for (QMenu* m : Palette().GroupMenus)
            for (QAction* a : m->actions())
                if (a->data().isValid() && a->data().toInt() == index)
                    return a;
        return nullptr;
    }
    // The pixel in the palette of part i: the middle of its entry.
    QPoint PartPixel(int i) const
    {
        // PartBottoms holds the bottom of each entry in sheet units, so part i spans from the
        // previous bottom (0 for the first) to its own; with bottoms 300 and 700, part 1's middle
        // is at 500 units before conversion to pixels.
        const int32_t bottom = Bibo().PartBottoms[size_t(i)];
        const int32_t top = i == 0 ? 0 : Bibo().PartBottoms[size_t(i - 1)];
        const int y = Bibo().UnitsToPixels((top + bottom) / 2);
        return QPoint(Bibo().width() / 2 + 10, y);
    }
    // Picks part i of the palette with the mouse; it hangs at the mouse
    // until the click at `where` (sheet units) places it.
    TIOBauteil* PlacePart(int i, TPoint where)
    {
        // Scrolls the palette so the entry's middle is on screen before the mouse presses there.
        Palette().SB_Bibliothek->ensureVisible(PartPixel(i).x(), PartPixel(i).y());
        QTest::mousePress(&Bibo(), Qt::LeftButton, {}, PartPixel(i));
        QTest::mouseRelease(&Bibo(), Qt::LeftButton, {}, PartPixel(i));
        if (View().ToolMode() != TSheetView::tmPlace)
            return nullptr;
        // Moving first lets the hanging part follow the mouse to the target; the click then puts
        // it down there.
        Move(At(where));
        Click(At(where));
        auto& objects = Main().RootSheet().Objects;
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (auto* c = dynamic_cast<TIOBauteil*>(it->get()))
                return c;
        return nullptr;
    }
};

TEST_F(PaletteWindow, StartsWithTheDisplaysAndStepsWithTheButtons)
{
    Launch({});
    EXPECT_TRUE(Palette().isVisible());
    EXPECT_EQ(Palette().ShownCategory(), kStartCategory);
    EXPECT_EQ(Palette().BiboButton->text().toStdString(), "Displays");
    ASSERT_FALSE(Bibo().Parts.empty()) << "the displays library was installed";
    EXPECT_EQ(Bibo().Parts[0]->ClassName(), "TBTLed");
    EXPECT_FALSE(Palette().BiboButton->icon().isNull());

    // From the start category minus wraps to 49, the last hardware maker.
    QTest::mouseClick(Palette().SB_BiboMinus, Qt::LeftButton);
    EXPECT_EQ(Palette().ShownCategory(), 49);
    EXPECT_EQ(Palette().BiboButton->text().toStdString(), "Other manufacturers");
    // Two steps forward: 49 wraps to 16, then 16 goes on to 1.
    QTest::mouseClick(Palette().SB_BiboPlus, Qt::LeftButton);
    QTest::mouseClick(Palette().SB_BiboPlus, Qt::LeftButton);
    EXPECT_EQ(Palette().ShownCategory(), 1);

    // Text only: the entries move together and the choice is kept at the close.
    const int32_t pictureHeight = Bibo().LayoutY;
    QTest::mouseClick(Palette().CB_NurText, Qt::LeftButton);
    EXPECT_TRUE(Bibo().TextMode);
    EXPECT_EQ(Bibo().LayoutY, int32_t(99 * Bibo().Parts.size()));
    EXPECT_LT(Bibo().LayoutY, pictureHeight);
    // Closing the window writes the text-only choice to the settings file, read back right after.
    Main().close();
    TIniFile settings(dir.file("Settings/VINDAR.INI"));
    EXPECT_TRUE(settings.ReadBool("OPTIONS", "TextOnly", false));

    // Hiding the panel with "<<<" and showing it again.
    Launch({});
    EXPECT_TRUE(Bibo().TextMode) << "text only comes back";
    // The same button hides and shows the palette, and its caption turns between ">>>" and "<<<".
    QTest::mouseClick(Main().CloseBibo, Qt::LeftButton);
    EXPECT_FALSE(Palette().isVisible());
    EXPECT_EQ(Main().CloseBibo->text().toStdString(), ">>>");
    QTest::mouseClick(Main().CloseBibo, Qt::LeftButton);
    EXPECT_TRUE(Palette().isVisible());
    EXPECT_EQ(Main().CloseBibo->text().toStdString(), "<<<");
}

TEST_F(PaletteWindow, PartsOfEveryCategoryArePlacedWiredAndRun)
{
    Launch({});
    Main().resize(1400, 900);
    // A short wait lets the new window size take effect before the view is zoomed.
    QTest::qWait(20);
    // The places lie on a grid; the view is zoomed out until they all show.
    auto spot = [](int n) { return TPoint{1000 + (n % 8) * 900, 1000 + (n / 8) * 900}; };
    ShowPoints({spot(0), spot(63)});

    int n = 0;
    std::set<int> groupsUsed;
    TIOBauteil *sw = nullptr, *led = nullptr;
    for (int g = 0; g < kPaletteGroupCount; ++g)
        for (int index : PaletteMenuGroups()[size_t(g)]) {
            // Separators take no place and are skipped.
            if (index < 0)
                continue;
            QAction* item = CategoryItem(index);
            ASSERT_NE(item, nullptr) << index;
            item->trigger();
            ASSERT_EQ(Palette().ShownCategory(), index);
            // A category with no parts places nothing and uses no place on the grid.
            if (Bibo().Parts.empty())
                continue;
            const std::string cls(Bibo().Parts[0]->ClassName());
            const size_t before = Main().RootSheet().Objects.size();
            TIOBauteil* placed = PlacePart(0, spot(n));
            ASSERT_NE(placed, nullptr) << "category " << index;
            EXPECT_EQ(placed->ClassName(), cls) << "category " << index;
            EXPECT_GT(Main().RootSheet().Objects.size(), before);
            EXPECT_EQ(View().ToolMode(), TSheetView::tmSelect) << "placed with the click";
            groupsUsed.insert(g);
            ++n;
        }
    EXPECT_EQ(groupsUsed.size(), 5u) << "a part of every group";
    EXPECT_GE(n, 15);

    // A switch and an LED side by side below the others, joined by a wire.
    ShowPoints({spot(0), TPoint{4000, 9500}});
    // Category 0 starts with the switch and category 16, the displays, with the LED, as the
    // assertions check.
    CategoryItem(0)->trigger();
    ASSERT_EQ(Bibo().Parts[0]->ClassName(), "TBTSchalter");
    sw = PlacePart(0, TPoint{1000, 9000});
    CategoryItem(16)->trigger();
    ASSERT_EQ(Bibo().Parts[0]->ClassName(), "TBTLed");
    led = PlacePart(0, TPoint{3000, 9000});
    ASSERT_TRUE(sw && led);

    // A wire from the switch's output to the LED's input, drawn with the mouse.
    const TBauteilPin& from = sw->Out(0);
    const TBauteilPin& to = led->In(0);
    ShowPoints({TPoint{from.X, from.Y}, TPoint{to.X, to.Y}});
    // A click on an output pin starts a wire, which the next assertion confirms.
    Click(At(from));
    ASSERT_EQ(View().ToolMode(), TSheetView::tmWire);
    // The corner at (from.X, to.Y) makes the wire run vertically and then horizontally to the
    // LED's input.
    Move(At(TPoint{from.X, to.Y}));
    Click(At(TPoint{from.X, to.Y}));
    Click(At(to));
    Click(At(to), Qt::RightButton);
    Click(At(TPoint{to.X + 5000, to.Y + 5000}), Qt::RightButton);

    // Any box that comes up while the run starts is answered with OK.
    answer = IDOK;
    Main().Run()->StartRun();
    ASSERT_TRUE(Program().Running);
    // The LED input's driver is the switch output, so the drawn wire really joins the two pins.
    EXPECT_EQ(led->In(0).Driver, &sw->Out(0)) << "the wire joins switch and LED";
    // The palette and the menus rest during the run; the run controls do not.
    EXPECT_FALSE(Bibo().isEnabled());
    EXPECT_FALSE(Palette().BiboButton->isEnabled());
    EXPECT_FALSE(Palette().SB_BiboPlus->isEnabled());
    for (QAction* a : Main().menuBar()->actions())
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    for (QToolButton* b : {Main().ToolButton1, Main().ToolButton6, Main().ToolButton15, Main().tb_Config})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QToolButton* b : {Main().SB_Start, Main().SB_Stop, Main().SB_HILO, Main().SB_Front, Main().SB_Status,
                           Main().HintBtn, Main().CloseBibo})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(Main().cbSpeed->isEnabled());
    // Stopping gives the palette and the menus back.
    Main().Run()->StopRun();
    EXPECT_TRUE(Bibo().isEnabled());
    EXPECT_TRUE(Main().menuBar()->actions().front()->isEnabled());
}

TEST_F(PaletteWindow, APartDraggedOntoTheSheetAndTheWheelOverThePalette)
{
    Launch({});
    // In category 2 the AND gate is the second part, which the drag below picks.
    CategoryItem(2)->trigger();
    ASSERT_GE(Bibo().Parts.size(), 2u);
    ASSERT_EQ(Bibo().Parts[1]->ClassName(), "TBTAnd");
    const TPoint where{2000, 1500};
    ShowPoints({where});
    // The sheet point is turned into screen and then palette coordinates, because the move and
    // release events below are sent to the palette widget where the press began.
    const QPoint global = Viewport()->mapToGlobal(At(where));
    const QPointF local = Bibo().mapFromGlobal(QPointF(global));

    // Pressed in the palette, moved over the sheet and released there.
    QTest::mousePress(&Bibo(), Qt::LeftButton, {}, PartPixel(1));
    ASSERT_EQ(View().ToolMode(), TSheetView::tmPlace);
    // A move with the left button held, at a point over the sheet though the event goes to the
    // palette.
    QMouseEvent move(QEvent::MouseMove, local, QPointF(global), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Bibo(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(global), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&Bibo(), &release);
    EXPECT_EQ(View().ToolMode(), TSheetView::tmSelect) << "dropped where the button came up";
    TIOBauteil* gate = nullptr;
    for (auto& o : Main().RootSheet().Objects)
        if (o->ClassName() == "TBTAnd")
            gate = static_cast<TIOBauteil*>(o.get());
    ASSERT_NE(gate, nullptr);
    // The sum of the x and y distances stays below 1500 units, leaving room for the offset between
    // the mouse and the part's origin.
    EXPECT_LT(std::abs(gate->X - where.x) + std::abs(gate->Y - where.y), 1500) << gate->X << "," << gate->Y;

    // With the middle button held the wheel steps (towards the user: next).
    auto wheel = [&](int delta, Qt::MouseButtons buttons) {
        QWheelEvent e(QPointF(10, 10), Bibo().mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), buttons,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&Bibo(), &e);
    };
    // Delta -120 is one notch towards the user, the next category: in its group 7 follows 2.
    wheel(-120, Qt::MiddleButton);
    EXPECT_EQ(Palette().ShownCategory(), 7);
    wheel(120, Qt::MiddleButton);
    EXPECT_EQ(Palette().ShownCategory(), 2);
    // Without the middle button the same notch leaves the category at 2.
    wheel(-120, Qt::NoButton);
    EXPECT_EQ(Palette().ShownCategory(), 2) << "without the middle button it only scrolls";
}

TEST_F(PaletteWindow, SupportedHardwareViewerMissingIsSaid)
{
    Launch({});
    Main().UntersttzeHardware1->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The overview of the supported hardware is not installed.");
}

TEST_F(PaletteWindow, QuickSearchFindsPartsInEachLanguage)
{
    const struct {
        int language;
        const char* fragment;    // part of a name in that language
        const char* cls;
    } cases[] = {
        {0, "nverter", "TBTInverter"},
        {1, "nverter", "TBTInverter"},
        {2, "inverseu", "TBTInverter"},
    };
    for (const auto& c : cases) {
        // The language file is written before each launch, since the program reads it at start.
        dir.write("SPRACHE.INI", "[Sprache]\r\nSprache=" + std::to_string(c.language) + "\r\n");
        Launch({});
        EXPECT_EQ(UiLanguage(), c.language);
        // More than 50 captions, all listed while the search text is still empty.
        EXPECT_GT(Palette().SearchCaptionList().size(), 50u);
        EXPECT_EQ(Palette().SearchResultListbox->count(), int(Palette().SearchCaptionList().size()))
            << "all captions before anything is typed";
        QTest::mouseClick(Palette().SearchBtn, Qt::LeftButton);
        ASSERT_TRUE(Palette().SearchPanel->isVisible());
        // Typed key by key, so the list is filtered down to the single matching part.
        QTest::keyClicks(Palette().SearchEdit, c.fragment);
        ASSERT_EQ(Palette().SearchResultListbox->count(), 1) << c.language;
        QListWidgetItem* hit = Palette().SearchResultListbox->item(0);
        Palette().SearchResultListbox->setCurrentItem(hit);
        const size_t before = Main().RootSheet().Objects.size();
        // SearchAddClick reports whether a part was taken; the part then hangs at the mouse until
        // the click below.
        ASSERT_TRUE(Palette().SearchAddClick());
        EXPECT_EQ(View().ToolMode(), TSheetView::tmPlace) << "the new part hangs at the mouse";
        Move(QPoint(200, 200));
        Click(QPoint(200, 200));
        EXPECT_GT(Main().RootSheet().Objects.size(), before);
        bool found = false;
        for (auto& o : Main().RootSheet().Objects)
            found = found || o->ClassName() == c.cls;
        EXPECT_TRUE(found) << c.language;
    }
}

TEST_F(PaletteWindow, SearchAddsAHardwarePartWithANewInterface)
{
    Launch({});
    const auto& captions = Palette().SearchCaptionList();
    const auto& classes = Palette().SearchClassList();
    // Captions are distinct; hardware parts are named by their interface.
    EXPECT_EQ(std::set<std::string>(captions.begin(), captions.end()).size(), captions.size());
    // Every hardware class of the palette has a caption of its own, so the
    // search offers each (the two serial multimeters once shared theirs).
    for (const char* cls : {"HardwareTDMMInterface", "HardwareTDMMStringInterface"})
        EXPECT_NE(std::find(classes.begin(), classes.end(), cls), classes.end()) << cls;
    // The two serial multimeters are found by the same words, one result each.
    Palette().SearchEdit->setText("multimeter com");
    EXPECT_EQ(Palette().SearchResultListbox->count(), 2);
    // Captions and classes are parallel lists, so the LPT interface's caption is found at its
    // class's position.
    const auto it = std::find(classes.begin(), classes.end(), "HardwareTLPTInterface");
    ASSERT_NE(it, classes.end());
    const std::string caption = captions[size_t(it - classes.begin())];
    Palette().SearchEdit->setText(QString::fromStdString(caption));
    QListWidgetItem* hit = nullptr;
    // The search text can match several captions, so the result whose text equals the caption
    // exactly is picked.
    for (int i = 0; i < Palette().SearchResultListbox->count(); ++i)
        if (Palette().SearchResultListbox->item(i)->text().toStdString() == caption)
            hit = Palette().SearchResultListbox->item(i);
    ASSERT_NE(hit, nullptr);
    Palette().SearchResultListbox->setCurrentItem(hit);
    ASSERT_TRUE(Palette().SearchAddClick());
    Click(QPoint(250, 250));
    // The last hardware component on the sheet is taken as the new one.
    TBTHardware* hw = nullptr;
    for (auto& o : Main().RootSheet().Objects)
        if (auto* h = dynamic_cast<TBTHardware*>(o.get()))
            hw = h;
    ASSERT_NE(hw, nullptr);
    ASSERT_NE(hw->Interface, nullptr);
    EXPECT_EQ(hw->Interface->ClassName(), "TLPTInterface");
    // Without a selected result there is nothing to add.
    Palette().SearchResultListbox->clearSelection();
    // Both the selection and the current item are cleared, so no result is chosen.
    Palette().SearchResultListbox->setCurrentItem(nullptr);
    EXPECT_FALSE(Palette().SearchAddClick());
}

// ---------------------------------------------------------------------------
// The macro palette

class MacroPalette : public PaletteWindow {
protected:
    // A macro file with `pins` macro pins (two in, two out for 4), saved
    // from a sheet of the running program.
    void MakeMacroFile(const std::string& file, int pins)
    {
        // Each TBTPin becomes a macro pin, 400 units apart from y 500; the sheet is saved as a
        // macro and then cleared, so later checks find the main sheet empty.
        TPlatine& sheet = Main().RootSheet();
        for (int i = 0; i < pins; ++i) {
            TBauteil& p = sheet.AddObject(CreateObjectByName("TBTPin"));
            p.X = 500;
            p.Y = 500 + 400 * i;
        }
        ASSERT_TRUE(Main().Files()->SaveAsMacro(file, "main")) << (boxes.empty() ? "" : boxes.back());
        Main().Files()->ClearProject();
    }
};

TEST_F(MacroPalette, MacroFilesBecomePartsThatPlaceAndDelete)
{
    // The palette's temporary library goes to a temporary folder of this
    // test's own, which tests running beside it do not use.
    const std::string tmp = dir.path() + "tmp";
    // The folder exists before TMPDIR names it, and the variable is set before the launch, so Qt's
    // temporary path, checked below, is this folder.
    std::filesystem::create_directories(tmp);
    const test::EnvVar tmpdir("TMPDIR", tmp.c_str());
    Launch({});
    const std::string folder = dir.path() + "Makros/";
    std::filesystem::create_directories(folder);
    MakeMacroFile(folder + "LongMacroName.mak", 4);
    MakeMacroFile(folder + "b.MAK", 2);
    // A file without the macro extension is left out of the macro palette.
    dir.write("Makros/notes.txt", "no macro");
    Main().MacroFolder = folder;

    // The macro palette has category -1 and shows the folder edit instead of the progress bar.
    Palette().Makros->trigger();
    EXPECT_EQ(Palette().ShownCategory(), -1);
    EXPECT_EQ(Palette().BiboButton->text().toStdString(), "Macros");
    EXPECT_TRUE(Palette().MakroPathEdit->isVisible());
    EXPECT_FALSE(Palette().ProgressBar1->isVisible());
    // Only the two macro files count, whatever the case of their extension.
    ASSERT_EQ(Bibo().Parts.size(), 2u);
    auto* first = dynamic_cast<TMakro*>(Bibo().Parts[0].get());
    auto* second = dynamic_cast<TMakro*>(Bibo().Parts[1].get());
    ASSERT_TRUE(first && second);
    // The order ignores case: by plain byte order "LongMacroName.mak" would come before "b.MAK".
    EXPECT_EQ(second->MacroName, "LongMacroN") << "the file name cut to 10 characters";
    EXPECT_EQ(first->MacroName, "b");
    EXPECT_EQ(second->PinCount, 4);
    EXPECT_EQ(first->PinCount, 2);
    EXPECT_EQ(Palette().MacroFiles(), (std::vector<std::string>{folder + "b.MAK", folder + "LongMacroName.mak"}));
    EXPECT_TRUE(Main().RootSheet().Objects.empty()) << "the macros were read aside";
    // No temporary library is left behind.
    ASSERT_EQ(QDir::tempPath().toStdString(), tmp);
    // No entry named "velmarok-macros-*" remains in the temporary folder after the palette was
    // built.
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"velmarok-macros-*"}).isEmpty());

    // Picked: the macro file is imported and hangs at the mouse until placed.
    ShowPoints({TPoint{1000, 1000}});
    // Entry 1 is the four-pin macro, which must arrive with its contents.
    TIOBauteil* placed = PlacePart(1, TPoint{1000, 1000});
    ASSERT_NE(placed, nullptr);
    auto* m = dynamic_cast<TMakro*>(placed);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->MacroName, "LongMacroN");
    EXPECT_EQ(m->PinCount, 4);
    ASSERT_NE(m->OwnSheet(), nullptr);
    EXPECT_EQ(m->OwnSheet()->MacroPins().size(), 4u) << "with its contents";

    // Plus from the macro palette goes to the first panel category.
    QTest::mouseClick(Palette().SB_BiboPlus, Qt::LeftButton);
    EXPECT_EQ(Palette().ShownCategory(), 16);
    EXPECT_FALSE(Palette().MakroPathEdit->isVisible());

    // A right click on a macro part offers its deletion; over an empty place not.
    Palette().Makros->trigger();
    // A right press on entry 0 marks it for the popup, whose delete item then names macro "b".
    QTest::mousePress(&Bibo(), Qt::RightButton, {}, PartPixel(0));
    QTest::mouseRelease(&Bibo(), Qt::RightButton, {}, PartPixel(0));
    Palette().PopupBiboPopup();
    EXPECT_TRUE(Palette().Del1->isVisible());
    EXPECT_EQ(Palette().Del1->text().toStdString(), "Delete macro: b");
    // Cancel in the confirmation box leaves the file where it is.
    answer = IDCANCEL;
    Palette().Del1Click();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "OK to delete macro \"b\" ?");
    EXPECT_TRUE(std::filesystem::exists(folder + "b.MAK")) << "Cancel keeps the file";
    // The entry is pressed again before the popup is built a second time.
    QTest::mousePress(&Bibo(), Qt::RightButton, {}, PartPixel(0));
    Palette().PopupBiboPopup();
    answer = IDOK;
    Palette().Del1Click();
    EXPECT_FALSE(std::filesystem::exists(folder + "b.MAK"));
    EXPECT_TRUE(std::filesystem::exists(folder + "LongMacroName.mak"));
    ASSERT_EQ(Bibo().Parts.size(), 1u) << "the macro palette is built again";
    // A right press near the palette's bottom, below the one remaining entry, offers no deletion.
    QTest::mousePress(&Bibo(), Qt::RightButton, {}, QPoint(5, Bibo().height() - 2));
    Palette().PopupBiboPopup();
    EXPECT_FALSE(Palette().Del1->isVisible());

    // A folder that does not exist, typed into the edit, changes nothing.
    QTest::keyClicks(Palette().MakroPathEdit, "nowhere");
    EXPECT_EQ(Main().MacroFolder, folder);
    EXPECT_EQ(Bibo().Parts.size(), 1u);
}

TEST_F(MacroPalette, AnUnreadableMacroFileIsNamedAndTheOthersStillCome)
{
    Launch({});
    const std::string folder = dir.path() + "Makros/";
    std::filesystem::create_directories(folder);
    MakeMacroFile(folder + "good.mak", 2);
    // A short file the macro reader cannot take, beside a good one.
    dir.write("Makros/broken.mak", std::string("\x02\x00\x00\x2e\x00\x02\x05", 7));
    Main().MacroFolder = folder;
    boxes.clear();
    Palette().Makros->trigger();
    // Exactly one box, naming the broken file, while the good macro is still listed.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("broken.mak"), std::string::npos) << boxes[0];
    ASSERT_EQ(Bibo().Parts.size(), 1u);
    EXPECT_EQ(Palette().MacroFiles(), std::vector<std::string>{folder + "good.mak"});
    // Holds when the root panel is visible again or the panel window is not shown at all.
    EXPECT_TRUE(Main().PanelWindow()->RootDesign()->isVisibleTo(Main().PanelWindow()) ||
                !Main().PanelWindow()->isVisible())
        << "the root panel is shown again";
    EXPECT_TRUE(Palette().SB_Bibliothek->isVisible());
}

// ---------------------------------------------------------------------------
// Menus, texts, keys

TEST_F(PaletteWindow, MenuTextsFollowTheLanguage)
{
    const struct {
        int language;
        const char *update, *examples, *addPanel, *paletteGroup, *quickFind, *textOnly;
    } cases[] = {
        {0, "Internet &Update...", "&Beispiele...", "&Hinzufügen", "Logikbauteile", "Schnell finden...", "Nur Text"},
        {1, "Internet &Update...", "&Examples...", "&Add new front panel", "Logic components", "Quick find...",
         "Text only"},
        {2, "&Mise à jour Internet...", "&Exemples...", "&Ajouter nouveau panneau de contrôle", "Composants logiques",
         "Trouvaille rapide...", "Texte seul"},
    };
    for (const auto& c : cases) {
        // The language is written before each launch, because menu texts are set at start.
        dir.write("SPRACHE.INI", "[Sprache]\r\nSprache=" + std::to_string(c.language) + "\r\n");
        Launch({});
        EXPECT_EQ(Main().InternetUpdate1->text().toStdString(), c.update);
        EXPECT_EQ(Main().Beispiele1->text().toStdString(), c.examples);
        EXPECT_EQ(Main().NeueFrontplatteerzeugen1->text().toStdString(), c.addPanel);
        EXPECT_EQ(Palette().GroupMenus[1]->title().toStdString(), c.paletteGroup);
        EXPECT_EQ(Palette().SearchBtn->toolTip().toStdString(), c.quickFind);
        EXPECT_EQ(Palette().CB_NurText->toolTip().toStdString(), c.textOnly);
        // Built from the translation table in every language.
        EXPECT_EQ(Main().Anwendung1->text().toStdString(), "&" + Translate("Anwendung") + "...");
        EXPECT_EQ(Main().tb_ConfigHW->toolTip().toStdString(),
                  Translate("Konfiguration") + ": " + Translate("Hardware") + "...");
        // The speed list's first entry reads "Fast" in German and English and "Rapide" only in
        // French.
        EXPECT_EQ(Main().cbSpeed->itemText(0).toStdString(), c.language == 2 ? "Rapide" : "Fast");
        EXPECT_TRUE(Main().SpracheItems[c.language]->isChecked());
    }
    // Every tool button shows a picture, none only a text.
    for (QToolButton* b : Main().ToolBar1->findChildren<QToolButton*>())
        if (b->objectName().startsWith("ToolButton") || b->objectName().startsWith("tb_") || b->objectName() == "SB_Raster")
            EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
}

TEST_F(PaletteWindow, TheChosenLanguageIsWrittenForTheNextStart)
{
    // The program starts in English (language 1) here.
    Launch({});
    ASSERT_EQ(UiLanguage(), 1);
    // The notice already speaks French, while the menus keep their English texts until the next
    // start.
    Main().SpracheItems[2]->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "La langue change au prochain démarrage du programme.");
    EXPECT_EQ(Main().Beispiele1->text().toStdString(), "&Examples...") << "texts stay until the next start";
    // The choice is stored in SPRACHE.INI, which the next launch reads.
    TIniFile ini(dir.file("SPRACHE.INI"));
    EXPECT_EQ(ini.ReadInteger("Sprache", "Sprache", -1), 2);
    Launch({});
    EXPECT_EQ(UiLanguage(), 2);
    EXPECT_EQ(Main().Beispiele1->text().toStdString(), "&Exemples...");
    // The next start also loads Qt's own French texts for standard buttons.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Annuler")
        << "Qt's own buttons speak French";
}

TEST_F(PaletteWindow, FileMenuEnablingAndTheTextTool)
{
    Launch({project});
    // Opening the file menu updates which of its items are enabled.
    Main().Datei1Click();
    EXPECT_TRUE(Main().Speichern1->isEnabled());
    QTest::mouseClick(Main().ToolButton15, Qt::LeftButton);
    EXPECT_EQ(Main().RootSheet().ToolMode, TSheetView::tmText);
    // Examples open from the examples folder of the UI language; without
    // one, from the program folder (never a missing folder's name, which the
    // dialog would take for a file name).
    std::string asked, answerFile;
    // Stands in for the file dialog: it records the folder offered and returns answerFile, which
    // is empty on the first call, so nothing is loaded then.
    Main().ChooseFile = [&](const std::string&, const std::string& folder, const std::string&, bool save) {
        asked = folder;
        EXPECT_FALSE(save);
        return answerFile;
    };
    Main().Beispiele1->trigger();
    // Without an Examples folder the program folder itself is offered.
    EXPECT_EQ(asked, dir.path());
    // Writing the example creates the Examples folder, which the next call must offer.
    const std::string example = dir.write("Examples/first-circuit.prj", test::TempDir::read(project));
    answerFile = example;
    Main().Beispiele1->trigger();
    EXPECT_EQ(asked, dir.path() + "Examples");
    EXPECT_EQ(Main().Files()->ProjectFileName(), example) << "the chosen example is loaded";
    EXPECT_NE(Component("SW1"), nullptr);
}

TEST_F(PaletteWindow, ImportMacroFromTheMenuPlacesItAtTheMouse)
{
    Launch({});
    const std::string folder = dir.path() + "Makros/";
    std::filesystem::create_directories(folder);
    TPlatine& sheet = Main().RootSheet();
    for (int i = 0; i < 2; ++i)
        sheet.AddObject(CreateObjectByName("TBTPin")).Y = 400 * i;
    // Save as macro through the menu, with the dialog answered.
    Main().ChooseFile = [&](const std::string&, const std::string&, const std::string&, bool save) {
        // The save dialog's answer has no extension and the file still appears as "saved.mak"; the
        // import dialog is answered with the full name.
        return folder + (save ? "saved" : "saved.mak");
    };
    Main().MakroSpeichern1->trigger();
    ASSERT_TRUE(std::filesystem::exists(folder + "saved.mak"));
    Main().Files()->ClearProject();
    // Importing makes the macro hang at the mouse until the click below places it.
    Main().Makroimportieren1->trigger();
    EXPECT_EQ(View().ToolMode(), TSheetView::tmPlace);
    Move(QPoint(150, 150));
    Click(QPoint(150, 150));
    ASSERT_EQ(sheet.Objects.empty(), false);
    TMakro* m = nullptr;
    for (auto& o : sheet.Objects)
        if (auto* mm = dynamic_cast<TMakro*>(o.get()))
            m = mm;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->MacroName, "saved");
    // Renaming retitles an open tab of the macro.
    m->OnOpenSheet(*m);
    m->MacroName = "renamed";
    m->OnNameChanged(*m);
    EXPECT_EQ(Main().TabSet->tabText(Main().TabSet->currentIndex()).toStdString(), " renamed ");
}

// In the cases listed a restart is due only with the window present, no connection and a nonzero
// acknowledgement, and then with mode 2 at any time or mode 1 while running; mode 0 never is.
TEST(MainWindowTimer, WebLinkRestartsOnlyWhenDue)
{
    const struct {
        bool window, connected;
        int mode;
        bool running;
        int ack;
        bool due;
    } cases[] = {
        {true, false, 2, false, 1, true},
        {true, true, 2, false, 1, false},    // connected: nothing to do
        {false, false, 2, false, 1, false},
        {true, false, 0, true, 1, false},    // never publish
        {true, false, 1, false, 1, false},   // only while running
        {true, false, 1, true, 1, true},
        {true, false, 2, true, 0, false},    // never acknowledged
    };
    for (const auto& c : cases)
        EXPECT_EQ(TForm1::WebLinkRestartDue(c.window, c.connected, c.mode, c.running, c.ack), c.due);
}

// ---------------------------------------------------------------------------
// About box and splash

TEST_F(PaletteWindow, AboutBoxLayoutAndSplashTransparency)
{
    Launch({});
    TInfoDlg about;
    about.LoadTitle("titel.bmp");
    // The address label is centred across the dialog.
    EXPECT_EQ(about.L_Adresse->x(), (about.width() - about.L_Adresse->width()) / 2);
    // The layout is stacked: the web label 10 below the address, OK 34 below the web label and the
    // dialog ending 65 below OK's top.
    EXPECT_EQ(about.WebLabel->y(), about.L_Adresse->y() + about.L_Adresse->height() + 10);
    EXPECT_EQ(about.OKBtn->y(), about.WebLabel->y() + 34);
    EXPECT_EQ(about.height(), about.OKBtn->y() + 65);
    EXPECT_STREQ(TInfoDlg::HomePage(0), TInfoDlg::HomePage(0));
    // Languages 1 and 2 share one home page; language 0 has another.
    EXPECT_STRNE(TInfoDlg::HomePage(0), TInfoDlg::HomePage(1));
    EXPECT_STREQ(TInfoDlg::HomePage(1), TInfoDlg::HomePage(2));

    // A title picture with the key colour inside it: those pixels are see-through.
    QImage title(40, 20, QImage::Format_RGB32);
    // A black picture with one pixel, at (20, 10), in the key colour.
    title.fill(Qt::black);
    title.setPixelColor(20, 10, QColor(0x7B, 0x9C, 0x45));
    // Saved as "TITEL.BMP" while "titel.bmp" is loaded, so the title is found whatever the case of
    // its name.
    title.save(QString::fromStdString(dir.file("TITEL.BMP")));
    TInfoDlg splash;
    // Splash mode is set before the title is loaded; the dialog then ends one pixel below the
    // picture.
    splash.SetSplashMode();
    splash.LoadTitle("titel.bmp");
    EXPECT_EQ(splash.height(), splash.Titel->y() + splash.Titel->height() + 1);
    const QRegion mask = splash.mask();
    // The key-colour pixel is cut out of the window mask while the black pixel stays, and the area
    // around the picture is cut out too.
    EXPECT_FALSE(mask.contains(splash.Titel->pos() + QPoint(20, 10)));
    EXPECT_TRUE(mask.contains(splash.Titel->pos() + QPoint(5, 5)));
    EXPECT_FALSE(mask.contains(QPoint(splash.width() - 2, 2))) << "the background around the picture";

    // The info dialog is answered with 1 and any other dialog with 2.
    onDialog = [](QDialog& d) { return d.objectName() == "InfoDlg" ? 1 : 2; };
    Main().Info->trigger();
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back(), "Info");
}

} // namespace
} // namespace vk

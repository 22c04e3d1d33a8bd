// The hardware component: older class names, pins mirrored from the
// interface, the step exchange, stored records, the settings dialog cycle and
// the hardware settings file walk.
#include "core/ClassRegistry.h"
#include "hardware/framework/BT_Hardware.h"
#include "core/ui/Default_Dlg.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/ports/LPTInterface.h"
#include "hardware/ports/PortsRegister.h"
#include "hardware/serial/SerialRegister.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "hardware/framework/HwTestEnv.h"

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <gtest/gtest.h>

#include <filesystem>

using namespace vk;

namespace {

// Ports [out: 2 pins, in: "V", "$T", "W"]: the component gets 2 inputs and 3
// outputs, the outputs in reverse order of the interface inputs.
class TTestInterface : public TIOInterface {
public:
    // Both ports are pushed before BuildPinList, so the merged list sees the two output pins and
    // the three input pins; the component built on this interface takes its 2 inputs and 3 outputs
    // from that list.
    TTestInterface()
    {
        Name = "Test device";
        auto out = std::make_unique<TIOPort>();
        out->AddPin("Out 0", "O0", 0, 5, false);
        // The short name starts with "$", like the text pins the step test wires to pass text as
        // well as a value.
        out->AddPin("Text out", "$TO", 0, 5, false);
        out->SetInputPort(false);
        auto in = std::make_unique<TIOPort>();
        in->AddPin("Value", "V", 0, 5, false);
        in->AddPin("Text", "$T", 0, 5, false);
        in->AddPin("Other", "W", 0, 5, false);
        in->SetInputPort(true);
        Ports.push_back(std::move(out));
        Ports.push_back(std::move(in));
        BuildPinList();
    }
    static constexpr const char* kClassName = "TTestInterface";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "TST"; }
    // Counts each step, then runs the base exchange so pin values still move; the step test
    // expects 4 after its four Calculate calls, so each Calculate runs exactly one step.
    void MachEsJetzt() override
    {
        ++steps;
        TIOInterface::MachEsJetzt();
    }
    // Read by StepPassesInputsAndReversesOutputs to count steps.
    int steps = 0;
};

// A source component whose outputs the test drives.
class TSource : public TIOBauteil {
    VK_CLASS(TSource)
public:
    // The base runs first, then SetOutputCount gives outputs 0..3, which the step test uses as
    // drivers for the hardware component's inputs.
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(4);
    }
};

// HardwareComponentRegistered when the tests start, not while globals are constructed: the
// hook it sets is a global of another unit, not yet constructed then.
class HardwareComponentRegistered : public ::testing::Environment {
public:
    // Fills the class tables that NewHardwareComponent and CreateInterface look names up in;
    // without this the tests that build components by old names find nothing.
    void SetUp() override
    {
        RegisterHardwareClasses();
        RegisterSerialInterfaceClasses();
        RegisterPortInterfaceClasses();
        RegisterInterfaceClass<TTestInterface>();
    }
};
::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new HardwareComponentRegistered);

// Rewinds to 0 after writing so a TReader built on the returned stream reads the record from its
// first byte.
TStream Saved(const TBTHardware& c)
{
    TStream s;
    TWriter w(s);
    c.SaveToStream(w);
    s.seek(0);
    return s;
}

// Keeps pin order, so a comparison with an expected list checks the order of the pins as well as
// their names.
std::vector<std::string> HardwareComponentLabels(const std::vector<std::unique_ptr<TBauteilPin>>& pins)
{
    std::vector<std::string> v;
    for (auto& p : pins)
        v.push_back(p->Name);
    return v;
}

} // namespace

TEST(HardwareClass, OlderComponentNamesMapWithoutRegardToCase)
{
    struct Case {
        const char* stored;
        const char* cls;
    } cases[] = {
        {"TBTLPT", "TLPTInterface"},       {"tbtlpt", "TLPTInterface"},
        {"TbTlPt", "TLPTInterface"},       {"TBTHardware", "TIOInterface"},
        {"tbthardware", "TIOInterface"},   {"TBTRelaiskarte", "TRelaiskarte"},
        {"TBT_USB_Opto4_Out", "TOpto4Out"}, {"TBTIntelligentExtension", "TFT_IntelligentExtension"},
        {"TBTVoltcraft_DIGI_35_CPU", "TVoltcraft_Digi35CPU"},
        {"TBTSERAI610API", "TSerai610_API"},
    };
    // Matching ignores case: "tbtlpt" and "TbTlPt" both give TLPTInterface.
    for (const Case& c : cases) {
        const char* got = HardwareClassOfComponent(c.stored);
        ASSERT_NE(got, nullptr) << c.stored;
        EXPECT_STREQ(got, c.cls) << c.stored;
    }
    // Only whole old names map: a longer name, a shorter prefix, the empty string and the new
    // class name itself all give nullptr.
    for (const char* other : {"TBTAnd", "TBTLPT2", "", "TBTLP", "TLPTInterface"})
        EXPECT_EQ(HardwareClassOfComponent(other), nullptr) << other;
    // A name with no mapping gives nullptr; contrast TBTMemPIO below, which maps but whose
    // interface class is missing and so throws.
    EXPECT_EQ(NewHardwareComponent("TBTAnd"), nullptr);
}

TEST(HardwareComponent, ParallelPortComponentMirrorsTheInterfacePins)
{
    auto c = NewHardwareComponent("TBTLPT");
    ASSERT_TRUE(c && c->Interface);
    // Whatever old name it was made from, the component itself is the generic TBTHardware.
    EXPECT_EQ(c->ClassName(), "TBTHardware");
    EXPECT_EQ(c->Interface->ClassName(), "TLPTInterface");
    EXPECT_EQ(c->Prefix, "LPT");
    EXPECT_EQ(c->Caption, "LPT-Port");
    EXPECT_EQ(c->HelpContext, 18750);
    EXPECT_TRUE(c->HasDialog);
    // Interface output pins become component inputs: 8 data lines and 3 control lines; the 5
    // status lines become outputs.
    EXPECT_EQ(HardwareComponentLabels(c->Inputs), (std::vector<std::string>{"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
                                                            "AF", "IT", "SLI"}));
    EXPECT_EQ(HardwareComponentLabels(c->Outputs), (std::vector<std::string>{"BSY", "ACK", "PE", "SLT", "ERR"}));
    EXPECT_EQ(c->GetDefaultName(), "LPT-Port");
    EXPECT_EQ(c->GetLabel(), "LPT-Port");

    c->Interface->BaseAddress = 0x378;
    // The last line of the hint shows the address as 4 hex digits and in decimal: 0x378 = 3*256 +
    // 7*16 + 8 = 888.
    std::string hint = c->GetHintText();
    EXPECT_EQ(hint.substr(hint.rfind('\r') + 1), "Port 0378h ( 888 )");

    // The label is stored in the interface's Name, so setting it on the component changes the
    // interface too.
    c->SetLabel("Printer port");
    EXPECT_EQ(c->Interface->Name, "Printer port");
    EXPECT_EQ(c->GetLabel(), "Printer port");

    // A TBTHardware made without a mapped old name has no interface and falls back to its own help
    // context and default name.
    auto bare = NewHardwareComponent("TBTHardware");
    EXPECT_EQ(bare->Interface, nullptr);
    EXPECT_EQ(bare->HelpContext, 35500);
    EXPECT_EQ(bare->GetDefaultName(), "Hardware");
}

TEST(HardwareComponent, StepPassesInputsAndReversesOutputs)
{
    auto src = MakeObject<TSource>();
    auto c = MakeObject<TBTHardware>("TBTHardware");
    // SetInterface builds the component pins from the interface: its 2 output pins become inputs,
    // its 3 input pins become outputs in reverse order.
    c->SetInterface(std::make_unique<TTestInterface>());
    auto& itf = static_cast<TTestInterface&>(*c->Interface);
    ASSERT_EQ(c->InputCount, 2);
    ASSERT_EQ(c->OutputCount, 3);
    EXPECT_EQ(HardwareComponentLabels(c->Outputs), (std::vector<std::string>{"W", "$T", "V"}));
    EXPECT_EQ(HardwareComponentLabels(c->Inputs), (std::vector<std::string>{"O0", "$TO"}));

    // Input 0 unconnected: 5.0. Then inverted and driven by 3.0: 0.
    c->Calculate();
    EXPECT_EQ(itf.GetValue(0), 5.0L);
    // Both the Driver pointer and the Connected flag are set here; input 1 below gets only a
    // Driver.
    c->In(0).Driver = &src->Out(0);
    c->In(0).Connected = true;
    c->In(0).Inverted = true;
    src->Out(0).Value = 3.0L;
    c->Calculate();
    EXPECT_EQ(itf.GetValue(0), 0.0L);
    // A text input passes its text too.
    src->Out(1).SetName("$S");
    // The driving output is renamed to a "$" name before its text is set, so the text goes along
    // with the value.
    src->Out(1).SetText("hello");
    c->In(1).Driver = &src->Out(1);
    c->Calculate();
    EXPECT_EQ(itf.Ports[0]->Pins[1]->Text, "hello");

    // Interface inputs [V, $T, W] reach outputs [W, $T, V].
    itf.Ports[1]->SetValue(0, 1.5L);
    itf.Ports[1]->SetText(1, "42,5 V");
    itf.Ports[1]->SetValue(2, 4.0L);
    c->Calculate();
    EXPECT_EQ(c->Out(0).Value, 4.0L);
    EXPECT_EQ(c->Out(1).Text, "42,5 V");
    EXPECT_EQ(c->Out(1).Value, 42.5L);
    EXPECT_EQ(c->Out(2).Value, 1.5L);
    EXPECT_EQ(itf.steps, 4);

    // Wired pins are marked used at the start; unused interface inputs are zeroed.
    c->Out(0).Connected = true;
    c->SimStart();
    EXPECT_TRUE(itf.Ports[0]->Pins[0]->Used);
    EXPECT_FALSE(itf.Ports[0]->Pins[1]->Used);
    EXPECT_TRUE(itf.Ports[1]->Pins[2]->Used); // output 0 is interface input 2
    // Interface input 0 was 1.5 but is unused, so the start zeroes it; input 2 is used and keeps
    // 4.0.
    EXPECT_EQ(itf.GetInputValue(0), 0.0L);
    EXPECT_EQ(itf.GetInputValue(2), 4.0L);
    EXPECT_TRUE(itf.Running);
    // Stopping the component stops its interface.
    c->SimStop();
    EXPECT_FALSE(itf.Running);
}

TEST(HardwareComponent, LegacyRecordLoadsAndSavesAsTheGenericComponent)
{
    // An older file: component data, then the interface record without a class name.
    auto old = NewHardwareComponent("TBTLPT");
    old->X = 420;
    old->Y = 160;
    old->Interface->BaseAddress = 0x278;
    // Copies the base address into every port; the check on Ports[1] after loading shows it
    // survived.
    old->Interface->CopyAddressToPorts();
    old->In(3).Inverted = true;
    old->SetLabel("Old printer");
    TStream legacy;
    {
        TWriter w(legacy);
        // Calling the base SaveToStream writes only the component data, then the interface record
        // follows with no class name: the older layout.
        old->TIOBauteil::SaveToStream(w);
        old->Interface->writeToStream(legacy, w);
    }

    legacy.seek(0);
    // The old class name in mixed case still builds the parallel port component.
    auto c = NewHardwareComponent("tBtLpT");
    TReader r(legacy);
    c->LoadFromStream(r, 46);
    // The whole legacy record must be consumed, or later records in a file would be read from the
    // wrong place.
    EXPECT_EQ(legacy.remaining(), 0u);
    EXPECT_EQ(c->Interface->ClassName(), "TLPTInterface");
    EXPECT_EQ(c->Interface->BaseAddress, 0x278);
    EXPECT_EQ(c->Interface->Ports[1]->BaseAddress, 0x278);
    EXPECT_EQ(c->GetLabel(), "Old printer");
    EXPECT_TRUE(c->In(3).Inverted);
    EXPECT_EQ(c->In(10).Name, "SLI");

    // Saved as the generic component, it reloads byte-identical.
    TStream s1 = Saved(*c);
    auto again = NewHardwareComponent("TBTHardware");
    TReader r1(s1);
    again->LoadFromStream(r1, 46);
    EXPECT_EQ(s1.remaining(), 0u);
    EXPECT_EQ(again->Interface->ClassName(), "TLPTInterface");
    EXPECT_EQ(again->GetLabel(), "Old printer");
    EXPECT_EQ(again->Prefix, "LPT");
    EXPECT_EQ(again->OutputCount, 5);
    TStream s2 = Saved(*again);
    // Saving the reloaded component gives the same bytes, so load and save agree field for field.
    EXPECT_EQ(s2.bytes(), s1.bytes());
}

TEST(HardwareComponent, UnknownOrDamagedInterfaceRecordsFailClearly)
{
    auto good = NewHardwareComponent("TBTLPT");
    TStream full = Saved(*good);

    // The class name replaced by one nobody registered.
    TStream unknown;
    {
        TWriter w(unknown);
        good->TIOBauteil::SaveToStream(w);
        // After the component data comes the interface class name; here it is one no class was
        // registered under.
        w.WriteString("TNoSuchCard");
    }
    // The record cut short.
    TStream cut(std::vector<uint8_t>(full.bytes().begin(), full.bytes().end() - 40), false);

    struct Case {
        TStream* s;
        const char* needle;
    } cases[] = {{&unknown, "TNoSuchCard"}, {&cut, "TLPTInterface"}};
    // Each case must throw StreamError whose message names the class involved: the unknown name,
    // or the interface whose record was cut.
    for (const Case& k : cases) {
        auto c = NewHardwareComponent("TBTHardware");
        k.s->seek(0);
        TReader r(*k.s);
        try {
            c->LoadFromStream(r, 46);
            FAIL() << k.needle;
        } catch (const StreamError& e) {
            EXPECT_NE(std::string(e.what()).find(k.needle), std::string::npos) << e.what();
        }
    }

    // An interface class the program does not have.
    EXPECT_THROW(NewHardwareComponent("TBTMemPIO"), EClassNotFound);
}

TEST(HardwareComponent, DialogCancelKeepsEverythingAndOkTakesTheAddress)
{
    HwTestEnv env;
    auto c = NewHardwareComponent("TBTLPT");
    c->Interface->BaseAddress = 0x378;
    c->Interface->CopyAddressToPorts();

    // The button click decides the result: 2 is cancel, 1 is OK. Cancel runs first, so both passes
    // start from 0x378.
    for (int answer : {2, 1}) {
        // Stands in for the modal loop: checks the dialog, types a new address, clicks a button
        // and returns the dialog's result.
        SetModalRunner([answer](QDialog& d) {
            auto* p = dynamic_cast<TDefault_Dlg*>(&d);
            EXPECT_NE(p, nullptr);
            EXPECT_EQ(p->HelpContext, 18750);
            EXPECT_EQ(p->Caption(), "LPT-Port");
            // Rows: the address caption, the address, the run-time flag.
            auto& rows = p->PropScrollbox->Rows;
            EXPECT_EQ(rows.size(), 3u);
            auto* edit = dynamic_cast<TEditPropEditor*>(rows[1]->Editor);
            EXPECT_NE(edit, nullptr);
            // The address is shown as 4 hex digits and the field takes no more than 4.
            EXPECT_EQ(edit->Edit->text(), "0378");
            EXPECT_EQ(edit->Edit->maxLength(), 4);
            edit->Edit->setText("0278");
            (answer == 1 ? p->OKBtn : p->CancelBtn)->click();
            return d.result();
        });
        int r = c->EditProperties();
        EXPECT_EQ(r, answer);
        // Either answer leaves the pins as they were, deletes the dialog and releases the
        // configuration snapshot.
        EXPECT_EQ(c->InputCount, 11);
        EXPECT_EQ(c->OutputCount, 5);
        EXPECT_EQ(c->Out(0).Name, "BSY");
        EXPECT_EQ(c->Interface->ConfigDialog, nullptr);
        EXPECT_FALSE(TIOInterface::HasConfigSnapshot());
        int expected = answer == 1 ? 0x278 : 0x378;
        EXPECT_EQ(c->Interface->BaseAddress, expected);
        EXPECT_EQ(c->Interface->Ports[0]->BaseAddress, expected);
    }

    // While running, no run-time row is offered.
    Program().Running = true;
    SetModalRunner([](QDialog& d) {
        EXPECT_EQ(dynamic_cast<TDefault_Dlg&>(d).PropScrollbox->Rows.size(), 2u);
        return 2;
    });
    c->EditProperties();
}

TEST(HardwareSettings, SectionsAreNumberedBySheetDepthFirst)
{
    // A sheet holds hardware components and macro sheets, walked through the hw and macros
    // lambdas.
    struct Sheet {
        std::vector<TBTHardware*> hardware;
        std::vector<const Sheet*> macros;
    };
    auto lpt = NewHardwareComponent("TBTLPT");
    // The component number gives the section suffix, "LPT2" after the prefix.
    lpt->SetNumber(2);
    lpt->Interface->BaseAddress = 0x378;
    auto inner = NewHardwareComponent("TBTLPT");
    inner->SetNumber(1);
    inner->Interface->BaseAddress = 0x3BC;
    auto second = NewHardwareComponent("TBTLPT");
    second->SetNumber(7);
    Sheet nested{{inner.get()}, {}};
    Sheet macroA{{}, {&nested}};
    Sheet macroB{{second.get()}, {}};
    Sheet top{{lpt.get()}, {&macroA, &macroB}};
    auto hw = [](const Sheet& s) { return s.hardware; };
    auto macros = [](const Sheet& s) { return s.macros; };

    auto dir = std::filesystem::temp_directory_path() / ("vk-hwini-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "HARDWARE.INI").string();
    {
        TIniFile ini(path);
        // n numbers sheets depth first: top 1, macroA 2 (no hardware), nested 3, macroB 4. A
        // section is "<sheet number>.<prefix><component number>", and n ends on the last sheet's
        // number.
        int n = 1;
        WriteHardwareIni(top, ini, n, hw, macros);
        EXPECT_EQ(n, 4);
        EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"1.LPT2", "3.LPT1", "4.LPT7"}));
        EXPECT_EQ(ini.ReadString("1.LPT2", "Name", ""), "LPT-Port");
        EXPECT_EQ(ini.ReadString("1.LPT2", "Basisadresse", ""), "0378");
        EXPECT_EQ(ini.ReadString("3.LPT1", "Basisadresse", ""), "03BC");
        // Changes the file behind the walk: a new address for the 7th port and no address key at
        // all for the top one.
        ini.WriteString("4.LPT7", "Basisadresse", "0278");
        ini.DeleteKey("1.LPT2", "Basisadresse");
        ini.UpdateFile();
    }
    {
        TIniFile ini(path);
        // Reading starts the counter at 1 again, so it must walk the sheets in the same order as
        // the writer to find the same sections.
        int n = 1;
        ReadHardwareIni(top, ini, n, hw, macros);
        EXPECT_EQ(second->Interface->BaseAddress, 0x278);
        // Reading the address also copies it to the ports.
        EXPECT_EQ(second->Interface->Ports[1]->BaseAddress, 0x278);
        // A missing key gives 0, not the value the component had before.
        EXPECT_EQ(lpt->Interface->BaseAddress, 0); // no key: 0
        EXPECT_EQ(inner->Interface->BaseAddress, 0x3BC);
    }
    std::filesystem::remove_all(dir);
}

TEST(HardwareComponent, SymbolIsDarkWithTheCaptionInWhiteOrBlack)
{
    auto c = NewHardwareComponent("TBTLPT");
    c->X = c->Y = 100;
    // Body is computed from X and Y here; the pixel scan below depends on it.
    c->UpdateLayout();
    TRect b = c->Body;
    for (bool mono : {false, true}) {
        QImage img(800, 800, QImage::Format_RGB32);
        img.fill(Qt::white);
        c->Monochrome = mono;
        {
            QPainter p(&img);
            TCanvas canvas(&p);
            c->Paint(canvas);
        }
        // The scan stays 4 pixels inside the body to keep the outline out of the counts.
        int white = 0, black = 0, grey = 0;
        for (int y = b.top + 4; y < b.bottom - 4; ++y)
            for (int x = b.left + 4; x < b.right - 4; ++x) {
                QColor q(img.pixel(x, y));
                white += q.lightness() > 245;
                black += q.lightness() < 40;
                // Grey means a red value from 0x88 to 0xD8 with equal red and blue.
                grey += q.red() >= 0x88 && q.red() <= 0xD8 && q.red() == q.blue();
            }
        // Over half the inner area must be grey fill; in monochrome the caption is black with no
        // white pixels, in colour it shows as white pixels.
        EXPECT_GT(grey, (b.width() - 8) * (b.height() - 8) / 2) << "body fill";
        if (mono) {
            EXPECT_EQ(white, 0);
            EXPECT_GT(black, 20);
        } else {
            EXPECT_GT(white, 20) << "caption";
        }
    }
}

namespace {
// Counts how often a driver is built: registering must build none.
int g_builtProbes = 0;
// Counts its constructions in g_builtProbes, so the test can tell whether registering built one.
class TProbeInterface : public TIOInterface {
public:
    static constexpr const char* kClassName = "TProbeInterface";
    TProbeInterface() { ++g_builtProbes; }
    std::string ClassName() const override { return kClassName; }
};
class TOtherProbe : public TIOInterface {
public:
    // Differs from TProbeInterface's class name only in case.
    static constexpr const char* kClassName = "tprobeinterface";   // the same name, another case
    std::string ClassName() const override { return kClassName; }
};
} // namespace

TEST(InterfaceRegistry, RegisteringBuildsNoDriverAndASecondClassUnderATakenNameFails)
{
    // Reset because the counter is global and the registration outlives the test.
    g_builtProbes = 0;
    RegisterInterfaceClass<TProbeInterface>();
    RegisterInterfaceClass<TProbeInterface>();   // the same class again: nothing changes
    EXPECT_EQ(g_builtProbes, 0);
    EXPECT_TRUE(IsInterfaceClassRegistered("TPROBEINTERFACE"));
    // Names compare without regard to case, so a different class under "tprobeinterface" clashes
    // and throws, while registering the same class twice did nothing.
    EXPECT_THROW(RegisterInterfaceClass<TOtherProbe>(), std::logic_error);
    auto made = CreateInterface("TProbeInterface");
    EXPECT_EQ(g_builtProbes, 1);
    EXPECT_EQ(made->ClassName(), "TProbeInterface");
}

#include "components/Counters.h"

#include "components/FlipFlops.h"
#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "platform/IniFile.h"

namespace vk {

void TCounterBase::Setup()
{
    const TInfo& info = Info();
    SetInputCount(info.Loadable ? kD0 + info.Bits : kLD);
    SetOutputCount(1 + info.Bits);
    FrontElementClass.clear();
    Prefix = info.Prefix;
    HasDialog = false;
    WantsTicks = false;
    HelpContext = 24000;
}

void TCounterBase::NameInputs()
{
    static const char* const fixed[] = {"|CK", "/RST", "U/D", "/ENT", "/ENP", "/LD"};
    for (int i = 0; i < InputCount; ++i)
        In(i).Name = i <= kLD ? std::string(fixed[i]) : "D" + std::to_string(i - kD0);
}

void TCounterBase::NameOutputs()
{
    // Output 1 carries the highest bit, the last one "Q0".
    Out(0).Name = "/RCO";
    for (int i = 1; i < OutputCount; ++i)
        Out(i).Name = "Q" + std::to_string(OutputCount - 1 - i);
}

std::string TCounterBase::GetDefaultName() const
{
    const uint8_t lang = UiLanguage();
    return Info().Name[lang == 1 || lang == 2 ? lang : 0];
}

std::string TCounterBase::Caption() const
{
    const uint8_t lang = UiLanguage();
    return lang <= 2 ? Info().Caption[lang] : "";
}

void TCounterBase::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    DrawClockMark(canvas, kCK);
    const std::string caption = Caption();
    if (!caption.empty())
        DrawVerticalCaption(canvas, caption, Selected ? kSelectedColor : Colour);
}

void TCounterBase::WriteCount(int32_t count)
{
    const int bits = Info().Bits;
    for (int b = 0; b < bits; ++b)
        SetOutputHigh(bits - b, ((count >> b) & 1) != 0);
}

void TCounterBase::Calculate()
{
    const TInfo& info = Info();
    const bool ck = InputHigh(kCK);
    const bool up = InputHigh(kUD);
    const bool ent = InputHigh(kENT);
    const bool ld = info.Loadable ? InputHigh(kLD) : true;
    int32_t count = Count;
    if (!InputHigh(kRST)) {
        count = 0;
    } else {
        if (Clock.Falling(ck) && InputHigh(kENP) && ent && ld) {
            // A loaded decade value above 9 counts up to 0.
            if (up)
                count = count >= info.Max ? 0 : count + 1;
            else
                count = count <= 0 ? info.Max : count - 1;
        }
        if (!ld) {
            count = 0;
            for (int b = 0; b < info.Bits; ++b)
                if (InputHigh(kD0 + b))
                    count |= int32_t(1) << b;
        }
    }
    if (count != Count) {
        WriteCount(count);
        Count = count;
    }
    SetOutputHigh(0, Carry);
    Carry = ent && Count == (up ? info.Max : 0);
    Clock.Store(ck);
}

void TCounterBase::SimStart()
{
    for (int i = 0; i < OutputCount; ++i)
        SetOutputHigh(i, false);
    Count = 0;
    Carry = false;
}

void TCounterBase::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    if (Info().Retained)
        ini.WriteInteger(StateSection(sheetPath), "Z", Count);
}

void TCounterBase::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    const TInfo& info = Info();
    if (!info.Retained)
        return;
    int32_t z = ini.ReadInteger(StateSection(sheetPath), "Z", 0);
    // A count the outputs cannot show (an edited or foreign file) starts at 0,
    // so outputs and count never disagree.
    if (z < 0 || z >= (int32_t(1) << info.Bits))
        z = 0;
    Count = z;
    WriteCount(z);
}

// The decade kinds count 0..9 but show 4 bits, so a loaded 10..15 is kept.
#define VK_INFO(NAME, ...)                                                   \
    const TCounterBase::TInfo& NAME::Info() const                            \
    {                                                                        \
        static const TInfo info{__VA_ARGS__};                                \
        return info;                                                         \
    }

VK_INFO(TBTCNT4, "ZBIN", 4, 15, false, true,
        {"4-bit Zähler", "Counter\r(4 bit)", "Compteur\r4 bits"},
        {"Zähler (4)", "Counter (4)", "Compteur (4)"})
VK_INFO(TBTCNT8, "Z8BIN", 8, 255, false, true,
        {"8-bit Zähler", "Counter\r(8 bit)", "Compteur\r8 bits"},
        {"Zähler (8)", "Counter (8)", "Compteur (8)"})
VK_INFO(TBTCNT16, "Z16BIN", 16, 65535, false, true,
        {"16-bit Zähler", "Counter\r(16 bit)", "Compteur\r16 bits"},
        {"Zähler (16)", "Counter (16)", "Compteur (16)"})
VK_INFO(TBTCNT4D, "ZDEK", 4, 9, false, true,
        {"4-bit Zähler\r(dekade)", "Decade counter\r(4 bit)", "Compteur décade\r4 bits"},
        {"Zähler (Dez)", "D-counter", "Compteur-D"})
VK_INFO(TBTCNTLD, "ZDEKL", 4, 9, true, true,
        {"4-bit Zähler\r(dekade, ladbar)", "Decade counter\rwith load", "Compteur décade\ravec chargement"},
        {"Zähler, ladbar (Dez)", "Decade counter", "Compteur décade"})
// The loadable 4-bit counter keeps no state: each run starts at 0.
VK_INFO(TBTCNTL, "ZBINL", 4, 15, true, false,
        {"4-bit Zähler\r(ladbar)", "Counter\rwith load (4 bit)", "Compteur avec\rchargement 4 bits"},
        {"Zähler, ladbar (4)", "Counter (4)", "Compteur (4)"})
VK_INFO(TBTCNTL8, "Z8BINL", 8, 255, true, true,
        {"8-bit Zähler\r(ladbar)", "Counter (8 bit)\rwith load", "Compteur avec\rchargement 8 bits"},
        {"Zähler, ladbar (8)", "Counter (8)", "Compteur (8)"})
VK_INFO(TBTCNTL16, "Z16BINL", 16, 65535, true, true,
        {"16-bit Zähler\r(ladbar)", "Counter (16 bit)\rwith load", "Coumpteur 16 bits\ravec chargement"},
        {"Zähler, ladbar (16)", "Counter (16)", "Compteur (16)"})

#undef VK_INFO

void RegisterCounterClasses()
{
    RegisterClass<TBTCNT4>();
    RegisterClass<TBTCNT8>();
    RegisterClass<TBTCNT16>();
    RegisterClass<TBTCNT4D>();
    RegisterClass<TBTCNTLD>();
    RegisterClass<TBTCNTL>();
    RegisterClass<TBTCNTL8>();
    RegisterClass<TBTCNTL16>();
}

void RegisterFlipFlopAndCounterClasses()
{
    RegisterFlipFlopClasses();
    RegisterCounterClasses();
}

} // namespace vk

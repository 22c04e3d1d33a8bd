#include "components/FlipFlops.h"

#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "platform/IniFile.h"

namespace vk {

// ---------------------------------------------------------------- the base

void TFlipFlopBase::Setup()
{
    const TInfo& info = Info();
    SetInputCount(info.InputCount);
    SetOutputCount(2);
    FrontElementClass.clear();
    // The prefix follows the language in effect now; it also names the
    // retained-state section.
    const uint8_t lang = UiLanguage();
    Prefix = lang <= 2 ? info.Prefix[lang] : "";
    HasDialog = false;
    WantsTicks = false;
    HelpContext = info.HelpContext;
    Q = info.QStart;
}

void TFlipFlopBase::NameInputs()
{
    const TInfo& info = Info();
    for (int i = 0; i < InputCount && i < info.InputCount; ++i)
        In(i).Name = info.Inputs[i];
}

void TFlipFlopBase::NameOutputs()
{
    Out(0).Name = "/Q";
    Out(1).Name = "Q";
}

std::string TFlipFlopBase::GetDefaultName() const
{
    const uint8_t lang = UiLanguage();
    return Info().Name[lang == 1 || lang == 2 ? lang : 0];
}

void TFlipFlopBase::WriteQ()
{
    SetOutputHigh(0, !Q);
    SetOutputHigh(1, Q);
}

void TFlipFlopBase::SimStart()
{
    Q = Info().QStart;
    StartExtra();
    WriteQ();
}

void TFlipFlopBase::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    const std::string section = StateSection(sheetPath);
    ini.WriteBool(section, "Q", Q);
    SaveExtra(ini, section);
}

void TFlipFlopBase::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    const std::string section = StateSection(sheetPath);
    Q = ini.ReadBool(section, "Q", Info().QStart);
    LoadExtra(ini, section);
    if (WritesOnChange())
        WriteQ();
}

// ---------------------------------------------------------------- RS, RS clocked, D latch

const TFlipFlopBase::TInfo& TBTRSFF::Info() const
{
    static const TInfo info{{"RS", "RS", "RS"}, {"RS-FlipFlop", "RS-FF", "RS-FF"}, 18300, false, 2, {"S", "R"}};
    return info;
}

void TBTRSFF::Calculate()
{
    if (InputHigh(0))
        Q = true;
    if (InputHigh(1))
        Q = false;   // reset wins
    WriteQ();
}

const TFlipFlopBase::TInfo& TBTRSFFZ::Info() const
{
    static const TInfo info{{"RSZ", "RSC", "RSC"},
                            {"RS-FF\r(zustandsgest.)", "RS-FF\rwith clock", "RS-FF\ravec horloge"},
                            18305, true, 3, {"1S", "C1", "1R"}};
    return info;
}

void TBTRSFFZ::Calculate()
{
    if (InputHigh(1)) {
        const bool s = InputHigh(0), r = InputHigh(2);
        if (s != r)
            Q = s;
    }
    WriteQ();
}

const TFlipFlopBase::TInfo& TBTDFFZ::Info() const
{
    static const TInfo info{{"DZ", "DL", "LT"},
                            {"D-FF\r(zustandsgest.)", "D-FF\r(transparent latch)", "Latch D-FF\r(transparent)"},
                            18320, true, 2, {"1D", "C1"}};
    return info;
}

void TBTDFFZ::Calculate()
{
    if (InputHigh(1))
        Q = InputHigh(0);
    WriteQ();
}

// ---------------------------------------------------------------- master-slave

void TMasterSlaveBase::Paint(TCanvas& canvas)
{
    TFlipFlopBase::Paint(canvas);
    DrawClockMark(canvas, kClock);
}

void TMasterSlaveBase::Calculate()
{
    const bool set = !InputHigh(0);
    const bool reset = !InputHigh(InputCount - 1);
    const bool clock = InputHigh(kClock);
    bool q = Q;
    if (set) {
        q = true;
        Asynchronous(true);
    }
    if (reset) {
        q = false;
        Asynchronous(false);
    }
    if (!set && !reset) {
        if (Clock.Falling(clock))
            q = Falling(Q);
        else if (Clock.Rising(clock))
            Rising();
    }
    if (q != Q) {
        Q = q;
        WriteQ();
    }
    // An edge while an asynchronous input acts is lost.
    Clock.Store(clock);
}

const TFlipFlopBase::TInfo& TBTRSFFF::Info() const
{
    static const TInfo info{{"RSF", "RS-MS", "RS-MS"},
                            {"RS-FF\r(flankengest.)", "RS-FF\r(master-slave)", "RS-FF\r(maître-esclave)"},
                            18310, true, 5, {"/S", "1S", "|C1", "1R", "/R"}};
    return info;
}

void TBTRSFFF::Rising()
{
    if (InputHigh(1))
        Master = true;
    if (InputHigh(3))
        Master = false;
}

void TBTRSFFF::SaveExtra(TIniFile& ini, const std::string& section)
{
    ini.WriteBool(section, "Qinternal", Master);
}

void TBTRSFFF::LoadExtra(TIniFile& ini, const std::string& section)
{
    Master = ini.ReadBool(section, "Qinternal", true);
}

const TFlipFlopBase::TInfo& TBTJKFF::Info() const
{
    static const TInfo info{{"JK", "JK", "JK"},
                            {"JK-FlipFlop\r(master-slave)", "JK-FF\r(master-slave)", "JK-FF\r(maître-esclave)"},
                            18315, true, 5, {"/S", "1J", "|C1", "1K", "/R"}};
    return info;
}

bool TBTJKFF::Falling(bool q) const
{
    if (J && K)
        return !q;
    if (J != K)
        return J;
    return q;
}

void TBTJKFF::Rising()
{
    J = InputHigh(1);
    K = InputHigh(3);
}

void TBTJKFF::SaveExtra(TIniFile& ini, const std::string& section)
{
    ini.WriteBool(section, "J1internal", J);
    ini.WriteBool(section, "K1internal", K);
}

void TBTJKFF::LoadExtra(TIniFile& ini, const std::string& section)
{
    J = ini.ReadBool(section, "J1internal", false);
    K = ini.ReadBool(section, "K1internal", false);
}

const TFlipFlopBase::TInfo& TBTDFFF::Info() const
{
    static const TInfo info{{"DF", "D-MS", "D-MS"},
                            {"D-FF\r(flankengest.)", "D-FF\r(master-slave)", "D-FF\r(maître-esclave)"},
                            18325, false, 4, {"/S", "1D", "|C1", "/R"}};
    return info;
}

void TBTDFFF::SaveExtra(TIniFile& ini, const std::string& section)
{
    ini.WriteBool(section, "Qinternal", Master);
}

void TBTDFFF::LoadExtra(TIniFile& ini, const std::string& section)
{
    Master = ini.ReadBool(section, "Qinternal", false);
}

void RegisterFlipFlopClasses()
{
    RegisterClass<TBTRSFF>();
    RegisterClass<TBTRSFFZ>();
    RegisterClass<TBTRSFFF>();
    RegisterClass<TBTJKFF>();
    RegisterClass<TBTDFFZ>();
    RegisterClass<TBTDFFF>();
}

} // namespace vk

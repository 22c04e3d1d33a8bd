#include "components/FlipFlops.h"

#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "platform/IniFile.h"

namespace vk {

// ---------------------------------------------------------------- the base

namespace {
// The prefix follows the language in effect when the object is made; it
// also names the retained-state section.
constexpr TOtherLanguage kNone = TOtherLanguage::Empty;
} // namespace

const TComponentRow kRSFlipFlopRow{
    .ClassName = "TBTRSFF", .Prefix = {"RS", "RS", "RS", kNone},
    .DefaultName = {"RS-FlipFlop", "RS-FF", "RS-FF"},
    .HelpContext = 18300, .Inputs = 2, .Outputs = 2, .InputNames = "S R", .OutputNames = "/Q Q",
    .Param = 0};
const TComponentRow kRSLatchRow{
    .ClassName = "TBTRSFFZ", .Prefix = {"RSZ", "RSC", "RSC", kNone},
    .DefaultName = {"RS-FF\r(zustandsgest.)", "RS-FF\rwith clock", "RS-FF\ravec horloge"},
    .HelpContext = 18305, .Inputs = 3, .Outputs = 2, .InputNames = "1S C1 1R", .OutputNames = "/Q Q",
    .Param = 1};
const TComponentRow kDLatchRow{
    .ClassName = "TBTDFFZ", .Prefix = {"DZ", "DL", "LT", kNone},
    .DefaultName = {"D-FF\r(zustandsgest.)", "D-FF\r(transparent latch)", "Latch D-FF\r(transparent)"},
    .HelpContext = 18320, .Inputs = 2, .Outputs = 2, .InputNames = "1D C1", .OutputNames = "/Q Q",
    .Param = 1};
const TComponentRow kRSMasterSlaveRow{
    .ClassName = "TBTRSFFF", .Prefix = {"RSF", "RS-MS", "RS-MS", kNone},
    .DefaultName = {"RS-FF\r(flankengest.)", "RS-FF\r(master-slave)", "RS-FF\r(maître-esclave)"},
    .HelpContext = 18310, .Inputs = 5, .Outputs = 2, .InputNames = "/S 1S |C1 1R /R", .OutputNames = "/Q Q",
    .Param = 1};
const TComponentRow kJKMasterSlaveRow{
    .ClassName = "TBTJKFF", .Prefix = {"JK", "JK", "JK", kNone},
    .DefaultName = {"JK-FlipFlop\r(master-slave)", "JK-FF\r(master-slave)", "JK-FF\r(maître-esclave)"},
    .HelpContext = 18315, .Inputs = 5, .Outputs = 2, .InputNames = "/S 1J |C1 1K /R", .OutputNames = "/Q Q",
    .Param = 1};
const TComponentRow kDMasterSlaveRow{
    .ClassName = "TBTDFFF", .Prefix = {"DF", "D-MS", "D-MS", kNone},
    .DefaultName = {"D-FF\r(flankengest.)", "D-FF\r(master-slave)", "D-FF\r(maître-esclave)"},
    .HelpContext = 18325, .Inputs = 4, .Outputs = 2, .InputNames = "/S 1D |C1 /R", .OutputNames = "/Q Q",
    .Param = 0};

void TFlipFlopBase::ApplyRow(const TComponentRow& row)
{
    TGrundBT::ApplyRow(row);
    Q = StartQ();
}

bool TFlipFlopBase::StartQ() const
{
    return Row && Row->Param != 0;
}

void TFlipFlopBase::WriteQ()
{
    SetOutputHigh(0, !Q);
    SetOutputHigh(1, Q);
}

void TFlipFlopBase::SimStart()
{
    Q = StartQ();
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
    Q = ini.ReadBool(section, "Q", StartQ());
    LoadExtra(ini, section);
    if (WritesOnChange())
        WriteQ();
}

// ---------------------------------------------------------------- RS, RS clocked, D latch

void TBTRSFF::Calculate()
{
    if (InputHigh(0))
        Q = true;
    if (InputHigh(1))
        Q = false;   // reset wins
    WriteQ();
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

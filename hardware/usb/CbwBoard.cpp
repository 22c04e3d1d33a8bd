/*
 * Gathers each step's Universal Library calls into a batch that the shared worker makes, and
 * applies their results in a later step. MachEsJetzt does nothing while the batch is unattached or
 * busy. Otherwise it takes the finished batch into pins and ports, clears it, lets the ports Ask
 * for new calls and requests the batch if any were asked. Exchange, on the worker, makes the calls
 * in order and records each code and result, plus the first failure with the library's text.
 * TakeBatch passes that failure to Note, which keeps only the first one of a run.
 */
#include "hardware/usb/CbwBoard.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwServices.h"
#include "hardware/usb/UniLab.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcCbw, "velmarok.driver.cbw32")

TSettingsTable TCbwInterface::BoardSettings()
{
    // Both rows edit BaseAddress: the hex row exists only in the settings file (OnPage false), and
    // the choice row shows the board list on the page.
    return TSettingsTable{{
        // The settings file keeps the board number under "Device".
        {.Kind = TSettingKind::Hex,
         .Id = "Device",
         .Access = Field(&TIOPort::BaseAddress),
         .IniKey = "Device",
         .Min = 0,
         .Max = kULBoardCount - 1,
         .DefaultText = "0000",
         .OnPage = false},
        {.Kind = TSettingKind::Choice,
         .Id = "Board",
         .Label = TDriverText::Word(HwTranslate, "Ger\u00E4t", " (InstaCal Bd#)"),
         .Access = Field(&TIOPort::BaseAddress),
         .Max = kULBoardCount - 1,
         .Width = 220,
         .ChoiceList = [](TIOInterface&) { return ULBoardList(); }},
    }};
}

const TSettingsTable& TCbwInterface::Settings() const
{
    static const TSettingsTable table = BoardSettings();
    return table;
}

bool TCbwInterface::CheckLibrary() { return LoadCbw32DLLOrSay(Name); }

int TCbwInterface::RunConfigDialog()
{
    // Without the library the page is not opened: the config is restored and 2 is returned.
    if (!CheckLibrary()) {
        RestoreConfig();
        return 2;
    }
    return TIOInterface::RunConfigDialog();
}

void TCbwInterface::Note(int32_t result, const char* call, const char* text)
{
    // Only the first nonzero result is kept; later failures are ignored until ClearFault.
    if (result == 0 || !Fault.empty())
        return;
    char own[256] = {};
    if (!text) {
        // This runs off the worker, so the text is asked for under the worker's lock. If the entry
        // is missing, own stays zeroed, and result 1 from "cbAIn" becomes just "cbAIn: 1".
        if (Cbw32.cbGetErrMsg)
            CbwCall([&] { return Cbw32.cbGetErrMsg(result, own); });
        // Terminates the text even if the library filled all 256 bytes.
        own[sizeof own - 1] = 0;
        text = own;
    }
    Fault = std::string(call) + ": " + std::to_string(result) + (text[0] ? std::string(" ") + text : std::string());
    qCWarning(lcCbw) << Name.c_str() << "board" << BaseAddress << Fault.c_str();
}

void TCbwInterface::SimStart()
{
    // Results left over from the last run are cleared before the start, so the first step takes
    // none of them.
    batch_.Clear();
    batch_.Done = false;
    TIOInterface::SimStart();
    if (Cbw32Loaded)
        CbwWorker().Attach(batch_);
}

void TCbwInterface::SimStop()
{
    CbwWorker().Detach(batch_);
    batch_.Done = false;
    TIOInterface::SimStop();
}

void TCbwInterface::ForgetBatch()
{
    CbwWorker().Finish(batch_);
    batch_.Done = false;
    batch_.Clear();
}

void TCbwInterface::Ask(const TCbwCall& call)
{
    // Calls beyond kMax (160) are dropped without notice.
    if (batch_.Count < TCbwBatch::kMax)
        batch_.Calls[batch_.Count++] = call;
}

void TCbwInterface::MachEsJetzt()
{
    // A batch is unattached when the library was missing at the start. While it is busy, the
    // worker owns Calls and Count.
    if (!batch_.Attached() || batch_.Busy())
        return;
    // TakeBatch reads Count and Calls, so it must run before Clear empties them for StepPorts to
    // refill.
    TakeBatch();
    batch_.Clear();
    StepPorts();
    if (batch_.Count > 0)
        batch_.Request();
}

void TCbwInterface::TakeBatch()
{
    // Done is set only by Exchange, so each batch's results are applied once.
    if (!batch_.Done)
        return;
    batch_.Done = false;
    for (int i = 0; i < batch_.Count; ++i) {
        const TCbwCall& c = batch_.Calls[i];
        // Unmade calls (a missing entry point) and failed calls leave their pin as it was.
        if (!c.Made || c.Code != 0)
            continue;
        switch (c.Take) {
        case TCbwCall::Nothing: break;
        case TCbwCall::Raw: c.Pin->SetRaw(Extended(c.Result)); break;
        case TCbwCall::Value: c.Pin->SetValue(c.Result); break;
        case TCbwCall::Level: c.Pin->SetBool(c.Result != 0); break;
        // LevelIsOne is true only for exactly 1, while Level is true for any nonzero result.
        case TCbwCall::LevelIsOne: c.Pin->SetBool(c.Result == 1); break;
        // Bits writes to the call's Port, not its Pin.
        case TCbwCall::Bits: c.Port->SetBits16(uint16_t(c.Result)); break;
        case TCbwCall::Count: c.Pin->SetValue(Extended(uint32_t(c.Result))); break;
        }
        // A Stamp of 0 means the pin's time stamp is left alone.
        if (c.Stamp != 0 && c.Pin)
            c.Pin->TimeStamp = c.Stamp;
    }
    if (batch_.FailedCall)
        Note(batch_.FailedCode, batch_.FailedCall, batch_.FailedText);
}

void TCbwBatch::Fail(int32_t code, const char* call)
{
    if (code == 0 || FailedCall)
        return;
    FailedCall = call;
    FailedCode = code;
    // Fail runs on the worker inside Exchange, so it calls the library directly, without CbwCall.
    if (Cbw32.cbGetErrMsg)
        Cbw32.cbGetErrMsg(code, FailedText);
    FailedText[sizeof FailedText - 1] = 0;
}

int TCbwBatch::Exchange(TLibraryWorker& worker)
{
    const TCbw32Entries& L = Cbw32;
    // Cbw32Loaded is checked before each call, so the batch stops if the library goes away midway.
    for (int i = 0; i < Count && Cbw32Loaded; ++i) {
        TCbwCall& c = Calls[i];
        const int32_t b = c.Board;
        int32_t r = 0;
        switch (c.Kind) {
        case TCbwCall::Pause:
            // A stop waiting for the batch lets it start no further call.
            if (!worker.Pause(c.A)) {
                // Done is still set so that the next step takes what the earlier calls read.
                Done = true;
                return 0;
            }
            break;
        case TCbwCall::AIn:
        case TCbwCall::AInVolts: {
            uint16_t count = 0;
            // continue skips setting Code and Made, so the call counts as unmade and TakeBatch
            // ignores it.
            if (!L.cbAIn)
                continue;
            r = L.cbAIn(b, c.A, c.B, &count);
            Fail(r, "cbAIn");
            c.Result = count;
            if (r == 0 && c.Kind == TCbwCall::AInVolts) {
                float volts = 0;
                // If the conversion entry is missing, the call stays unmade even though cbAIn ran.
                if (!L.cbToEngUnits)
                    continue;
                r = L.cbToEngUnits(b, c.B, count, &volts);
                Fail(r, "cbToEngUnits");
                c.Result = volts;
            }
            break;
        }
        case TCbwCall::AOut:
            if (!L.cbAOut)
                continue;
            r = L.cbAOut(b, c.A, c.B, uint16_t(c.C));
            Fail(r, "cbAOut");
            break;
        case TCbwCall::AOutVolts: {
            uint16_t count = 0;
            if (!L.cbFromEngUnits || !L.cbAOut)
                continue;
            r = L.cbFromEngUnits(b, c.B, c.F, &count);
            Fail(r, "cbFromEngUnits");
            // With Anyway, a failed conversion still sends count 0, and r becomes cbAOut's code.
            if (r == 0 || c.Anyway) {
                r = L.cbAOut(b, c.A, c.B, count);
                Fail(r, "cbAOut");
            }
            break;
        }
        case TCbwCall::VIn:
        case TCbwCall::TIn: {
            float v = 0;
            const bool volts = c.Kind == TCbwCall::VIn;
            if (volts ? !L.cbVIn : !L.cbTIn)
                continue;
            r = volts ? L.cbVIn(b, c.A, c.B, &v, c.C) : L.cbTIn(b, c.A, c.B, &v, c.C);
            Fail(r, volts ? "cbVIn" : "cbTIn");
            c.Result = v;
            break;
        }
        case TCbwCall::DBitIn: {
            uint16_t v = 0;
            if (!L.cbDBitIn)
                continue;
            r = L.cbDBitIn(b, c.A, c.B, &v);
            Fail(r, "cbDBitIn");
            c.Result = v;
            break;
        }
        case TCbwCall::DBitOut:
            if (!L.cbDBitOut)
                continue;
            r = L.cbDBitOut(b, c.A, c.B, uint16_t(c.C));
            Fail(r, "cbDBitOut");
            break;
        case TCbwCall::DConfigBit:
            if (!L.cbDConfigBit)
                continue;
            r = L.cbDConfigBit(b, c.A, c.B, c.C);
            Fail(r, "cbDConfigBit");
            break;
        case TCbwCall::DIn: {
            uint16_t v = 0;
            if (!L.cbDIn)
                continue;
            r = L.cbDIn(b, c.A, &v);
            Fail(r, "cbDIn");
            c.Result = v;
            break;
        }
        case TCbwCall::DInNibbles: {
            uint16_t hi = 0, lo = 0;
            if (!L.cbDIn)
                continue;
            // Reads port 13, then 12; r is the first nonzero code. Example: hi 0x0A and lo 0x03
            // give 0xA3.
            const int32_t rh = L.cbDIn(b, 13, &hi);
            const int32_t rl = L.cbDIn(b, 12, &lo);
            Fail(rh, "cbDIn");
            Fail(rl, "cbDIn");
            r = rh != 0 ? rh : rl;
            c.Result = ((hi << 4) & 0xF0) | (lo & 0x0F);
            break;
        }
        case TCbwCall::DOut:
            if (!L.cbDOut)
                continue;
            r = L.cbDOut(b, c.A, uint16_t(c.C));
            Fail(r, "cbDOut");
            break;
        case TCbwCall::CIn32: {
            uint32_t count = 0;
            if (!L.cbCIn32)
                continue;
            r = L.cbCIn32(b, c.A, &count);
            Fail(r, "cbCIn32");
            c.Result = count;
            break;
        }
        case TCbwCall::CLoad32:
            if (!L.cbCLoad32)
                continue;
            r = L.cbCLoad32(b, c.A, uint32_t(c.C));
            Fail(r, "cbCLoad32");
            break;
        }
        c.Code = r;
        c.Made = true;
    }
    Done = true;
    return 0;
}

bool TCbwPort::Active() const { return Running && Cbw32Loaded; }

void TCbwPort::ExchangeBitLines(int32_t portType)
{
    for (size_t i = 0; i < Pins.size(); ++i) {
        TPin& p = *Pins[i];
        if (!p.IsOutput) {
            // Inputs are asked for on every pass, and each result reaches the pin as a level.
            if (Cbw32.cbDBitIn)
                Ask({.Kind = TCbwCall::DBitIn, .Take = TCbwCall::Level, .A = portType, .B = int32_t(i), .Pin = &p});
            continue;
        }
        // SentLevel records the last level asked for, so an output is sent again only after it
        // changes.
        const uint8_t level = p.IsHigh() ? 1 : 0;
        if (level == p.SentLevel)
            continue;
        p.SentLevel = level;
        p.LastState = level != 0;
        if (Cbw32.cbDBitOut)
            Ask({.Kind = TCbwCall::DBitOut, .A = portType, .B = int32_t(i), .C = level});
    }
}

} // namespace vk

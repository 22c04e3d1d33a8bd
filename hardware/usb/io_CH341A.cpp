/*
 * Drives a CH341A chip through its vendor library, calling one library function on each falling
 * edge of the Clock pin. The page chooses the function. Its arguments come from pins wa..wd, and
 * its bytes come from the text of pin $w1, converted to CP1252. They are packed into one of
 * kQueued TCH341ACall jobs that the chip's worker runs. Every step first collects finished jobs,
 * in the order they were requested, and writes their results to ra..rd, $r1 and Error. SimStart
 * attaches the open, close and call jobs and opens the device. Release finishes them and closes
 * it; it runs at stop, at restart and on destruction.
 */
#include "hardware/usb/io_CH341A.h"

#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/CH341Board.h"
#include "hardware/usb/DLL_CH341A.h"
#include "platform/Codepage.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace vk {

Q_LOGGING_CATEGORY(lcCH341A, "velmarok.driver.ch341a")

// ---- port ------------------------------------------------------------------------------------------

TCH341APort::TCH341APort()
{
    Name = HwTranslate("Parameter");
    struct TRow {
        const char* Long;
        const char* Short;
        bool ToChip;
    };
    // The first six rows carry values to the chip and get IsOutput 1. The last six bring results
    // back and get 0. The row order fixes the pin index of each name.
    static const TRow rows[] = {{"wa", "wa", true},      {"wb", "wb", true},   {"wc", "wc", true},
                                {"wd", "wd", true},      {"$w1", "$w", true},  {"Clock", "|CLK", true},
                                {"ra", "ra", false},     {"rb", "rb", false},  {"rc", "rc", false},
                                {"rd", "rd", false},     {"$r1", "$r", false}, {"Error", "ERR", false}};
    for (const TRow& r : rows)
        AddPin(r.Long, r.Short, 0, 5, false)->IsOutput = r.ToChip ? 1 : 0;
}

// ---- one call ---------------------------------------------------------------------------------------

// A call of one function with its arguments taken from the pins at its edge
// and, once the worker has run it, its results.
struct TCH341ACall final : TLibraryJob {
    // Result tells Apply which fields hold the answer: Buffer with Given bytes, Status, or Read.
    enum TResult { None, Text, Word, Byte };

    uint32_t Index = 0;
    int32_t Function = 0;
    int64_t Args[4] = {}; // wa..wd
    size_t Lengths[2] = {};
    std::array<uint8_t, TCH341A::kBufferSize> Buffer{};
    std::array<uint8_t, TCH341A::kBufferSize> Answer{};

    bool Ok = false;
    TResult Result = None;
    size_t Given = 0; // bytes of Buffer for "$r1"
    uint32_t Status = 0;
    uint8_t Read = 0;

    // Only the low 8 bits are kept, so 0x1234 gives 0x34.
    uint8_t ByteArg(int i) const { return uint8_t(Args[i] & 0xFF); }
    // Only the low 32 bits are kept, so -1 gives 0xFFFFFFFF, which lets a negative pin value serve
    // as a full mask.
    uint32_t WordArg(int i) const { return uint32_t(Args[i] & 0xFFFFFFFF); }

    // This runs on the worker. For every function, a missing entry point or a zero return leaves
    // Ok false. Results are only written to the job; the pins get them later through Apply.
    int Exchange(TLibraryWorker&) override
    {
        const uint32_t index = Index;
        Ok = false;
        Result = None;
        Given = 0;
        // A parallel write or read of Lengths[0] bytes.
        const auto transfer = [&](ch341::Transfer_t f, bool read) {
            uint32_t length = uint32_t(Lengths[0]);
            // The length is in/out. The library receives the requested count and returns the count
            // it actually moved.
            Ok = f && f(index, Buffer.data(), &length) != 0;
            if (read) {
                Result = Text;
                // The bytes given back never exceed the request. If 64 are asked and the library
                // reports 40, Given is 40; if it reports 80, Given stays 64.
                Given = std::min<size_t>(length, Lengths[0]);
            }
        };
        switch (Function) {
        case 0: transfer(CH341.MemWriteAddr0, false); break;
        case 1: transfer(CH341.MemWriteAddr1, false); break;
        case 2: transfer(CH341.MemReadAddr0, true); break;
        case 3: transfer(CH341.MemReadAddr1, true); break;
        case 4: transfer(CH341.EppWriteData, false); break;
        case 5: transfer(CH341.EppWriteAddr, false); break;
        case 6: transfer(CH341.EppReadData, true); break;
        case 7: transfer(CH341.EppReadAddr, true); break;
        case 8: Ok = CH341.EppSetAddr && CH341.EppSetAddr(index, ByteArg(0)) != 0; break;
        case 9:
        case 10: {
            const ch341::GetWord_t f = Function == 9 ? CH341.GetStatus : CH341.GetInput;
            // Status is cleared first, so a failed call still hands 0 to the pins.
            Status = 0;
            Ok = f && f(index, &Status) != 0;
            Result = Word;
            break;
        }
        case 11:
            Ok = CH341.SetOutput && CH341.SetOutput(index, WordArg(0), WordArg(1), WordArg(2)) != 0;
            break;
        case 12: Ok = CH341.Set_D5_D0 && CH341.Set_D5_D0(index, WordArg(0), WordArg(1)) != 0; break;
        case 13:
            // The answer goes into the same buffer once the bytes to send are out.
            Answer.fill(0);
            Ok = CH341.StreamI2C && CH341.StreamI2C(index, uint32_t(Lengths[0]), Buffer.data(), uint32_t(Lengths[1]),
                                                    Answer.data()) != 0;
            // The whole answer array replaces Buffer, and Apply shows its first Lengths[1] bytes.
            Buffer = Answer;
            Result = Text;
            Given = Lengths[1];
            break;
        case 14:
            Read = 0;
            Ok = CH341.ReadI2C && CH341.ReadI2C(index, ByteArg(0), ByteArg(1), &Read) != 0;
            // The byte is also placed in Buffer, so Apply can show it as text as well as on ra.
            Buffer[0] = Read;
            Result = Byte;
            break;
        case 15: Ok = CH341.WriteI2C && CH341.WriteI2C(index, ByteArg(0), ByteArg(1), ByteArg(2)) != 0; break;
        case 16:
            Ok = CH341.ReadEEPROM &&
                 CH341.ReadEEPROM(index, int32_t(Args[0]), WordArg(1), uint32_t(Lengths[0]), Buffer.data()) != 0;
            Result = Text;
            Given = Lengths[0];
            break;
        case 17:
            Ok = CH341.WriteEEPROM &&
                 CH341.WriteEEPROM(index, int32_t(Args[0]), WordArg(1), uint32_t(Lengths[0]), Buffer.data()) != 0;
            break;
        case 18: Ok = CH341.SetStream && CH341.SetStream(index, WordArg(0)) != 0; break;
        case 19:
            Ok = CH341.BitStreamSPI && CH341.BitStreamSPI(index, uint32_t(Lengths[0]), Buffer.data()) != 0;
            Result = Text;
            Given = Lengths[0];
            break;
        case 20:
        case 21: {
            const ch341::StreamSPI_t f = Function == 20 ? CH341.StreamSPI4 : CH341.StreamSPI3;
            Ok = f && f(index, WordArg(0), uint32_t(Lengths[0]), Buffer.data()) != 0;
            Result = Text;
            Given = Lengths[0];
            break;
        }
        default: break;
        }
        // The outcome is carried by Ok, so the return value is always 0.
        return 0;
    }
};

// ---- interface ---------------------------------------------------------------------------------------

TCH341A::TCH341A()
    : calls_(std::make_unique<TCH341ACall[]>(kQueued)),
      open_([this] { CH341.OpenDevice(index_); }),
      close_([this] { CH341.CloseDevice(index_); })
{
    Name = "CH341A";
    Ports.push_back(std::make_unique<TCH341APort>());
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
    text_.reserve(kBufferSize);
    // The library is there as soon as a chip component is.
    LoadCH341DLL();
}

// The calls are this object's: none may still be queued.
TCH341A::~TCH341A() { Release(); }

const std::vector<std::string>& TCH341A::FunctionNames()
{
    static const std::vector<std::string> names = {
        "MemWriteAddr0", "MemWriteAddr1", "MemReadAddr0", "MemReadAddr1", "EPPWriteData", "EPPWriteAddr",
        "EPPReadData",   "EPPReadAddr",   "EPPSetAddr",   "GetStatus",    "GetInput",     "SetOutput",
        "Set_D5_D0",     "StreamI2C",     "ReadI2C",      "WriteI2C",     "ReadEEPROM",   "WriteEEPROM",
        "SetStream",     "BitStreamSPI",  "StreamSPI4",   "StreamSPI3"};
    return names;
}

const TSettingsTable& TCH341A::Settings() const
{
    // The device number is the low byte of BaseAddress, 0..255. The function choice is an index
    // 0..21 into FunctionNames.
    static const TSettingsTable table{
        {BaseAddressIniRow(),
         {.Kind = TSettingKind::Integer,
          .Id = "Device",
          .Label = TDriverText::Word(HwTranslate, "Ger\u00E4t"),
          .Access = Field(&TIOPort::BaseAddress),
          .Min = 0,
          .Max = 255,
          .Editor = TSettingEditor::Spin,
          .Width = 60},
         {.Kind = TSettingKind::Choice,
          .Id = "Function",
          .Label = TDriverText::Word(HwTranslate, "Funktion"),
          .Access = Field(&TCH341A::Function),
          .Max = 21,
          .Width = 250,
          .ChoiceList = [](TIOInterface&) { return FunctionNames(); }}},
        {{"Function"}}};
    return table;
}

bool TCH341A::CheckLibrary()
{
    if (LoadCH341DLL())
        return true;
    qCWarning(lcCH341A) << "library missing:" << CH341Library().ErrorText().c_str();
    ShowDriverMissing("CH341A");
    return false;
}

void TCH341A::getKonfigData()
{
    TIOInterface::getKonfigData();
    CheckLibrary();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TCH341A::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    // A stored index outside the list is pulled back into range, so 40 becomes 21 and -3 becomes
    // 0.
    Function = std::clamp<int32_t>(Function, 0, 21);
    BuildPinList();
    CopyAddressToPorts();
}

void TCH341A::SimStart()
{
    // Jobs from an earlier run are finished and detached before the counters reset, so none of
    // their results lands in this run.
    Release();
    clockHigh_ = false;
    next_ = 0;
    inFlight_ = 0;
    fullSaid_ = false;
    if (!CheckLibrary())
        return;
    // Only the low byte picks the chip. A BaseAddress of 0x102 selects chip 2.
    index_ = uint32_t(BaseAddress & 0xFF);
    worker_ = &CH341Worker(index_);
    // The && chain stops at the first attach that fails. The loop condition then skips the
    // remaining calls.
    bool attached = worker_->Attach(open_) && worker_->Attach(close_);
    for (size_t k = 0; k < kQueued && attached; ++k)
        attached = worker_->Attach(calls_[k]);
    if (!attached || !open_.Request()) {
        qCWarning(lcCH341A) << "chip" << index_ << "cannot be called, component idle";
        // On failure every attachment made so far is undone. opened_ stays false, and the base
        // SimStart is not run.
        Release();
        return;
    }
    opened_ = true;
    Port().Pins[TCH341APort::R1]->Text.reserve(2 * kBufferSize);
    CopyAddressToPorts();
    TIOInterface::SimStart();
}

void TCH341A::Release()
{
    if (!worker_)
        return;
    // Calls of the run that are still out end first; their results are
    // the run's no longer.
    for (size_t k = 0; k < kQueued; ++k)
        worker_->Finish(calls_[k]);
    inFlight_ = 0;
    // Close is requested only for a device that was opened, and only while the library is still
    // loaded.
    if (opened_ && CH341Loaded && close_.Request())
        worker_->Finish(close_);
    worker_->Finish(open_);
    open_.Leave();
    close_.Leave();
    for (size_t k = 0; k < kQueued; ++k)
        calls_[k].Leave();
    opened_ = false;
    worker_ = nullptr;
}

void TCH341A::SimStop()
{
    TIOInterface::SimStop();
    Release();
}

void TCH341A::MachEsJetzt()
{
    if (!CH341Loaded || !Running || !worker_)
        return;
    // Finished jobs are collected in every step, even when the clock has not changed.
    Collect();
    const bool high = Port().Pins[TCH341APort::Clock]->IsHigh();
    if (high == clockHigh_)
        return;
    clockHigh_ = high;
    // Only the falling edge calls. With clockHigh_ true and the pin now low, Call runs; a rising
    // edge merely records the level.
    if (!high)
        Call();
}

int64_t TCH341A::Arg(int i) const
{
    const Extended v = Port().Pins[size_t(i)]->GetValue();
    // A NaN pin value gives argument 0.
    if (std::isnan(double(v)))
        return 0;
    // Masks use all 32 bits; anything beyond is limited, never converted blindly.
    return RoundHalfEven(std::clamp<Extended>(v, -2147483648.0L, 4294967295.0L));
}

int64_t TCH341A::Length(int i) const
{
    // A negative length counts as 0. Anything above kBufferSize gives -1, which makes Prepare
    // refuse the call.
    const int64_t n = std::max<int64_t>(Arg(i), 0);
    return n <= int64_t(kBufferSize) ? n : -1;
}

void TCH341A::TakeText(TCH341ACall& c, size_t n)
{
    Utf8ToCp1252(Port().Pins[TCH341APort::W1]->Text, text_);
    // At most n bytes are copied. A shorter text leaves the rest of the buffer at the zeros set by
    // Prepare.
    std::copy_n(text_.begin(), std::min(n, text_.size()), c.Buffer.begin());
}

void TCH341A::GiveText(const uint8_t* bytes, size_t n)
{
    std::string& out = Port().Pins[TCH341APort::R1]->Text;
    out.clear();
    // Each byte becomes one CP1252 character in the UTF-8 text, and the count is capped at
    // kBufferSize.
    for (size_t k = 0; k < n && k < kBufferSize; ++k)
        AppendCp1252AsUtf8(out, bytes[k]);
}

void TCH341A::GiveStatus(uint32_t word)
{
    TCH341APort& p = Port();
    // The low byte goes to ra. For example, 0x12345678 puts 0x78 on ra, 0x56 on rb, 0x34 on rc and
    // 0x12 on rd.
    for (int k = 0; k < 4; ++k)
        p.Pins[size_t(TCH341APort::RA + k)]->SetValue(Extended((word >> (8 * k)) & 0xFF));
    static const char kHex[] = "0123456789ABCDEF";
    std::string& out = p.Pins[TCH341APort::R1]->Text;
    out.clear();
    // $r1 shows all eight hex digits, most significant first and with leading zeros, so 0x1A gives
    // "0000001A".
    for (int k = 7; k >= 0; --k)
        out += kHex[(word >> (4 * k)) & 15];
}

bool TCH341A::Prepare(TCH341ACall& c)
{
    c.Index = index_;
    c.Function = Function;
    for (int i = 0; i < 4; ++i)
        c.Args[i] = Arg(TCH341APort::WA + i);
    // The buffer is zeroed, so bytes past the copied text go out as 0.
    c.Buffer.fill(0);
    // Which pins give the lengths, and whether "$w1" goes out.
    int lengthPin[2] = {-1, -1};
    bool text = false;
    // Functions that move a block need a length pin, and functions that send bytes also take the
    // text of $w1. Function 13 needs two lengths: bytes to send and bytes to read.
    switch (Function) {
    case 0: case 1: case 4: case 5: lengthPin[0] = TCH341APort::WA; text = true; break;
    case 2: case 3: case 6: case 7: lengthPin[0] = TCH341APort::WA; break;
    case 13: lengthPin[0] = TCH341APort::WA; lengthPin[1] = TCH341APort::WB; text = true; break;
    case 16: lengthPin[0] = TCH341APort::WC; break;
    case 17: lengthPin[0] = TCH341APort::WC; text = true; break;
    case 19: lengthPin[0] = TCH341APort::WA; text = true; break;
    case 20: case 21: lengthPin[0] = TCH341APort::WB; break;
    default: break;
    }
    for (int k = 0; k < 2; ++k) {
        c.Lengths[k] = 0;
        if (lengthPin[k] < 0)
            continue;
        const int64_t n = Length(lengthPin[k]);
        // A single length beyond the buffer refuses the whole call, and nothing is sent.
        if (n < 0)
            return false;
        c.Lengths[k] = size_t(n);
    }
    if (text)
        TakeText(c, c.Lengths[0]);
    return true;
}

void TCH341A::Apply(const TCH341ACall& c)
{
    TCH341APort& p = Port();
    switch (c.Result) {
    case TCH341ACall::Text: GiveText(c.Buffer.data(), c.Given); break;
    case TCH341ACall::Word: GiveStatus(c.Status); break;
    case TCH341ACall::Byte:
        p.Pins[TCH341APort::RA]->SetValue(c.Read);
        GiveText(c.Buffer.data(), 1);
        break;
    case TCH341ACall::None: break;
    }
    // Error shows the outcome of every collected call, including calls with no result data.
    p.Pins[TCH341APort::Error]->SetBool(!c.Ok);
}

void TCH341A::Collect()
{
    while (inFlight_ > 0) {
        // This is the oldest job still out. With kQueued 4, next_ 1 and inFlight_ 3, it is
        // (1+4-3)%4 = 2.
        const TCH341ACall& c = calls_[(next_ + kQueued - inFlight_) % kQueued];
        // Collection stops at the first busy job, so results always reach the pins in request
        // order, even if a later job is done.
        if (c.Busy())
            return;
        Apply(c);
        --inFlight_;
    }
}

void TCH341A::Call()
{
    TCH341APort& p = Port();
    const char* refusal = nullptr;
    // When every job is still out, this edge is dropped and not queued.
    if (inFlight_ == kQueued) {
        refusal = "calls waiting for the chip, edge not called";
    } else {
        TCH341ACall& c = calls_[next_];
        if (!Prepare(c)) {
            refusal = "length beyond the buffer, not called";
        } else if (c.Request()) {
            // The ring index advances only for a job that was actually requested.
            next_ = (next_ + 1) % kQueued;
            ++inFlight_;
            return;
        } else {
            refusal = "not called";
        }
    }
    // Only the first refusal of a run is logged, since SimStart clears fullSaid_. Every refusal
    // still sets Error.
    if (!fullSaid_) {
        fullSaid_ = true;
        qCWarning(lcCH341A) << FunctionNames()[size_t(std::clamp(Function, 0, 21))].c_str() << ":" << refusal
                            << "(" << int(kQueued) << "calls wait at most, buffer" << int(kBufferSize) << "bytes)";
    }
    p.Pins[TCH341APort::Error]->SetBool(true);
}

} // namespace vk

#pragma once
// The serial meter protocols on the reception cycle of TSerialMultimeter:
// each sets its line settings and channels and decodes its packets with the
// pure functions of MeterProtocols.h. CreateMeter picks one by decoder code.
#include "hardware/serial/Mm_multi.h"

#include <memory>

namespace vk {

// 14-character text lines answering "D": one reading (code 0), four
// readings (code 1); an "Overrange" channel after the readings.
class TMetex : public TSerialMultimeter {
public:
    explicit TMetex(int code);
    void SetPort(uint8_t n) override;
    void Decode() override;
};

// The same lines with a request 400 ms after each decode (codes 4, 5, 11).
class TME32 : public TMetex {
public:
    explicit TME32(int code);
    ~TME32() override;
    void Request() override;
    void StopTimers() override;
    TMMTimer RequestTimer;
};

// One reading; a frequency outside the generator mode "FG" is in kHz (code 7).
class TVC6x0 : public TMetex {
public:
    explicit TVC6x0(int code);
    void Decode() override;
};

// Meters that send by themselves, one frame protocol each.
class TFrameMeter : public TSerialMultimeter {
public:
    void Request() override {}
    void Decode() override;

protected:
    TFrameMeter(TFrameChecker check, TMeterReading (*decode)(std::string_view), int channels);
    // Decodes one valid frame and shows it; true when it was a reading of
    // this meter (shown, or held back while the meter changes range).
    virtual bool Take(std::string_view frame);
    // Shows a decoded reading; false when the reading is not shown.
    virtual bool Apply(const TMeterReading& r);
    // An overload shows on the display and the overrange channel only; the
    // reading stays.
    bool KeepOnOverload = false;
    TFrameChecker Check;
    TMeterReading (*DecodeFrame)(std::string_view);
    // The channel of the overrange flag, 0 for none.
    int OverrangeChannel = 0;
    // Decode every frame of the packet (the newest is shown) instead of the first.
    bool Newest = false;
};

class TVC9x0 : public TFrameMeter {
public:
    TVC9x0();
};

class TVC8x0 : public TFrameMeter {
public:
    TVC8x0();
};

class TUT803 : public TFrameMeter {
public:
    TUT803();
};

class TUT803II : public TUT803 {
public:
    TUT803II();
};

class TVC850 : public TFrameMeter {
public:
    TVC850();
};

// Dual display; a reading is shown only when function, range and secondary
// display are those of the frame before (the selector is not turning).
class TVC870 : public TFrameMeter {
public:
    TVC870();
    int32_t LastRange = 0;
    int32_t LastFunction = 0;
    bool LastSubDisplay = false;

protected:
    bool Apply(const TMeterReading& r) override;
};

// Frames back to back; bytes not yet decoded wait for the next window.
class TUT61E : public TFrameMeter {
public:
    TUT61E();
    // Raises DTR and drops RTS (the cable's supply); writes nothing.
    void Request() override;
};

// ---------------------------------------------------------------------------
// Meters read on the watchdog tick instead of the character event: each tick
// takes what waits, decodes every frame and measures the silence since the
// last frame on the program clock; after SilentMs the values read 0.0.
class TPolledFrameMeter : public TFrameMeter {
public:
    void SetPort(uint8_t n) override;
    void RxChar(int) override {}
    void Watchdog() override;
    uint32_t SilentMs = 2000;

protected:
    TPolledFrameMeter(TFrameChecker check, TMeterReading (*decode)(std::string_view), int channels,
                      uint32_t pollMs, uint32_t silentMs);
    // Bytes as they come off the line (7-bit meters clear bit 7).
    virtual void Received(std::string&) {}
    uint32_t LastFrameMs = 0;
};

// Text lines answering "D": mode, number, unit (code 2).
class TPR506 : public TFrameMeter {
public:
    TPR506();
    void Request() override;
};

// Text answers to a two-byte request, sent at least every 300 ms (codes 6, 8).
class TVC350 : public TFrameMeter {
public:
    explicit TVC350(int code);
    void Request() override;
    uint8_t Variant;
};

// Lines ending CR LF sent by the meter (code 13).
class TVC6x5 : public TFrameMeter {
public:
    TVC6x5();
};

// STX-framed records with two readings, read every 10 ms (codes 3, 19).
class TGDM70x : public TPolledFrameMeter {
public:
    explicit TGDM70x(int code);
    uint8_t Variant;

protected:
    bool Apply(const TMeterReading& r) override;
};

// Packed nibble frames; a reading whose decimal point moved is held back
// once (code 15).
class THC608 : public TFrameMeter {
public:
    THC608();
    int32_t LastPoint = 0;

protected:
    bool Apply(const TMeterReading& r) override;
};

// 14-byte segment images (code 20).
class TDT_4000ZC : public TFrameMeter {
public:
    TDT_4000ZC();
};

// 14- or 15-byte images; the 15-byte layout is polled every 100 ms, the
// other every 300 ms, and ten silent polls zero the reading (code 24).
class TVA18B : public TPolledFrameMeter {
public:
    TVA18B();
    uint8_t Format = 1;

protected:
    bool Take(std::string_view frame) override;
};

// HYGROSENS instruments: one record a collect window, each channel set
// only when the record holds it (codes 9, 10, 16, 17, 18).
class THygrosensMeter : public TSerialMultimeter {
public:
    explicit THygrosensMeter(int code);
    void Request() override {}
    void Decode() override;
    int Code;
};

// PCE-910 manometer records: Pa and the displayed unit (code 34).
class TManometer910 : public TFrameMeter {
public:
    TManometer910();

protected:
    bool Take(std::string_view frame) override;
};

// PCE-T390: one record a sensor; the display lists all four (code 35).
class TPCE_T390 : public TFrameMeter {
public:
    TPCE_T390();
    void SetPort(uint8_t n) override;
    std::string Line;

protected:
    bool Take(std::string_view frame) override;
};

// Light meter: reading, overrange, underrange, lux (code 22).
class TLX1108 : public TFrameMeter {
public:
    TLX1108();

protected:
    bool Take(std::string_view frame) override;
};

// Dual display answering "D" with exactly 9 bytes; more are out of step:
// the input is purged and the display shows "----" (code 23).
class TMetexMS1280 : public TSerialMultimeter {
public:
    TMetexMS1280();
    void RxChar(int count) override;
    void Decode() override;
};

// Panel meters, polled every 300 ms (code 25).
class TDPM8xx : public TPolledFrameMeter {
public:
    TDPM8xx();
};

// Bytes masked to 7 bits, polled every 300 ms (code 26).
class TBenningMM10 : public TPolledFrameMeter {
public:
    TBenningMM10();
    // The factor of the last frame that set one; NaN before the first.
    double Factor;

protected:
    void Received(std::string& bytes) override;
    bool Take(std::string_view frame) override;
};

// Asked with 0x89 (code 28).
class TUT70D : public TFrameMeter {
public:
    TUT70D();
    void Request() override;
};

class TUT70B : public TFrameMeter {
public:
    TUT70B();
};

// 14-byte lines, polled every 300 ms; the first line after a range change
// is not shown (code 36).
class TPeakTech3430 : public TPolledFrameMeter {
public:
    TPeakTech3430();
    int32_t LastRange = 0;

protected:
    void Received(std::string& bytes) override;
    bool Apply(const TMeterReading& r) override;
};

// A balance asked to print its weight: weight and ready (code 12).
class TSartoriusWaage : public TFrameMeter {
public:
    TSartoriusWaage();
    void SetKanalAnz(int32_t n) override;
    void SetPort(uint8_t n) override;
    void Request() override;

protected:
    bool Apply(const TMeterReading& r) override;
};

// A new meter driver of the decoder code; codes without a protocol of their
// own give a TSerialMultimeter (one channel, always 0.0).
std::unique_ptr<TSerialMultimeter> CreateMeter(int code);

} // namespace vk

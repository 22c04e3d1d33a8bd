#pragma once
// The serial meter protocols on the reception cycle of TSerialMultimeter:
// each sets its line settings and channels and decodes its packets with the
// pure functions of MeterProtocols.h. CreateMeter picks one by decoder code.
#include "hardware/core/Mm_multi.h"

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
    // Shows a decoded reading; false when the reading is not shown.
    virtual bool Apply(const TMeterReading& r);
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

// A new meter driver of the decoder code; codes without a protocol of their
// own give a TSerialMultimeter (one channel, always 0.0).
std::unique_ptr<TSerialMultimeter> CreateMeter(int code);

} // namespace vk

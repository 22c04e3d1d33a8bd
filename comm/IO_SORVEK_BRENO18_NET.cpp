/*
 * Runs the BRENO18 exchange in two alternating phases of MachEsJetzt: RequestPhase builds a read
 * or a write request, and AnswerPhase applies the answer. A read refreshes image_, the module's
 * direction per line. The next request compares the direction pins against that image to find
 * lines the circuit set differently, and a write sends those lines along with the changed ones.
 * Lines of a write whose send failed or whose answer was missing stay in the unconfirmed masks and
 * join the next write.
 */
#include "comm/IO_SORVEK_BRENO18_NET.h"

#include "comm/DorvanNetRows.h"
#include "comm/NetConfig.h"
#include "hardware/framework/DriverSettings.h"

#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcBreno18Net, "velmarok.driver.breno18net")

namespace {

// A pin index beyond the port's count reads as low.
bool pinHigh(TIOPort& p, int j) { return j < p.PinCount() && p.Pins[size_t(j)]->IsHigh(); }

} // namespace

TSORVEK_BRENO18_NET::TSORVEK_BRENO18_NET() : TDorvanNetInterface("Dorvan / BRENO18", lcBreno18Net)
{
    AddBreno18Ports<TSORVEK_BRENO18_NET_DIO, TSORVEK_BRENO18_NET_AIN>(*this);
    CopyAddressToPorts();
    // Kept at the built count, so that a new component gets its 36 inputs.
    BuildPinList();
}

void TSORVEK_BRENO18_NET::MachEsJetzt()
{
    if (!StepReady())
        return;
    if (!awaiting_)
        RequestPhase();
    else
        AnswerPhase();
}

void TSORVEK_BRENO18_NET::RequestPhase()
{
    if (!RequestDue())
        return;
    uint8_t req[kBreno18RequestSize] = {};
    req[0] = Breno18ReferenceCode(Breno18Adc(*this).RefSource);
    idle_ = true;

    uint8_t changedDir[3], changedOut[3];
    for (int i = 0; i < 3; ++i) {
        TSORVEK_MultiDigitalPort& dir = Breno18Port(*this, kBrenoDir + i);
        TSORVEK_MultiDigitalPort& wr = Breno18Port(*this, kBrenoWrite + i);
        const int sh = dir.Shift();
        uint8_t cd = uint8_t(dir.TakeChangedBits16() & 0x3F);
        // A line whose direction pin disagrees with the last read image counts as changed. This
        // check happens only once per read, because imageValid_ is cleared below.
        if (imageValid_)
            for (int j = 0; j < 6; ++j)
                if (pinHigh(dir, j) != bool((image_[i] >> (j + sh)) & 1))
                    cd |= uint8_t(1u << j);
        cd |= unconfirmedDir_[i];
        // A line whose direction changed also has its output sent.
        uint8_t co = uint8_t((wr.TakeChangedBits16() & 0x3F) | cd | unconfirmedOut_[i]);
        if (cd || co)
            idle_ = false;
        changedDir[i] = cd;
        changedOut[i] = co;
    }
    imageValid_ = false;

    // With nothing to send, the request is a read. The sent and unconfirmed masks are cleared
    // here, so while writing is prohibited pending lines are dropped.
    if (ProhibitWrite || idle_) {
        req[0] = uint8_t(req[0] + 128);
        expected_ = 24;
        for (int i = 0; i < 3; ++i)
            unconfirmedDir_[i] = unconfirmedOut_[i] = sentDir_[i] = sentOut_[i] = 0;
    } else {
        for (int i = 0; i < 3; ++i) {
            TSORVEK_MultiDigitalPort& dir = Breno18Port(*this, kBrenoDir + i);
            TSORVEK_MultiDigitalPort& wr = Breno18Port(*this, kBrenoWrite + i);
            TSORVEK_MultiDigitalPort& rd = Breno18Port(*this, kBrenoRead + i);
            const int sh = dir.Shift();
            uint8_t inputs = 0, out = 0;
            for (int j = 0; j < 6; ++j) {
                const bool isInput = (changedDir[i] >> j) & 1 ? pinHigh(dir, j)
                                                              : bool((image_[i] >> (j + sh)) & 1);
                if (isInput)
                    inputs |= uint8_t(1u << j);
                // A line is driven from its write pin when its output changed or its direction pin
                // is high; otherwise it is driven from its read pin, so the module keeps the level
                // it reports.
                const bool fromCircuit = ((changedOut[i] >> j) & 1) || pinHigh(dir, j);
                if (fromCircuit ? pinHigh(wr, j) : pinHigh(rd, j))
                    out |= uint8_t(1u << j);
            }
            image_[i] = uint8_t(inputs << sh);
            // The module's register has a set bit for an output, while the image has a set bit for
            // an input. For port D (shift 2) with inputs 0b000011, the image is 0x0C and req[3] =
            // 0xF3.
            req[1 + i] = uint8_t(~(inputs << sh));
            req[4 + i] = uint8_t(out << sh);
            sentDir_[i] = changedDir[i];
            sentOut_[i] = changedOut[i];
            // The unconfirmed lines are folded into this write, and sentDir_/sentOut_ keep them
            // until an answer confirms them.
            unconfirmedDir_[i] = unconfirmedOut_[i] = 0;
        }
        expected_ = kBreno18AnswerSize;
    }
    if (SendTXDATA(*client_, req, kBreno18RequestSize, expected_)) {
        RequestSent();
    } else {
        FailurePause("cannot send to");
        KeepUnconfirmed();
    }
}

void TSORVEK_BRENO18_NET::KeepUnconfirmed()
{
    for (int i = 0; i < 3; ++i) {
        unconfirmedDir_[i] |= sentDir_[i];
        unconfirmedOut_[i] |= sentOut_[i];
    }
}

void TSORVEK_BRENO18_NET::AnswerPhase()
{
    uint8_t a[24];
    const TAnswer got = TakeAnswer(a, expected_);
    if (got == TAnswer::Waiting)
        return;
    if (got == TAnswer::Received) {
        ApplyBreno18Answer(*this, a);
        if (expected_ == 24) {
            // Bytes 15..17 are the module's direction registers; inverted, a set bit marks an
            // input, with port D in bits 2..7.
            image_[0] = uint8_t(~a[15] & 0x3F);
            image_[1] = uint8_t(~a[16] & 0x3F);
            image_[2] = uint8_t(~a[17] & 0xFC);
            imageValid_ = true;
        }
        if (extraPause_ != 0)
            qCInfo(lcBreno18Net) << Name.c_str() << "module answers again";
        extraPause_ = 0;
        for (int i = 0; i < 3; ++i)
            sentDir_[i] = sentOut_[i] = 0;
    } else {
        // The module may not have taken the write: its lines go out again
        // with the next one.
        FailurePause("no answer from");
        KeepUnconfirmed();
    }
    awaiting_ = false;
}

// ---- settings ------------------------------------------------------------------------

const TSettingsTable& TSORVEK_BRENO18_NET::Settings() const
{
    static const TSettingsTable table =
        TSettingsTable{{BaseAddressIniRow()}}
            .With(DorvanUdpRows(Field(&TSORVEK_BRENO18_NET::Address), Field(&TSORVEK_BRENO18_NET::UdpPort), 2))
            .With(Breno18AdcRows())
            .With({ModuleRequestDelayRow(Field(&TSORVEK_BRENO18_NET::RequestDelay), 200),
                   DorvanProhibitWriteRow(Field(&TSORVEK_BRENO18_NET::ProhibitWrite))},
                  {{"Address"}, {"Port"}, {"Source"}, {"VRef"}, {"RequestDelay"}, {"ProhibitWrite"}});
    return table;
}

} // namespace vk

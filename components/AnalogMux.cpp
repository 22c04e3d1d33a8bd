/*
 * Implements the analog multiplexer and demultiplexer, whose channel count lives only in the pin
 * counts. TypeOf recognises the type from the counts, SetType rebuilds and renames the pins, and
 * the dialog picks a type through a combo. The multiplexer passes the selected data input to its
 * output. The demultiplexer routes its input to one output and keeps the channel and value,
 * writing outputs only on a change.
 */
#include "components/AnalogMux.h"

#include "core/ClassRegistry.h"
#include <algorithm>
#include "core/ui/Default_Dlg.h"
#include "core/ui/Props.h"
#include "core/Translation.h"

namespace vk {

int TAnalogMuxBase::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Prefix, HelpContext);
    // Counts that fit no type open the combo at index 0; the items' order matches types 0..3.
    int index = std::max(Type(), 0);
    const TStringList items{"2", "4", "8", "16"};
    dlg.PropScrollbox->AddCombo(Translate("Kanäle"), index, items, 64);
    const int result = dlg.ShowModal();
    // On Cancel the index still holds the present type, so nothing changes.
    SetType(index);
    return result;
}

// The pins are named by the class: their count is the channel count.
const TComponentRow kAnalogMuxRow{
    .ClassName = "TBTAnalogMux", .Prefix = {"AMUX"},
    .DefaultName = {"Multiplexer\ranalog", "Analogue\rMultiplexer", "Multipléxeur\ranalogique", TOtherLanguage::Empty},
    .Caption = {"AMUX"}, .HelpContext = 18455, .Inputs = 12, .Outputs = 1, .HasDialog = true};
const TComponentRow kAnalogDemuxRow{
    .ClassName = "TBTAnalogDemux", .Prefix = {"ADMX"},
    .DefaultName = {"Demultiplexer\ranalog", "Analogue\rDemultiplexer", "Démultiplexeur\ranalogique",
                    TOtherLanguage::Empty},
    .Caption = {"ADMX"}, .HelpContext = 18460, .Inputs = 5, .Outputs = 8, .HasDialog = true};

// ---- multiplexer ----

int TBTAnalogMux::TypeOf(int32_t inputs, int32_t outputs) const
{
    if (outputs != 1)
        return -1;
    for (int t = 0; t < 4; ++t)
        if (inputs == 1 + (t + 1) + (2 << t))
            return t;
    return -1;
}

void TBTAnalogMux::SetType(int type)
{
    if (type < 0 || type > 3)
        return;
    SetInputCount(1 + (type + 1) + (2 << type));
    SetOutputCount(1);
    NameInputs();
    NameOutputs();
}

void TBTAnalogMux::NameInputs()
{
    const int t = Type();
    if (t < 0)
        return;
    In(0).SetName("EN");
    NameRun(true, 1, "S", t + 1);
    NameRun(true, 2 + t, "I", 2 << t);
}

void TBTAnalogMux::NameOutputs()
{
    if (OutputCount > 0)
        Out(0).SetName("A");
}

void TBTAnalogMux::Calculate()
{
    const int t = Type();
    if (t < 0)
        return;
    if (!InputHigh(0)) {
        SetOutputValue(0, 0);
        return;
    }
    const int selects = t + 1;
    // Data inputs begin after EN and the selects; e.g. type 2 with select code 5 reads input 1 + 3
    // + 5 = 9, which is I5.
    SetOutputValue(0, InputValue(1 + selects + int(InputBits(1, selects))));
}

void TBTAnalogMux::SimStart()
{
    if (OutputCount > 0)
        SetOutputValue(0, 0);
}

// ---- demultiplexer ----

int TBTAnalogDemux::TypeOf(int32_t inputs, int32_t outputs) const
{
    // Inputs are EN, IN and t + 1 selects, so t = inputs - 3; the row's 5 inputs with 8 outputs
    // are type 2.
    const int t = inputs - 3;
    if (t < 0 || t > 3 || outputs != (2 << t))
        return -1;
    return t;
}

void TBTAnalogDemux::SetType(int type)
{
    if (type < 0 || type > 3)
        return;
    SetInputCount(3 + type);
    SetOutputCount(2 << type);
    NameInputs();
    NameOutputs();
}

void TBTAnalogDemux::NameInputs()
{
    if (InputCount < 2)
        return;
    NamePins(true, 0, {"EN", "IN"});
    NameRun(true, 2, "S", InputCount - 2);
}

void TBTAnalogDemux::NameOutputs()
{
    NameRun(false, 0, "A", OutputCount, true);
}

void TBTAnalogDemux::Calculate()
{
    const int t = Type();
    if (t < 0)
        return;
    const int n = OutputCount;
    const Extended v = InputValue(1);
    // Disabled is code -1, the same value as no kept channel, so a disabled demultiplexer writes
    // nothing once its outputs are zero.
    const int32_t code = InputHigh(0) ? int32_t(InputBits(2, t + 1)) : -1;
    if (code != Channel) {
        // Output pin i is "A<n-1-i>": the channel counts from the bottom.
        for (int i = 0; i < n; ++i)
            SetOutputValue(i, n - 1 - i == code ? v : 0);
        Channel = code;
    } else if (code != -1 && v != Kept) {
        Kept = v;
        SetOutputValue(n - 1 - code, v);
    }
}

void TBTAnalogDemux::SimStart()
{
    for (int i = 0; i < OutputCount; ++i)
        SetOutputValue(i, 0);
    Kept = 0;
    // With Channel at -1 the first enabled step rewrites every output.
    Channel = -1;
}

void RegisterAnalogMuxClasses()
{
    RegisterClass<TBTAnalogMux>();
    RegisterClass<TBTAnalogDemux>();
}

} // namespace vk

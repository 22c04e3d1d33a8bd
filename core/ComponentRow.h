#pragma once
// The description row of a component class: its stored class name, its name
// prefix, default name and caption in the three languages, help context, pin
// counts and pin names. A class that differs from its siblings only in such
// data is stamped from a family base and its row (TStamped); a class with
// its own behaviour takes its row the same way and keeps its own code.
#include "core/Translation.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

// A text in German, English and French. A missing English text is the
// German one, a missing French text the English one.
struct TText3 {
    const char* German = "";
    const char* English = nullptr;
    const char* French = nullptr;
    TOtherLanguage Other = TOtherLanguage::German;

    // The text of the current user-interface language.
    std::string Pick() const;
    // The text of language 0, 1 or 2.
    std::string In(int language) const;
    bool Empty() const { return German == nullptr || *German == 0; }
};

struct TComponentRow {
    const char* ClassName = "";
    TText3 Prefix;         // picked once, when the object is made
    TText3 DefaultName;
    TText3 Caption;        // the vertical text of a boxed block
    int32_t HelpContext = 0;
    int32_t Inputs = 0, Outputs = 0;
    // Pin names separated by blanks; "A0..3" names a run A0, A1, A2, A3 and
    // "S3..0" the run the other way. Null leaves the pins to the class.
    const char* InputNames = nullptr;
    const char* OutputNames = nullptr;
    // The input counts a record may carry when the dialog varies them;
    // both 0: exactly Inputs.
    int32_t MinInputs = 0, MaxInputs = 0;
    int32_t Param = 0;     // what the family base reads: bits, select lines
    bool HasDialog = false;
    bool WantsTicks = false;

    bool Accepts(int32_t inputs, int32_t outputs) const
    {
        const bool in = MinInputs || MaxInputs ? inputs >= MinInputs && inputs <= MaxInputs : inputs == Inputs;
        return in && outputs == Outputs;
    }
};

// The names a pin list gives, in pin order.
std::vector<std::string> ExpandPinNames(std::string_view list);

// Every row of a registered stamped class, in registration order.
const std::vector<const TComponentRow*>& ComponentRows();
void AddComponentRow(const TComponentRow& row);

// A component class made of a base and a row. The row is in place from the
// constructor on, so the first default name the base asks for is the row's.
template <class Base, const TComponentRow& R>
class TStamped : public Base {
public:
    TStamped() { this->Row = &R; }
    static const TComponentRow& StaticRow() { return R; }
};

} // namespace vk

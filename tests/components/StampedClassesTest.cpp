/*
 * Checks that the component classes whose stored names start with "TBT" are built from their rows
 * in the component table. Each class, made by its stored name in several UI languages, must show
 * the row's default name, label, prefix, captions, flags, pin counts and pin names. A second test
 * holds the exact texts and pin names of chosen classes in chosen languages. A third saves each
 * class with non-default fields, loads the bytes into a fresh object, saves again and requires
 * identical bytes. SetUp registers the classes so CreateObjectByName and ComponentRows can find
 * them. TearDown sets the UI language back to 0, because the tests change it.
 */
#include "components/BoxedBlock.h"
#include "components/Library.h"
#include "components/Strings.h"
#include "core/ClassRegistry.h"
#include "core/ComponentRow.h"
#include "core/Globals.h"
#include "core/Translation.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace vk;

namespace {

class StampedClasses : public ::testing::Test {
protected:
    void SetUp() override { RegisterComponentClasses(); }
    void TearDown() override { SetUiLanguage(0); }

    // The rows of the component library's stamped classes (a test of another
    // area may add its own).
    static std::vector<const TComponentRow*> libraryRows()
    {
        // Only rows whose ClassName starts with "TBT" are kept, so rows that other test areas add
        // under other names do not change these checks.
        std::vector<const TComponentRow*> rows;
        for (const TComponentRow* r : ComponentRows())
            if (std::string_view(r->ClassName).substr(0, 3) == "TBT")
                rows.push_back(r);
        return rows;
    }

    // Writes the component through a TWriter into an in-memory stream and returns the raw bytes,
    // so two saves can be compared byte for byte.
    static std::vector<uint8_t> saved(const TBauteil& b)
    {
        TStream s;
        TWriter w(s);
        b.SaveToStream(w);
        return s.bytes();
    }
};

std::string withoutBreaks(std::string s)
{
    // A label shows the default name on one line, so each carriage return becomes a space, e.g.
    // "Analogue\rcomparator" becomes "Analogue comparator".
    std::replace(s.begin(), s.end(), '\r', ' ');
    return s;
}

} // namespace

// Every stamped class, made by its stored name in every language, shows the
// names, pins and values of its row.
TEST_F(StampedClasses, MadeByStoredNameTheyShowTheirRow)
{
    const auto rows = libraryRows();
    std::set<std::string> stored;
    for (const TComponentRow* r : rows)
        stored.insert(r->ClassName);
    // the families on rows, each stored name once
    EXPECT_EQ(stored.size(), rows.size());
    const std::set<std::string> expected = {
        "TBTADD2", "TBTADD4", "TBTADD8", "TBTVGL4", "TBTVGL8", "TBTMUX2", "TBTMUX4", "TBTMUX8", "TBTMUX16",
        "TBTDMUX2", "TBTDMUX4", "TBTDMUX8", "TBTDMUX16", "TBTInverter", "TBTAnd", "TBTNand", "TBTOr", "TBTNor",
        "TBTExor", "TBTAdd", "TBTSub", "TBTMul", "TBTDiv", "TBTRSFF", "TBTRSFFZ", "TBTDFFZ", "TBTRSFFF",
        "TBTJKFF", "TBTDFFF", "TBT_P_Regler", "TBT_PI_Regler", "TBT_PID_Regler", "TBT_PD_Regler", "TBTPT1",
        "TBTPT2", "TBTDT1", "TBTMonoFlop", "TBTMonoFlopDyn", "TBTOnOffDelay", "TBTVerzoegerung",
        "TBTPowerOnReset", "TBTTaktgeber", "TBTTaktgeber_ES", "TBTHiTakt", "TBTVCO", "TBTSound", "TBTSysTime",
        "TBTSysDate", "TBTFreqCount", "TBTMasse", "TBTHotkey_Empfangen", "TBTIntConv", "TBTIntOp",
        "TBTIntToBytes", "TBTIntFromBytes", "TBTIntBit", "TBTIntCheckBit", "TBT_Str_Fest", "TBT_Str_Value",
        "TBTStrPlus", "TBTStrCopy", "TBTStrReplace", "TBTStrCompare", "TBTStrChr", "TBTStrASCII",
        "TBTStrInsert", "TBTStrLength", "TBTStrPos", "TBTStrTrim", "TBTStrUpper", "TBTStrIndex", "TBTStrDelete",
        "TBTStrBuffer", "TBTStrMux", "TBTStrHold", "TBTStrFormat", "TBTStrParts", "TBTStrCSV", "TBTStrCRC",
        "TBTStrBytes", "TBT_Inkretment", "TBT_AnalogDelay", "TBTAnalogVgl", "TBTSample", "TBTRelais",
        "TBTRelais_2", "TBTTrigger", "TBT_2_Punkt_Regler", "TBT_Spiel", "TBT_Totzone", "TBTIntegrierer",
        "TBTDifferenzierer", "TBTAnalogMux", "TBTAnalogDemux", "TBTBustreiber", "TBTAdressdekoder", "TBTADC",
        "TBTDAC", "TBTCNT4", "TBTCNT8", "TBTCNT16", "TBTCNT4D", "TBTCNTLD", "TBTCNTL", "TBTCNTL8", "TBTCNTL16",
        "TBTMath", "TBTPolynom", "TBTFest", "TBTREG2", "TBTREG4", "TBTREG8", "TBTREG16", "TBTREG2_T",
        "TBTREG4_T", "TBTREG8_T", "TBTREG16_T", "TBTSREG", "TBTSREG8", "TBTSREG16", "TBTSREGL", "TBTSREGL8",
        "TBTSREGL16", "TBTBCDDekoder", "TBTSeg7Decoder", "TBTRandom", "TBTVcc",
        "TBTFktGenerator", "TBTPulse", "TBTRampenGenerator", "TBTLimiter",
        "TBTMittelwert", "TBTKorrekturtabelle", "TBTVerstaerker", "TBTGain", "TBTOffset", "TBTStop",
        "TBTTestpunkt", "TBTRangeCheck", "TBTFileRead", "TBTFileWrite",
        "TBTFileReadLine", "TBTMesswertRecorder", "TBTSampler", "TBTFormel", "TBTRAM",
        "TBTROM", "TBT_I2C_Master",
        "TBTEmailSenden",
        "TBTEXE", "TBTEXEPARAM", "TBTStrInfo", "TBTHotkey_Senden", "TBTAudioTrigger"};
    // The match must be exact: adding a TBT row or removing one fails here until this list is
    // changed too.
    EXPECT_EQ(stored, expected);

    for (int lang : {0, 1, 2, 9}) {
        SetUiLanguage(lang);
        for (const TComponentRow* r : rows) {
            SCOPED_TRACE(std::string(r->ClassName) + " in language " + std::to_string(lang));
            auto made = CreateObjectByName(r->ClassName);
            // If a row's class does not derive from TIOBauteil, the ASSERT ends the test before
            // any later row is checked.
            auto* c = dynamic_cast<TIOBauteil*>(made.get());
            ASSERT_TRUE(c);
            EXPECT_EQ(c->ClassName(), r->ClassName);
            EXPECT_EQ(c->Row, r);
            EXPECT_EQ(c->GetDefaultName(), r->DefaultName.In(lang));
            EXPECT_EQ(c->Label, withoutBreaks(r->DefaultName.In(lang)));
            EXPECT_EQ(c->Prefix, r->Prefix.In(lang));
            // Boxed blocks and string blocks each have their own Caption, and it must follow the
            // row's caption in the current language.
            if (auto* box = dynamic_cast<TBoxedBlock*>(c))
                EXPECT_EQ(box->Caption(), r->Caption.In(lang));
            if (auto* text = dynamic_cast<TStrBT*>(c))
                EXPECT_EQ(text->Caption(), r->Caption.In(lang));
            EXPECT_EQ(c->HelpContext, r->HelpContext);
            EXPECT_EQ(c->HasDialog, r->HasDialog);
            EXPECT_EQ(c->WantsTicks, r->WantsTicks);
            ASSERT_EQ(c->InputCount, r->Inputs);
            ASSERT_EQ(c->OutputCount, r->Outputs);
            // The row's own pin counts must be accepted, and 100 extra outputs must be refused.
            EXPECT_TRUE(c->AcceptsPinCounts(r->Inputs, r->Outputs));
            EXPECT_FALSE(c->AcceptsPinCounts(r->Inputs, r->Outputs + 100));
            // a list names every pin of its side; without one the class names them
            const auto checkNames = [](const char* list, const std::vector<std::unique_ptr<TBauteilPin>>& pins) {
                // A side whose row has no name list is not checked. Otherwise each pin past the
                // end of the expanded list must have an empty name.
                if (!list)
                    return;
                const auto names = ExpandPinNames(list);
                for (size_t i = 0; i < pins.size(); ++i)
                    EXPECT_EQ(pins[i]->Name, i < names.size() ? names[i] : "") << "pin " << i;
            };
            checkNames(r->InputNames, c->Inputs);
            checkNames(r->OutputNames, c->Outputs);
        }
    }
}

// Texts and pins as the program has always shown them, where a row could
// go wrong: a language's fallback, a misspelling files and users know, runs
// counted down, pins without names.
TEST_F(StampedClasses, RowsKeepTheKnownTexts)
{
    // An empty string means that the text is empty in that language, e.g. TBTVGL4 has no prefix in
    // language 9. An empty pin list means the class has no pins on that side, as TBTPowerOnReset
    // has no inputs.
    struct Case {
        const char* stored;
        int lang;
        const char* prefix;
        const char* name;
        std::vector<std::string> inputs, outputs;
    } cases[] = {
        {"TBTMUX8", 2, "8MUX", "Multplixeur\r8 canaux",
         {"EN", "S0", "S1", "S2", "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"}, {"/Q", "Q"}},
        {"TBTDMUX4", 9, "4DMX", "", {"EN", "S0", "S1"}, {"Q3", "Q2", "Q1", "Q0"}},
        {"TBTADD4", 1, "4ADD", "Full adder (4 bit)", {"A0", "A1", "A2", "A3", "B0", "B1", "B2", "B3", "C0"},
         {"C4", "S3", "S2", "S1", "S0"}},
        {"TBTVGL4", 9, "", "", {"A0", "A1", "A2", "A3", "B0", "B1", "B2", "B3", "A<B", "A>B", "A=B"},
         {"A=B", "A>B", "A<B"}},
        {"TBTInverter", 9, "INV", "Inverter", {""}, {""}},
        {"TBTJKFF", 9, "", "JK-FlipFlop\r(master-slave)", {"/S", "1J", "|C1", "1K", "/R"}, {"/Q", "Q"}},
        {"TBTAdd", 9, "ADD", "Addition", {"E0", "E1"}, {"A"}},
        {"TBTStrPlus", 2, "$ADD", "$Add", {"$1", "$2"}, {"$"}},
        {"TBTStrMux", 2, "$MUX", "$Multipléxeur",
         {"EN", "S0", "S1", "S2", "$0", "$1", "$2", "$3", "$4", "$5", "$6", "$7"}, {"$"}},
        {"TBTPowerOnReset", 2, "PON", "Reset à la mise\rsous tension", {}, {""}},
        {"TBTIntToBytes", 0, "Int2Byt", "Integer to Bytes", {"INT"}, {"B3", "B2", "B1", "B0"}},
        {"TBTAnalogVgl", 1, "ACP", "Analogue\rcomparator", {"A", "B"}, {"A<B", "A=B", "A>B"}},
        {"TBTFktGenerator", 2, "GS", "Générateur\rde signal", {"f", "A"}, {"SIN", "REC", "TRI", "RUP", "DWN"}},
        {"TBTLimiter", 0, "LIM", "Begrenzer\rLimiter", {"EN", "IN", "LiH", "LiL"}, {"A", "ClpH", "ClpL"}},
        {"TBTMittelwert", 1, "MV", "Mean value", {"E"}, {"A"}},
        {"TBTKorrekturtabelle", 2, "TC", "Table de\rcorrection", {"E"}, {"A"}},
        {"TBTGain", 1, "GAIN", "Gain", {""}, {""}},
        {"TBTStop", 2, "Stp", "Simulation\rStop", {"|Stp"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        SetUiLanguage(c.lang);
        auto made = CreateObjectByName(c.stored);
        // A cast to a reference throws std::bad_cast when the object is not a TIOBauteil, which
        // fails the test.
        auto& b = dynamic_cast<TIOBauteil&>(*made);
        EXPECT_EQ(b.Prefix, c.prefix);
        EXPECT_EQ(b.GetDefaultName(), c.name);
        std::vector<std::string> in, out;
        for (const auto& p : b.Inputs)
            in.push_back(p->Name);
        for (const auto& p : b.Outputs)
            out.push_back(p->Name);
        EXPECT_EQ(in, c.inputs);
        EXPECT_EQ(out, c.outputs);
    }
}

// Saving, loading into a fresh object and saving again gives the same bytes
// for every stamped class, with the component fields set away from their
// defaults.
TEST_F(StampedClasses, SaveLoadSaveKeepsTheBytes)
{
    for (const TComponentRow* r : libraryRows()) {
        SCOPED_TRACE(r->ClassName);
        auto made = CreateObjectByName(r->ClassName);
        auto& c = dynamic_cast<TIOBauteil&>(*made);
        // Label, mirroring, position and the inversion of the first input are all set away from
        // their defaults, so the saved bytes must carry them.
        c.SetLabel("Label " + std::string(r->ClassName));
        c.SetMirrored(true);
        c.MoveBy(40, 60);
        // Classes with no inputs, such as TBTPowerOnReset, skip the inversion.
        if (c.InputCount > 0)
            c.In(0).Inverted = true;
        const auto first = saved(c);

        TStream s(first, false);
        TReader reader(s);
        auto copy = CreateObjectByName(r->ClassName);
        copy->LoadFromStream(reader, kCurrentVersion);
        // A remaining() of 0 shows the loader reads every saved byte and stops at the end of the
        // record.
        EXPECT_EQ(s.remaining(), 0u);
        const auto second = saved(*copy);
        // A byte-identical second save shows that loading restores every field the save wrote.
        EXPECT_EQ(second, first);
        auto& loaded = dynamic_cast<TIOBauteil&>(*copy);
        EXPECT_TRUE(loaded.Mirrored);
        EXPECT_EQ(loaded.Label, c.Label);
        if (c.InputCount > 0)
            EXPECT_TRUE(loaded.In(0).Inverted);
    }
}

/*
 * Covers the text label's defaults, its fixed-size stream record, loading with overlong lengths or
 * cut-off input, hint and bounds, and the property dialog's rows and write-back. Records are built
 * by hand in GoldenRecord and read with Loaded, which also demands that every byte be consumed.
 * DialogAnswer plants a scripted answer in the global dialog hook for one test.
 */
#include "core/BT_Textlabel.h"
#include "core/Globals.h"
#include "core/PropertyRequest.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

using namespace vk;

namespace {

using Bytes = std::vector<uint8_t>;

// Reserved (tag 2, 0), then the raw record: "Arial", height -27, bold, red,
// X 100, Y 60, text "Hi"; unused bytes zero.
Bytes GoldenRecord()
{
    // Two leading bytes, then the record. The name field is a length byte plus 31 characters, so
    // it ends at record offset 32.
    Bytes b = {0x02, 0x00, 0x05, 'A', 'r', 'i', 'a', 'l'};
    // 26 zeros fill the name field after "Arial".
    b.resize(b.size() + 26, 0);
    // Record offsets 32 to 45. X sits at 39 and Y at 41, two bytes each with the low byte first,
    // then the text length at 43 and the text from 44.
    Bytes mid = {0xE5, 0xFF, 0x01, 0xFF, 0x00, 0x00, 0x00, 0x64, 0x00, 0x3C, 0x00, 0x02, 'H', 'i'};
    b.insert(b.end(), mid.begin(), mid.end());
    // 48 zeros complete the 50-character text field, so the record ends at offset 94.
    b.resize(b.size() + 48, 0);
    return b;
}

std::unique_ptr<TText> Loaded(Bytes bytes)
{
    TStream s(std::move(bytes), false);
    TReader r(s);
    auto t = MakeObject<TText>();
    t->LoadFromStream(r, kCurrentVersion);
    // Nothing left over means the load read exactly one record.
    EXPECT_EQ(s.remaining(), 0u);
    return t;
}

// Replaces the property dialog for one test and restores it afterwards.
struct DialogAnswer {
    // The hook is global; the destructor clears it so no later test meets this answer.
    explicit DialogAnswer(std::function<int(TPropRequest&)> f) { PropertyDialogHook = std::move(f); }
    ~DialogAnswer() { PropertyDialogHook = nullptr; }
};

} // namespace

TEST(TextLabel, NewLabelDefaults)
{
    TText t;
    EXPECT_EQ(t.Text, "Text");
    EXPECT_EQ(t.X, 0);
    EXPECT_EQ(t.Y, 0);
    EXPECT_EQ(t.Width, 200);
    EXPECT_EQ(t.Height, 200);
    EXPECT_EQ(t.Font.Name, "Arial");
    EXPECT_EQ(FontHeightToSize(t.Font.Height), 20);
    EXPECT_TRUE(t.HasDialog);
    EXPECT_EQ(t.HelpContext, 9000);
    EXPECT_EQ(t.ClassName(), "TText");
}

TEST(TextLabel, RecordBytesBothWays)
{
    TText t;
    t.Font.Name = "Arial";
    t.Font.Height = -27;
    t.Font.Style = 1;
    t.Font.Color = 0x0000FF;
    t.X = 100;
    t.Y = 60;
    t.Text = "Hi";
    TStream s;
    TWriter w(s);
    t.SaveToStream(w);
    // The length is fixed: 2 leading bytes plus the record, whatever the text and name lengths.
    ASSERT_EQ(s.bytes().size(), 2u + TText::kRecordSize);
    EXPECT_EQ(s.bytes(), GoldenRecord());

    auto u = Loaded(GoldenRecord());
    EXPECT_EQ(u->Font.Name, "Arial");
    EXPECT_EQ(u->Font.Height, -27);
    EXPECT_EQ(u->Font.Style, 1);
    EXPECT_EQ(u->Font.Color, 0x0000FFu);
    EXPECT_EQ(u->X, 100);
    EXPECT_EQ(u->Y, 60);
    EXPECT_EQ(u->Text, "Hi");
}

TEST(TextLabel, PositionsAreSigned16BitAndTextsAreWindows1252)
{
    Bytes b = GoldenRecord();
    // Indexes are 2 plus the record offset, with the low byte first.
    b[2 + 39] = 0xF6; b[2 + 40] = 0xFF;   // X -10
    b[2 + 41] = 0x00; b[2 + 42] = 0x80;   // Y -32768
    b[2 + 43] = 3; b[2 + 44] = 0xC4; b[2 + 45] = 'b'; b[2 + 46] = 0x80;  // "Äb€"
    auto t = Loaded(b);
    EXPECT_EQ(t->X, -10);
    EXPECT_EQ(t->Y, -32768);
    // Windows-1252 bytes become UTF-8 on load, and saving turns them back into exactly the same
    // bytes.
    EXPECT_EQ(t->Text, "\xC3\x84" "b\xE2\x82\xAC");

    TStream s;
    TWriter w(s);
    t->SaveToStream(w);
    EXPECT_EQ(s.bytes(), b);
}

TEST(TextLabel, LengthBytesBeyondTheirFieldStopAtTheField)
{
    Bytes b = GoldenRecord();
    // Lengths beyond their fields are capped at 31 for the name and 50 for the text.
    b[2] = 200;          // font name claims 200 characters
    b[2 + 43] = 0xFF;    // text claims 255
    for (size_t i = 1; i < 32; ++i)
        b[2 + i] = 'f';
    for (size_t i = 1; i < 51; ++i)
        b[2 + 43 + i] = 't';
    auto t = Loaded(b);
    EXPECT_EQ(t->Font.Name, std::string(31, 'f'));
    EXPECT_EQ(t->Text, std::string(50, 't'));
    // Each later field is read at its fixed offset, not after the overlong name.
    EXPECT_EQ(t->Font.Height, -27);   // the fields behind are read from their own place
}

TEST(TextLabel, TruncatedRecordNamesClassAndOffset)
{
    // Cuts at empty, inside the leading pair, just after it, mid-record, and one byte short of
    // complete.
    for (size_t keep : {size_t(0), size_t(1), size_t(2), size_t(50), size_t(95)}) {
        Bytes b = GoldenRecord();
        b.resize(keep);
        TStream s(b, false);
        TReader r(s);
        TText t;
        try {
            t.LoadFromStream(r, kCurrentVersion);
            ADD_FAILURE() << "no error for " << keep << " bytes";
        } catch (const StreamError& e) {
            EXPECT_EQ(e.className(), "TText") << keep;
            // Fewer than 2 bytes fail at offset 0; anything shorter than the full record fails at
            // 2, where the record starts.
            EXPECT_EQ(e.offset(), keep < 2 ? 0u : 2u) << keep;
            EXPECT_NE(std::string(e.what()).find("offset"), std::string::npos);
        }
        EXPECT_EQ(t.Text, "Text") << "a failed read leaves the label as it was";
    }
}

TEST(TextLabel, HintAndBounds)
{
    TText t;
    t.Text = "Hi";
    // The hint is the caption "Text", then a carriage return and the quoted text; with empty text
    // only the caption remains.
    EXPECT_EQ(t.GetHintText(), "Text\r\"Hi\"");
    t.Text.clear();
    EXPECT_EQ(t.GetHintText(), "Text");

    t.X = 10;
    t.Y = 20;
    t.Width = 70;
    t.Height = 30;
    // Bounds run from X,Y to X+Width,Y+Height; MoveBy shifts both corners.
    EXPECT_EQ(t.GetBounds(), (TRect{10, 20, 80, 50}));
    t.MoveBy(-5, 40);
    EXPECT_EQ(t.GetBounds(), (TRect{5, 60, 75, 90}));
    // Even the label's corner is no wiring point.
    EXPECT_EQ(t.HitWiringPoint({5, 60}), nullptr);
}

TEST(TextLabel, DialogRowsAndWriteBack)
{
    TText t;
    t.Font.Height = -27;
    int repaints = 0;
    t.OnNeuZeichnen = [&](TText* x) { EXPECT_EQ(x, &t); ++repaints; };
    DialogAnswer answer([](TPropRequest& req) {
        EXPECT_EQ(req.caption, "Text");
        EXPECT_EQ(req.helpContext, 0);
        EXPECT_EQ(req.rows.size(), 5u);
        // Returning 2 here avoids indexing rows that are not there if the count check failed.
        if (req.rows.size() != 5)
            return 2;
        EXPECT_EQ(req.rows[0].kind, TPropRequestRow::Text);
        EXPECT_EQ(req.rows[0].caption, "Text");
        EXPECT_EQ(req.rows[0].editWidth, 190);
        EXPECT_EQ(req.rows[0].maxLength, 50);
        EXPECT_EQ(req.rows[1].kind, TPropRequestRow::Section);
        EXPECT_EQ(req.rows[1].caption, "Schriftart");
        EXPECT_EQ(req.rows[2].kind, TPropRequestRow::FontName);
        EXPECT_EQ(req.rows[2].caption, "Name");
        // The size box shows 27 for the stored height of -27.
        EXPECT_EQ(*req.rows[2].size, 27);   // the size box shows the height
        EXPECT_EQ(req.rows[3].caption, "Stil");
        EXPECT_EQ(req.rows[4].caption, "Farbe");
        // A typist who ignores the limit: 60 characters.
        *req.rows[0].text = std::string(60, 'x');
        *req.rows[2].text = "Courier New";
        *req.rows[2].size = 40;
        *req.rows[3].style = 2 | 4;
        *req.rows[4].colour = 0x00FF00;
        return 1;
    });
    EXPECT_EQ(t.EditProperties(), 1);
    // Sixty typed characters are cut to 50. Size 40 is stored as the height as is, and style 2|4
    // gives 6.
    EXPECT_EQ(t.Text, std::string(50, 'x'));
    EXPECT_EQ(t.Font.Name, "Courier New");
    EXPECT_EQ(t.Font.Height, 40);
    EXPECT_EQ(t.Font.Style, 6);
    EXPECT_EQ(t.Font.Color, 0x00FF00u);
    EXPECT_EQ(repaints, 1);
}

TEST(TextLabel, CancelKeepsTheTextAndStillRepaints)
{
    TText t;
    t.Text = "keep";
    int repaints = 0;
    t.OnNeuZeichnen = [&](TText*) { ++repaints; };
    DialogAnswer answer([](TPropRequest& req) { return 2; });
    // The cancel code 2 is passed through and the text stays, yet one repaint still happens.
    EXPECT_EQ(t.EditProperties(), 2);
    EXPECT_EQ(t.Text, "keep");
    EXPECT_EQ(t.Font.Height, 27);   // the height becomes the size the dialog showed
    EXPECT_EQ(repaints, 1);
}

TEST(TextLabel, TextIsCutToFiftyCharactersNotBytes)
{
    TText t;
    std::string umlauts;
    for (int i = 0; i < 60; ++i)
        umlauts += "\xC3\xBC";   // ü
    // SetText cuts by characters: 50 of the 60 two-byte ü, which is the first 100 bytes.
    t.SetText(umlauts);
    EXPECT_EQ(t.Text, umlauts.substr(0, 100));
    TStream s;
    TWriter w(s);
    t.SaveToStream(w);
    // Saved in Windows-1252: length 50, each ü the single byte 0xFC.
    EXPECT_EQ(s.bytes()[2 + 43], 50);
    EXPECT_EQ(s.bytes()[2 + 44], 0xFC);
}

// Every display element by its class name: a record read back as written,
// and a record cut short fails with a stream error instead of reading on.
#include "panel/base/ElementRegistry.h"
#include "panel/base/FP_Element.h"
#include "panel/controls/PanelDisplayClasses.h"

#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "panel/controls/DisplayElement.h"
#include "platform/Filer.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vk;

namespace {

// The seven display element classes both tests walk through, each created by its class name.
const char* const kClasses[] = {"TMeter",  "TLEDBAR",     "TLeuchtbalken",  "TCounter",
                                "T7Segment", "THexDisplay", "TASCII_Display"};

// Writes the whole record through WriteData into a fresh stream and returns its bytes, so records
// can be compared byte for byte.
std::vector<uint8_t> DisplayRecordsSave(const TFP_Element& e)
{
    TStream st;
    TWriter w(st);
    e.WriteData(w);
    return st.bytes();
}

TEST(DisplayRecords, ReadBackAsWrittenAndCutShortFailsClearly)
{
    SetUiLanguage(1);
    RegisterPanelDisplayClasses();
    TManualTickTimers manual;
    for (const char* cls : kClasses) {
        SCOPED_TRACE(cls);
        auto e = CreateElementByName(cls);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->ClassName(), cls);
        e->SetHint("hint of " + std::string(cls));
        const auto bytes = DisplayRecordsSave(*e);
        auto back = CreateElementByName(cls);
        {
            TStream st(bytes, false);
            TReader r(st);
            // Reading as version 46 must use up the record exactly; writing the result again must
            // then give the same bytes.
            back->ReadData(r, 46);
            EXPECT_EQ(st.remaining(), 0u);
        }
        EXPECT_EQ(back->Hint, e->Hint);
        EXPECT_EQ(back->size(), e->size());
        EXPECT_EQ(DisplayRecordsSave(*back), bytes);
        // Cut inside the element's own fields.
        TStream base;
        TWriter bw(base);
        // Only the base part is written here, so bytes.size() minus base.size() is the length of
        // the element's own fields: a 60-byte record with a 40-byte base gives cuts of 1 and 10
        // bytes, both inside those fields.
        e->TFP_Element::WriteData(bw);
        for (size_t cut : {size_t(1), (bytes.size() - base.size()) / 2}) {
            // Drops cut bytes from the end of the record.
            std::vector<uint8_t> shortened(bytes.begin(), bytes.end() - long(cut));
            auto victim = CreateElementByName(cls);
            TStream st(shortened, false);
            TReader r(st);
            // A shortened record must raise StreamError rather than return with fields partly
            // read.
            EXPECT_THROW(victim->ReadData(r, 46), StreamError) << "cut " << cut;
        }
    }
    SetUiLanguage(0);
}

TEST(DisplayRecords, DialogsAnswerOkAndCancelAndTakeTheHintOnOk)
{
    SetUiLanguage(0);
    RegisterPanelDisplayClasses();
    TManualTickTimers manual;
    bool ok = true;
    // The hook acts as the user: it puts "new hint" into the field showing "old hint", presses OK
    // or Cancel as the ok flag says, and returns 1 or 2.
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TDefault_Dlg&>(d);
        // The newest hint field: rows of an earlier fill may not be deleted yet.
        QLineEdit* hint = nullptr;
        // When several fields match, the last one found is kept.
        for (QLineEdit* e : d.findChildren<QLineEdit*>())
            if (e->text() == "old hint")
                hint = e;
        if (hint)
            hint->setText("new hint");
        if (ok)
            dlg.OKBtn->click();
        else
            dlg.CancelBtn->click();
        return ok ? 1 : 2;
    };
    for (const char* cls : kClasses) {
        SCOPED_TRACE(cls);
        auto e = CreateElementByName(cls);
        e->userEdit = true;
        e->SetHint("old hint");
        ok = false;
        // Cancel returns 2 and keeps the hint; OK returns 1 and takes the new one.
        EXPECT_EQ(e->EditProperties(), 2);
        EXPECT_EQ(e->Hint, "old hint");
        ok = true;
        EXPECT_EQ(e->EditProperties(), 1);
        EXPECT_EQ(e->Hint, "new hint");
        // OK without a change keeps every setting, also defaults beyond a
        // spin box's usual range.
        auto fresh = CreateElementByName(cls);
        fresh->userEdit = true;
        // A fresh element accepted unchanged must write the same record as before the dialog.
        const auto before = DisplayRecordsSave(*fresh);
        EXPECT_EQ(fresh->EditProperties(), 1);
        EXPECT_EQ(DisplayRecordsSave(*fresh), before);
    }
    // Cleared so the hook does not reach later tests.
    DialogHooks().RunModal = nullptr;
}

} // namespace

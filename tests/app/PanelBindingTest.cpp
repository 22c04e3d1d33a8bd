// The binding of a sheet's components to panel elements, on a designer that
// no window shows: what it needs of the window comes through its view.
#include "app/PanelBinding.h"
#include "app/Frontpl.h"
#include "core/ClassRegistry.h"
#include "core/Makro.h"
#include "core/Schaltung.h"
#include "panel/base/FP_Designer.h"
#include "panel/base/PanelTestParts.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace vk {
namespace {

class TTestView : public TDesignerView {
public:
    std::string PanelCaption(int panel) const override { return "panel " + std::to_string(panel); }
    TRect PlaceOnParent(TDesign& d) const override
    {
        return &d == lifted ? place : TRect{d.x(), d.y(), d.x() + d.width(), d.y() + d.height()};
    }
    void DesignerRemoving(TDesign& d) override { removing.push_back(&d); }

    TDesign* lifted = nullptr;
    TRect place;
    std::vector<TDesign*> removing;
};

TEST(PanelBindingTest, WindowPartsComeThroughTheView)
{
    RegisterCoreClasses();
    RegisterPanelElementClasses();
    test::RegisterTestPanelClasses();
    TDesign root(nullptr);
    TTestView view;
    TPanelBinding binding(root, view);
    SetPanelSeam(&binding);
    TPlatine sheet;
    binding.AttachSheet(sheet);

    // The element info names the panel by the view's caption.
    auto& lamp = static_cast<TIOBauteil&>(sheet.AddObject(CreateObjectByName("TTestLampBT")));
    TFP_Element* e = binding.CreateComponentElement(lamp, *binding.DesignerOf(sheet));
    ASSERT_TRUE(e);
    e->SetFrontplattenNR(2);
    std::string tab, hint;
    bool adjustable = false;
    ASSERT_TRUE(binding.ElementInfo(lamp, tab, hint, adjustable));
    EXPECT_EQ(tab, "panel 2");

    // A macro panel the window has lifted out keeps its place in its parent.
    auto& m = static_cast<TMakro&>(sheet.AddObject(CreateObjectByName("TMakro")));
    m.EnsureSheet(sheet);
    TDesign* md = binding.EnsureMacroDesign(m, &sheet);
    md->setGeometry(1, 2, 30, 40);
    view.lifted = md;
    view.place = {100, 120, 190, 190};
    TMacroPanelRecord rec;
    binding.FillPanelRecord(m, rec);
    EXPECT_EQ(std::make_tuple(rec.Left, rec.Top, rec.Width, rec.Height), std::make_tuple(100, 120, 90, 70));

    // Before the macro's designer is freed, the view lets go of it.
    const size_t before = root.ElementList.size();
    sheet.DeleteObject(&m);
    EXPECT_EQ(view.removing, std::vector<TDesign*>{md});
    EXPECT_EQ(root.ElementList.size(), before - 1);

    // The binding uninstalls itself as the sheet's panel side.
    sheet.Objects.clear();
    {
        TPanelBinding other(root, view);
        SetPanelSeam(&other);
    }
    EXPECT_EQ(PanelSeam(), nullptr);
}

} // namespace
} // namespace vk

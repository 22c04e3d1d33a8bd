/*
 * Gives front-panel components their body colours and a hint that adds the element's quoted hint,
 * and links a component with its element both ways; AttachFrontElement also names the element
 * after the component and hands it to the designer before linking.
 */
#include "panel/base/Bt_Front.h"

#include "panel/base/FP_Element.h"

namespace vk {

TBTFront::TBTFront()
{
    // Components with a panel element get their own body colours.
    TopColour = 0xEAEAEA;      // (234, 234, 234)
    BottomColour = 0xCAA0A0;   // (160, 160, 202)
    HelpContext = 17900;
}

std::string TBTFront::GetHintText() const
{
    std::string text = TIOBauteil::GetHintText();
    if (FrontElement && !FrontElement->Hint.empty())
        text += "\r\"" + FrontElement->Hint + "\"";
    return text;
}

void LinkFrontElement(TIOBauteil& component, TFP_Element& element)
{
    component.SetFrontElement(&element);
    element.OwnerComponent = &component;
}

void AttachFrontElement(TIOBauteil& component, TFP_Element& element, TDesign* designer)
{
    element.ElementName = component.Name();
    element.Designer = designer;
    LinkFrontElement(component, element);
}

} // namespace vk

/*
 * Registers the input controls: each element type through RegisterElementClass and each component
 * type through RegisterClass, in the alternating order below.
 */
#include "panel/controls/InputClasses.h"

#include "panel/base/ElementRegistry.h"
#include "core/ClassRegistry.h"
#include "panel/controls/BT_HEX_Eingabe.h"
#include "panel/controls/BT_NumEingabe.h"
#include "panel/controls/BT_SetListe.h"
#include "panel/controls/BT_String_Edit.h"
#include "panel/controls/BT_Tastatur.h"
#include "panel/controls/Bt_Auswahlliste.h"

namespace vk {

// RegisterPanelControlClasses calls this with the other families; the list holds six element types
// and six component types.
void RegisterInputClasses()
{
    RegisterElementClass<TNumEingabe>();
    RegisterClass<TBTNumEingabe>();
    RegisterElementClass<TFP_Str_Edit>();
    RegisterClass<TBTStrEdit>();
    RegisterElementClass<TTastatur>();
    RegisterClass<TBTTastatur>();
    RegisterElementClass<THexInput>();
    RegisterClass<TBTHexInput>();
    RegisterElementClass<TAuswahlliste>();
    RegisterClass<TBTAuswahlliste>();
    RegisterElementClass<TSetliste>();
    RegisterClass<TBTSetliste>();
}

} // namespace vk

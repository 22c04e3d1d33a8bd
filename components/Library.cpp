/*
 * Brings together the registration of the component groups in one call. Each included header
 * declares one group's registration function, and RegisterComponentClasses calls them one after
 * another in a fixed order, so a single call at start-up puts all these groups in the class
 * registry. The function keeps no state and returns nothing; a new group joins the library once
 * its header is included here and its registration call is added to the list.
 */
#include "components/Library.h"

#include "components/Amplifiers.h"
#include "components/AnalogMux.h"
#include "components/AnalogSwitching.h"
#include "components/BT_Formel.h"
#include "components/Arithmetic.h"
#include "components/BT_Hotkey_Empfangen.h"
#include "components/BT_Korrekturtabelle.h"
#include "components/BT_Mittelwert.h"
#include "components/Controllers.h"
#include "components/Converters.h"
#include "components/Counters.h"
#include "components/Decoders.h"
#include "components/DigitalBlocks.h"
#include "components/FileComponents.h"
#include "components/Gates.h"
#include "components/I2C_Master.h"
#include "components/JumpTarget.h"
#include "components/Generators.h"
#include "components/Memory.h"
#include "components/NonLinear.h"
#include "components/RandomVcc.h"
#include "components/Recorders.h"
#include "components/Registers.h"
#include "components/SampleRate.h"
#include "components/ShiftRegisters.h"
#include "components/SimChecks.h"
#include "components/Strings.h"
#include "components/StrConvert.h"
#include "components/SystemBlocks.h"
#include "components/Timing.h"
#include "components/BT_DLL.h"
#include "components/BT_Email_Senden.h"
#include "components/BT_EXE.h"
#include "components/SystemInfo.h"
#include "components/Bt_sendmessage.h"
#include "components/BT_Hotkey_Senden.h"
#include "components/BT_Audio_Trigger.h"

namespace vk {

// Each call below registers the classes of one group; the calls run in the order written.
void RegisterComponentClasses()
{
    RegisterGateClasses();
    RegisterClockAndTimingClasses();
    RegisterFlipFlopAndCounterClasses();
    RegisterDigitalBlockClasses();
    RegisterArithmeticClasses();
    RegisterConverterClasses();
    RegisterControlClasses();
    RegisterStringClasses();
    RegisterAnalogSwitchingClasses();
    RegisterStrConvertClasses();
    RegisterSystemBlockClasses();
    RegisterHotkeyReceiverClasses();
    RegisterNonLinearClasses();
    RegisterAnalogMuxClasses();
    RegisterControllerClasses();
    RegisterRegisterClasses();
    RegisterShiftRegisterClasses();
    RegisterDecoderClasses();
    RegisterRandomAndVccClasses();
    RegisterJumpTargetClasses();
    RegisterGeneratorClasses();
    RegisterMeanValueClasses();
    RegisterCorrectionTableClasses();
    RegisterAmplifierClasses();
    RegisterSimCheckClasses();
    RegisterFileClasses();
    RegisterRecorderClasses();
    RegisterFormulaClasses();
    RegisterMemoryClasses();
    RegisterI2cClasses();
    RegisterUserLibraryClasses();
    RegisterMailSenderClasses();
    RegisterProgramStartClasses();
    RegisterSystemInfoClasses();
    RegisterMessageSenderClasses();
    RegisterHotkeySenderClasses();
    RegisterAudioTriggerClasses();
}

} // namespace vk

#include "comm/CommRegister.h"

#include "comm/IO_MIDI.h"
#include "comm/IO_ModbusTCP.h"
#include "comm/IO_SORVEK_BRENO18_NET.h"
#include "comm/io_SORVEK_Multi.h"
#include "comm/io_TCP.h"
#include "hardware/core/InterfaceRegistry.h"

namespace vk {

void RegisterCommInterfaceClasses()
{
    // Stored class names: append only, never rename.
    RegisterInterfaceClass<TTCP>();
    RegisterInterfaceClass<TPureTCP>();
    RegisterInterfaceClass<TModbus_ReadCoils>();
    RegisterInterfaceClass<TModbus_ReadDiscreteInputs>();
    RegisterInterfaceClass<TModbus_ReadRegs>();
    RegisterInterfaceClass<TModbus_ReadInputRegs>();
    RegisterInterfaceClass<TModbus_WriteSingleCoil>();
    RegisterInterfaceClass<TModbus_WriteSingleReg>();
    RegisterInterfaceClass<TModbus_WriteCoils>();
    RegisterInterfaceClass<TModbus_WriteRegs>();
    RegisterInterfaceClass<TSORVEK_Multi>();
    RegisterInterfaceClass<TSORVEK_BRENO18_NET>();
    RegisterInterfaceClass<TMIDIInterface>();
    RegisterInterfaceClass<TMIDIReceiveInterface>();
    RegisterInterfaceClass<TMIDIThruInterface>();
}

} // namespace vk

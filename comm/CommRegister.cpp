/*
 * Registers the folder's network, Modbus TCP and RTU, MIDI and OPC interface classes with the
 * interface registry, one RegisterInterfaceClass call per class. It also hands component
 * registration to RegisterDdeClasses. The two functions are independent of each other; each only
 * forwards to the registry helpers.
 */
#include "comm/CommRegister.h"

#include "comm/BT_DDE.h"

#include "comm/IO_MIDI.h"
#include "comm/IO_ModbusTCP.h"
#include "comm/IO_ModbusRTU.h"
#include "comm/IO_MODBUS_LIST.h"
#include "comm/IO_SORVEK_AUX_NET.h"
#include "comm/IO_SORVEK_BRENO18_NET.h"
#include "comm/IO_SORVEK_DURIX18.h"
#include "comm/IO_SORVEK_FREQ_NET.h"
#include "comm/IO_SORVEK_ROTAN3_NET.h"
#include "comm/io_sorvek_FreqCounter.h"
#include "comm/io_SORVEK_INCR.h"
#include "comm/io_SORVEK_KALO12.h"
#include "comm/io_SORVEK_Multi.h"
#include "comm/io_OPC_DA2_Client.h"
#include "comm/io_Pollin_AVR_NET_IO.h"
#include "comm/io_TCP.h"
#include "comm/io_Teracom_CW100.h"
#include "hardware/framework/InterfaceRegistry.h"

namespace vk {

void RegisterCommInterfaceClasses()
{
    // Stored class names: append only, never rename.
    RegisterInterfaceClass<TTCP>();
    RegisterInterfaceClass<TPureTCP>();
    // The eight Modbus TCP classes follow the function order 01, 02, 03, 04, 05, 06, 15, 16. This
    // is the same order as the function list of the request editor.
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
    RegisterInterfaceClass<TSORVEK_Incr>();
    RegisterInterfaceClass<TSORVEK_ROTAN3_NET>();
    RegisterInterfaceClass<TSorvekFreq>();
    RegisterInterfaceClass<TSorvekFreqNet>();
    RegisterInterfaceClass<TSORVEK_AUX_NET>();
    RegisterInterfaceClass<TNetAVRTCP>();
    RegisterInterfaceClass<TCW100>();
    RegisterInterfaceClass<TCW110>();
    RegisterInterfaceClass<TCW112>();
    RegisterInterfaceClass<TCW180>();
    RegisterInterfaceClass<TCW181>();
    RegisterInterfaceClass<TCW121>();
    RegisterInterfaceClass<TCW122>();
    RegisterInterfaceClass<TCW240B>();
    RegisterInterfaceClass<TMIDIInterface>();
    RegisterInterfaceClass<TMIDIReceiveInterface>();
    RegisterInterfaceClass<TMIDIThruInterface>();
    // The RTU classes repeat the same eight functions in the same order as the TCP block above.
    RegisterInterfaceClass<TModbusRTU_ReadCoils>();
    RegisterInterfaceClass<TModbusRTU_ReadDiscreteInputs>();
    RegisterInterfaceClass<TModbusRTU_ReadRegs>();
    RegisterInterfaceClass<TModbusRTU_ReadInputRegs>();
    RegisterInterfaceClass<TModbusRTU_WriteSingleCoil>();
    RegisterInterfaceClass<TModbusRTU_WriteSingleReg>();
    RegisterInterfaceClass<TModbusRTU_WriteCoils>();
    RegisterInterfaceClass<TModbusRTU_WriteRegs>();
    RegisterInterfaceClass<TModbusList>();
    RegisterInterfaceClass<TOPC_DA2_ReadClient>();
    RegisterInterfaceClass<TOPC_DA2_WriteClient>();
    RegisterInterfaceClass<TSORVEK_KALO12>();
    RegisterInterfaceClass<TSORVEK_KALO12NET>();
    RegisterInterfaceClass<TSORVEK_DURIX18>();
}

void RegisterCommComponentClasses()
{
    RegisterDdeClasses();
}

} // namespace vk

/*
 * Makes each USB-side driver's interface class known to the interface registry, one
 * RegisterInterfaceClass call per class, all from the single list in RegisterUsbInterfaceClasses.
 * The included headers supply those classes, and several headers supply more than one. For
 * example, io_BMC_memADDA.h gives TBMCMEMADFO, TBMCMEMADDA and TBMC_USB_AD12. Only interfaces
 * appear in the list. The modules shown here build their ports in their own constructors, so ports
 * such as TBMCMEMADFO_Relais or TCH341APort are never registered themselves.
 */
#include "hardware/usb/UsbRegister.h"

#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/usb/HidMeters.h"
#include "hardware/usb/IO_BMC_LIBADX.h"
#include "hardware/usb/IO_BMC_PC20.h"
#include "hardware/usb/IO_BMC_USB_AD16f.h"
#include "hardware/usb/IO_ELV_BAT.h"
#include "hardware/usb/IO_EasyBus.h"
#include "hardware/usb/IO_HygroSens_USB.h"
#include "hardware/usb/IO_LabJack_U12.h"
#include "hardware/usb/IO_MEMPIO.h"
#include "hardware/usb/IO_SORVEK_USBKAP9.h"
#include "hardware/usb/IO_Toradex_Oak_Sensors.h"
#include "hardware/usb/IO_USB_CompuLab.h"
#include "hardware/usb/IO_USB_Serai812.h"
#include "hardware/usb/Io_Fischertechnik_RoboInterface.h"
#include "hardware/usb/Io_Phidgets_IFK.h"
#include "hardware/usb/Io_USB_Warrior.h"
#include "hardware/usb/Io_joyst.h"
#include "hardware/usb/io_BMC_memADDA.h"
#include "hardware/usb/io_CH341A.h"
#include "hardware/usb/io_DT_OpenLayer.h"
#include "hardware/usb/io_Deditec.h"
#include "hardware/usb/io_ELV_FTDI.h"
#include "hardware/usb/io_ETDL.h"
#include "hardware/usb/io_LabJack.h"
#include "hardware/usb/io_Meilhaus_IDS.h"
#include "hardware/usb/io_PMD_31xx.h"
#include "hardware/usb/io_PMD_RL_Temp.h"
#include "hardware/usb/io_PMD_USB.h"
#include "hardware/usb/io_Quancom.h"
#include "hardware/usb/io_SORVEK_ADC.h"
#include "hardware/usb/io_SORVEK_ADC_PT100.h"
#include "hardware/usb/io_SORVEK_DAC.h"
#include "hardware/usb/io_SORVEK_TQB.h"
#include "hardware/usb/io_TCTEC.h"
#include "hardware/usb/io_UniversalLib.h"
#include "hardware/usb/io_Velleman_K8055_USB.h"
#include "hardware/usb/io_Velleman_K8061_USB.h"
#include "hardware/usb/io_Voltcraft_AD_USB.h"

namespace vk {

// Stored class names: append only, never rename.
void RegisterUsbInterfaceClasses()
{
    RegisterInterfaceClass<TJoystick>();
    RegisterInterfaceClass<TGamePad>();
    RegisterInterfaceClass<THID_DMM>();
    RegisterInterfaceClass<TK8055>();
    RegisterInterfaceClass<TK8061>();
    RegisterInterfaceClass<TSuper4Rel>();
    RegisterInterfaceClass<TTop16>();
    RegisterInterfaceClass<TELV_CSI8>();
    RegisterInterfaceClass<TUIO88>();
    RegisterInterfaceClass<TUAD8>();
    RegisterInterfaceClass<TUDA7>();
    RegisterInterfaceClass<THT_USB_REL>();
    RegisterInterfaceClass<THT_USB_32In32Out>();
    RegisterInterfaceClass<THT_USB_8841>();
    RegisterInterfaceClass<TELV_BAT>();
    RegisterInterfaceClass<TOak_Feuchte>();
    RegisterInterfaceClass<TOak_Pressure>();
    RegisterInterfaceClass<TOak_Lux>();
    RegisterInterfaceClass<TOak_Distance>();
    RegisterInterfaceClass<TOak_Motion>();
    RegisterInterfaceClass<TOak_420mA>();
    RegisterInterfaceClass<TOak_Tilt>();
    RegisterInterfaceClass<TOak_MagR>();
    RegisterInterfaceClass<TOak_Relais>();
    RegisterInterfaceClass<TOak_10V>();
    RegisterInterfaceClass<TOak_OptoIn>();
    RegisterInterfaceClass<TOak_DIO>();
    RegisterInterfaceClass<TOak_Acc>();
    RegisterInterfaceClass<TVoltcraft_AD_USB3>();
    RegisterInterfaceClass<TVoltcraft_AD_USB4>();
    RegisterInterfaceClass<TLabJack_U12>();
    RegisterInterfaceClass<TPhidgets_IFK>();
    RegisterInterfaceClass<TPhidgets_TEMP>();
    RegisterInterfaceClass<TPhidgets_ACCEL>();
    RegisterInterfaceClass<TPhidgets_Encoder>();
    RegisterInterfaceClass<TPhidgets_Servo>();
    RegisterInterfaceClass<TPhidgets_AdvancedServo>();
    RegisterInterfaceClass<TPhidgets_Spatial>();
    RegisterInterfaceClass<TPhidgets_Motor>();
    RegisterInterfaceClass<TCompulab_USB>();
    RegisterInterfaceClass<TSerai812_USB>();
    RegisterInterfaceClass<TRoboInterface>();
    RegisterInterfaceClass<TDEDITEC_ReadDI>();
    RegisterInterfaceClass<TDEDITEC_WriteDO>();
    RegisterInterfaceClass<TDEDITEC_WriteDA>();
    RegisterInterfaceClass<TDEDITEC_ReadAD>();
    RegisterInterfaceClass<TDEDITEC_Timeout>();
    RegisterInterfaceClass<TDEDITEC_SpecialCmd>();
    RegisterInterfaceClass<TDEDITEC_GetCounter>();
    RegisterInterfaceClass<TQuancom_USBREL8>();
    RegisterInterfaceClass<TQuancom_ReadDI>();
    RegisterInterfaceClass<TQuancom_WriteDO>();
    RegisterInterfaceClass<TQuancom_WriteDA>();
    RegisterInterfaceClass<TQuancom_ReadAD>();
    RegisterInterfaceClass<TQuancom_SpecialFunc>();
    RegisterInterfaceClass<TWarrior>();
    RegisterInterfaceClass<TWarrior56>();
    RegisterInterfaceClass<TEasyBus>();
    RegisterInterfaceClass<TETDL_ReadDI>();
    RegisterInterfaceClass<TETDL_WriteDO>();
    RegisterInterfaceClass<TETDL_ReadAI>();
    // TCH341A creates its one parameter port in its constructor, so that port has no entry of its
    // own here.
    RegisterInterfaceClass<TCH341A>();
    RegisterInterfaceClass<TUSBKAP9>();
    RegisterInterfaceClass<TSORVEK_DAC>();
    RegisterInterfaceClass<TSORVEK_ADC>();
    RegisterInterfaceClass<TSORVEK_ADC_PT100>();
    RegisterInterfaceClass<TSORVEK_TQB>();
    RegisterInterfaceClass<TBMC_LIBADX>();
    RegisterInterfaceClass<TBMC_AD25A>();
    RegisterInterfaceClass<TBMCMEMPIO>();
    RegisterInterfaceClass<TBMCUSBPIO>();
    // The two BMC analog modules register under their kClassName strings "TBMCMEMADFO" and
    // "TBMCMEMADDA", which are also what their ClassName methods return.
    RegisterInterfaceClass<TBMCMEMADFO>();
    RegisterInterfaceClass<TBMCMEMADDA>();
    // TBMC_USB_AD12 derives from TBMCMEMADDA but still needs its own line: it reports its own
    // class name, "TBMC_USB_AD12", and a registration of the base class would not cover it.
    RegisterInterfaceClass<TBMC_USB_AD12>();
    RegisterInterfaceClass<TBMC_PC20>();
    RegisterInterfaceClass<TAD16f>();
    RegisterInterfaceClass<TPMD_31xx>();
    RegisterInterfaceClass<TULInterface>();
    RegisterInterfaceClass<TOpenLayer_AD>();
    RegisterInterfaceClass<TOpenLayer_DA>();
    RegisterInterfaceClass<TOpenLayer_DIN>();
    RegisterInterfaceClass<TOpenLayer_DOUT>();
    RegisterInterfaceClass<TOpenLayer_CT>();
    RegisterInterfaceClass<TIDSInterface>();
    RegisterInterfaceClass<TPMD1008>();
    RegisterInterfaceClass<TPMD1208LS>();
    RegisterInterfaceClass<TPMD1208FS>();
    RegisterInterfaceClass<TPMD1408FS>();
    RegisterInterfaceClass<TPMD1608>();
    RegisterInterfaceClass<TPMD1024>();
    RegisterInterfaceClass<TPMD_Temp>();
    RegisterInterfaceClass<TPMD_RL5201>();
    RegisterInterfaceClass<TPMD_RL5203>();
    RegisterInterfaceClass<TPMD_RLTempAI>();
    RegisterInterfaceClass<TLabJack_UE9>();
    RegisterInterfaceClass<TLabJack_UE9_Timer_Counter>();
    RegisterInterfaceClass<TLabJack_U3>();
    RegisterInterfaceClass<TLabJack_U6>();
}

} // namespace vk

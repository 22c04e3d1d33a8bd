#include "hardware/usb/UsbRegister.h"

#include "hardware/core/InterfaceRegistry.h"
#include "hardware/usb/io_Velleman_K8055_USB.h"
#include "hardware/usb/IO_Velleman_K8056_Relaiskarte.h"
#include "hardware/usb/io_Velleman_K8061_USB.h"
#include "hardware/usb/io_Velleman_K8000.h"
#include "hardware/usb/io_ELV_FTDI.h"
#include "hardware/usb/io_TCTEC.h"
#include "hardware/usb/IO_HT_Sensors.h"
#include "hardware/usb/IO_HygroSens_USB.h"
#include "hardware/usb/Io_hytec.h"
#include "hardware/usb/io_Hygrotec_Relaiskarte.h"
#include "hardware/usb/IO_ELV_BAT.h"
#include "hardware/usb/IO_LabJack_U12.h"
#include "hardware/usb/Io_Phidgets_IFK.h"
#include "hardware/usb/io_Voltcraft_AD_USB.h"
#include "hardware/usb/IO_Toradex_Oak_Sensors.h"
#include "hardware/usb/IO_USB_CompuLab.h"
#include "hardware/usb/IO_USB_Serai812.h"
#include "hardware/usb/IO_Ravar_USB_IO24_II.h"
#include "hardware/usb/io_Fischertechnik_Intelligent_Interface.h"
#include "hardware/usb/Io_Fischertechnik_RoboInterface.h"
#include "hardware/usb/io_Deditec.h"
#include "hardware/usb/io_Quancom.h"
#include "hardware/usb/Io_USB_Warrior.h"
#include "hardware/usb/IO_EasyBus.h"
#include "hardware/usb/io_ETDL.h"
#include "hardware/usb/io_CH341A.h"
#include "hardware/usb/IO_SORVEK_USBKAP9.h"
#include "hardware/usb/io_SORVEK_DAC.h"
#include "hardware/usb/io_SORVEK_ADC_PT100.h"
#include "hardware/usb/io_SORVEK_TQB.h"
#include "hardware/usb/io_sorvek_USB_Relaiskarte.h"

namespace vk {

// Stored class names: append only, never rename.
void RegisterUsbInterfaceClasses()
{
    RegisterInterfaceClass<TK8055>(); // Velleman
    RegisterInterfaceClass<TK8056>();
    RegisterInterfaceClass<TK8061>();
    RegisterInterfaceClass<TK8000>();
    RegisterInterfaceClass<TK8000N>();
    RegisterInterfaceClass<TSuper4Rel>(); // FTDI modules
    RegisterInterfaceClass<TTop16>();
    RegisterInterfaceClass<TELV_CSI8>();
    RegisterInterfaceClass<TUIO88>();
    RegisterInterfaceClass<TUAD8>();
    RegisterInterfaceClass<TUDA7>();
    RegisterInterfaceClass<THT_Temp16>(); // HYGROSENS
    RegisterInterfaceClass<THT_Feuchte>();
    RegisterInterfaceClass<THT_Wetter>();
    RegisterInterfaceClass<THygrotecInterface>();
    RegisterInterfaceClass<TWatchdogRel>();
    RegisterInterfaceClass<THT_USB_REL>();
    RegisterInterfaceClass<THT_USB_32In32Out>();
    RegisterInterfaceClass<THT_USB_8841>();
    RegisterInterfaceClass<TELV_BAT>(); // HID devices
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
    RegisterInterfaceClass<TVoltcraft_AD_USB3>(); // devices behind control libraries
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
    RegisterInterfaceClass<TCompulab_USB>(); // boards behind their own device driver
    RegisterInterfaceClass<TSerai812_USB>();
    RegisterInterfaceClass<TRavar_USB_IO24>(); // I/O boards, fischertechnik, DEDITEC, Quancom
    RegisterInterfaceClass<TFT_Intelligent>();
    RegisterInterfaceClass<TFT_IntelligentExtension>();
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
    RegisterInterfaceClass<TCH341A>(); // CH341 bridge family
    RegisterInterfaceClass<TUSBKAP9>();
    RegisterInterfaceClass<TSORVEK_DAC>();
    RegisterInterfaceClass<TSORVEK_ADC>();
    RegisterInterfaceClass<TSORVEK_ADC_PT100>();
    RegisterInterfaceClass<TSORVEK_TQB>();
    RegisterInterfaceClass<TSorvekRelais>();
}

} // namespace vk

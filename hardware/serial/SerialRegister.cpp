/*
 * Registers the interface class of each serial driver with the interface registry at start-up, one
 * RegisterInterfaceClass call per class. The headers above supply each class passed as a template
 * argument. A driver class that has no call in this list is not registered.
 */
#include "hardware/serial/SerialRegister.h"

#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/serial/ByteModules.h"
#include "hardware/serial/ChromoFlex.h"
#include "hardware/serial/ComConverters.h"
#include "hardware/serial/FramedModules.h"
#include "hardware/serial/IO_AN80.h"
#include "hardware/serial/IO_BK1856D.h"
#include "hardware/serial/IO_Com_D.h"
#include "hardware/serial/IO_Digi35CPU.h"
#include "hardware/serial/IO_HT_Sensors.h"
#include "hardware/serial/IO_IBP.h"
#include "hardware/serial/IO_Kolter_USB.h"
#include "hardware/serial/IO_LCR4080.h"
#include "hardware/serial/IO_M232.h"
#include "hardware/serial/IO_MXG9810A.h"
#include "hardware/serial/IO_Motech_LPS305.h"
#include "hardware/serial/IO_PSVC.h"
#include "hardware/serial/IO_Ravar_USB_IO24_II.h"
#include "hardware/serial/IO_UserInterface.h"
#include "hardware/serial/IO_VMod.h"
#include "hardware/serial/IO_Velleman_K8056_Relaiskarte.h"
#include "hardware/serial/IO_Wetter.h"
#include "hardware/serial/IR365RF.h"
#include "hardware/serial/Io_com.h"
#include "hardware/serial/Io_dmm.h"
#include "hardware/serial/Io_hytec.h"
#include "hardware/serial/Io_rel.h"
#include "hardware/serial/MeterVariants.h"
#include "hardware/serial/ModulBus.h"
#include "hardware/serial/io_DLP_IO8.h"
#include "hardware/serial/io_DLP_IOR4.h"
#include "hardware/serial/io_ELV_SLA1.h"
#include "hardware/serial/io_Fischertechnik_Intelligent_Interface.h"
#include "hardware/serial/io_HTRONIC_Bluetooth.h"
#include "hardware/serial/io_Vmod_USB.h"
#include "hardware/serial/io_sorvek_USB_Relaiskarte.h"

namespace vk {

// Stored class names: append only, never rename.
void RegisterSerialInterfaceClasses()
{
    RegisterInterfaceClass<TComByteSenden>();
    RegisterInterfaceClass<TComBytefolgeSenden>();
    RegisterInterfaceClass<TComZahlSenden>();
    RegisterInterfaceClass<TComByteEmpfangen>();
    RegisterInterfaceClass<TComZahlEmpfangen>();
    RegisterInterfaceClass<TComControl>();
    RegisterInterfaceClass<TComStringSenden>();
    RegisterInterfaceClass<TComStringEmpfangen>();
    RegisterInterfaceClass<TComRequestResponse>();
    RegisterInterfaceClass<TCOM_D>();
    RegisterInterfaceClass<TSerRelais>();
    RegisterInterfaceClass<TRelaiskarte>();
    RegisterInterfaceClass<TDMMInterface>();
    RegisterInterfaceClass<TDMMStringInterface>();
    RegisterInterfaceClass<TSartoriusInterface>();
    RegisterInterfaceClass<TLCR4080>();
    RegisterInterfaceClass<TAN80>();
    RegisterInterfaceClass<TP500>();
    RegisterInterfaceClass<TMotech_LPS305>();
    RegisterInterfaceClass<TVoltcraft_MXG9810A>();
    RegisterInterfaceClass<TVoltcraft_Digi35CPU>();
    RegisterInterfaceClass<TK8056>();
    RegisterInterfaceClass<THT_Temp16>();
    RegisterInterfaceClass<THT_Feuchte>();
    RegisterInterfaceClass<THT_Wetter>();
    RegisterInterfaceClass<THygrotecInterface>();
    RegisterInterfaceClass<TRavar_USB_IO24>();
    RegisterInterfaceClass<TFT_Intelligent>();
    RegisterInterfaceClass<TFT_IntelligentExtension>();
    RegisterInterfaceClass<TSorvekRelais>();
    RegisterInterfaceClass<THTronic_BT_Modul>();
    RegisterInterfaceClass<THTronic_HB627>();
    RegisterInterfaceClass<THTronic_HB628>();
    RegisterInterfaceClass<TELV_SLA1>();
    RegisterInterfaceClass<TDLP_IOR4>();
    RegisterInterfaceClass<TAD210>();
    RegisterInterfaceClass<TWR64>();
    RegisterInterfaceClass<TRD30>();
    RegisterInterfaceClass<TRelInt>();
    RegisterInterfaceClass<TIR365RF>();
    RegisterInterfaceClass<TChromoFlex>();
    RegisterInterfaceClass<TCompuLab>();
    RegisterInterfaceClass<TSios>();
    RegisterInterfaceClass<THTronic_USB_Modul>();
    RegisterInterfaceClass<TELVInterface>();
    RegisterInterfaceClass<TCSI7002>();
    RegisterInterfaceClass<TIO88>();
    RegisterInterfaceClass<TM232>();
    RegisterInterfaceClass<TWettersensor>();
    RegisterInterfaceClass<TDLP_IO8>();
    RegisterInterfaceClass<TPSVC>();
    RegisterInterfaceClass<TIBP>();
    RegisterInterfaceClass<TUserInterface>();
    RegisterInterfaceClass<TBK1856D>();
    RegisterInterfaceClass<TPCEInterface>();
    RegisterInterfaceClass<TTrumeter>();
    RegisterInterfaceClass<TSerai18_API>();
    RegisterInterfaceClass<TSerai610_API>();
    RegisterInterfaceClass<TSerai812_API>();
    RegisterInterfaceClass<T8KanalInterface_API>();
    RegisterInterfaceClass<TADS12_API>();
    RegisterInterfaceClass<TLTC2400>();
    RegisterInterfaceClass<TVModul>();
    RegisterInterfaceClass<TVModulAD>();
    RegisterInterfaceClass<TMini_Counter>();
    RegisterInterfaceClass<TMini_DAC>();
    RegisterInterfaceClass<TMini_IO>();
    RegisterInterfaceClass<TMini_Proto>();
    RegisterInterfaceClass<TOpto4Out>();
    RegisterInterfaceClass<TOpto4In>();
    RegisterInterfaceClass<TVModulUSB>();
    RegisterInterfaceClass<TxcomUSB>();
    RegisterInterfaceClass<TVModulADUSB>();
    RegisterInterfaceClass<TMini_AD>();
}

} // namespace vk

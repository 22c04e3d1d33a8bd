/*
 * Registers the port-card driver classes, one template call per class, so that a stored class name
 * can be matched to its driver. Each class comes from one of the headers included above. The calls
 * follow the append-only rule stated below, so the list only ever grows at its end.
 */
#include "hardware/cards/CardsRegister.h"

#include "hardware/cards/ByteModules.h"
#include "hardware/cards/ChromoFlex.h"
#include "hardware/cards/ComConverters.h"
#include "hardware/cards/FramedModules.h"
#include "hardware/cards/IO_M232.h"
#include "hardware/cards/IO_Kolter_USB.h"
#include "hardware/cards/IO_VMod.h"
#include "hardware/cards/io_Vmod_USB.h"
#include "hardware/cards/IO_Wetter.h"
#include "hardware/cards/IR365RF.h"
#include "hardware/cards/ModulBus.h"
#include "hardware/cards/io_DLP_IO8.h"
#include "hardware/cards/io_DLP_IOR4.h"
#include "hardware/cards/io_ELV_SLA1.h"
#include "hardware/cards/io_HTRONIC_Bluetooth.h"
#include "hardware/cards/ElvCards.h"
#include "hardware/cards/IO_LCD.h"
#include "hardware/cards/IO_BK1856D.h"
#include "hardware/cards/IO_IBP.h"
#include "hardware/cards/IO_PSVC.h"
#include "hardware/cards/IO_UserInterface.h"
#include "hardware/cards/MeterVariants.h"
#include "hardware/cards/ElvLptModules.h"
#include "hardware/cards/KolterAD.h"
#include "hardware/cards/KolterCards.h"
#include "hardware/cards/IO_Meilhaus_8254_Counter.h"
#include "hardware/cards/IO_Meilhaus_ME4600.h"
#include "hardware/cards/IO_Meilhaus_ME9x.h"
#include "hardware/cards/IO_Meilhaus_Ports.h"
#include "hardware/cards/IO_WASCO_PCI.h"
#include "hardware/cards/IO_BMC_LIBADX.h"
#include "hardware/cards/IO_BMC_PC20.h"
#include "hardware/cards/IO_BMC_USB_AD16f.h"
#include "hardware/cards/IO_MEMPIO.h"
#include "hardware/cards/io_BMC_memADDA.h"
#include "hardware/cards/UartConverters.h"
#include "hardware/cards/io_DT_OpenLayer.h"
#include "hardware/cards/io_Meilhaus_IDS.h"
#include "hardware/cards/io_LabJack.h"
#include "hardware/cards/io_PMD_31xx.h"
#include "hardware/cards/io_PMD_RL_Temp.h"
#include "hardware/cards/io_PMD_USB.h"
#include "hardware/cards/io_UniversalLib.h"
#include "hardware/core/InterfaceRegistry.h"

namespace vk {

// Stored class names: append only, never rename.
void RegisterCardInterfaceClasses()
{
    // The classes from the ADA8 through the analyser and PCI analog card come first, followed by
    // the HTronic, ELV, DLP and relay modules and the remaining legacy cards up to TTrumeter.
    RegisterInterfaceClass<TADA8>();
    RegisterInterfaceClass<TADA162>();
    RegisterInterfaceClass<TDAC4>();
    RegisterInterfaceClass<TDAC416>();
    RegisterInterfaceClass<TPCIDigitalkarte>();
    RegisterInterfaceClass<TPIO32>();
    RegisterInterfaceClass<TOpto3>();
    RegisterInterfaceClass<TCounter1>();
    RegisterInterfaceClass<TAD12LC>();
    RegisterInterfaceClass<TADGVT>();
    RegisterInterfaceClass<TCSI7001>();
    RegisterInterfaceClass<TELVAnalyser>();
    RegisterInterfaceClass<TPCIAnalogkarte>();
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
    RegisterInterfaceClass<TLCD>();
    RegisterInterfaceClass<TPSVC>();
    RegisterInterfaceClass<TIBP>();
    RegisterInterfaceClass<TUserInterface>();
    RegisterInterfaceClass<TBK1856D>();
    RegisterInterfaceClass<TPCEInterface>();
    RegisterInterfaceClass<TTrumeter>();
    // The Wasco, Meilhaus and BMC drivers follow; these include the LIBADX-based TBMC_LIBADX and
    // TBMC_AD25A.
    RegisterInterfaceClass<TWasco>();
    RegisterInterfaceClass<TME1000>();
    RegisterInterfaceClass<TME94>();
    RegisterInterfaceClass<TME95>();
    RegisterInterfaceClass<TME96>();
    RegisterInterfaceClass<TME630>();
    RegisterInterfaceClass<TME1400>();
    RegisterInterfaceClass<TME8100>();
    RegisterInterfaceClass<TME8254>();
    RegisterInterfaceClass<TME4600>();
    RegisterInterfaceClass<TBMC_LIBADX>();
    RegisterInterfaceClass<TBMC_AD25A>();
    RegisterInterfaceClass<TBMCMEMPIO>();
    RegisterInterfaceClass<TBMCUSBPIO>();
    RegisterInterfaceClass<TBMCMEMADFO>();
    RegisterInterfaceClass<TBMCMEMADDA>();
    RegisterInterfaceClass<TBMC_USB_AD12>();
    RegisterInterfaceClass<TBMC_PC20>();
    RegisterInterfaceClass<TAD16f>();
    RegisterInterfaceClass<TSerai18>();
    RegisterInterfaceClass<TSerai610>();
    RegisterInterfaceClass<TSerai812>();
    RegisterInterfaceClass<T8KanalInterface>();
    RegisterInterfaceClass<TADS12>();
    // The _API classes are registered as names of their own, separate from TSerai18..TADS12 above,
    // so that a project storing either name finds a driver.
    RegisterInterfaceClass<TSerai18_API>();
    RegisterInterfaceClass<TSerai610_API>();
    RegisterInterfaceClass<TSerai812_API>();
    RegisterInterfaceClass<T8KanalInterface_API>();
    RegisterInterfaceClass<TADS12_API>();
    RegisterInterfaceClass<TLTC2400>();
    RegisterInterfaceClass<TVModul>();
    RegisterInterfaceClass<TVModulAD>();
    // Next come the PMD, Universal Library, Open Layers and IDS interfaces; each OpenLayer
    // subsystem (AD, DA, DIN, DOUT, CT) is its own class.
    RegisterInterfaceClass<TPMD_31xx>();
    RegisterInterfaceClass<TULInterface>();
    RegisterInterfaceClass<TOpenLayer_AD>();
    RegisterInterfaceClass<TOpenLayer_DA>();
    RegisterInterfaceClass<TOpenLayer_DIN>();
    RegisterInterfaceClass<TOpenLayer_DOUT>();
    RegisterInterfaceClass<TOpenLayer_CT>();
    RegisterInterfaceClass<TIDSInterface>();
    RegisterInterfaceClass<TMini_Counter>(); // Kolter mini USB modules
    RegisterInterfaceClass<TMini_DAC>();
    RegisterInterfaceClass<TMini_IO>();
    RegisterInterfaceClass<TMini_Proto>();
    RegisterInterfaceClass<TOpto4Out>();
    RegisterInterfaceClass<TOpto4In>();
    RegisterInterfaceClass<TVModulUSB>(); // VModul USB modules
    RegisterInterfaceClass<TxcomUSB>();
    RegisterInterfaceClass<TVModulADUSB>();
    RegisterInterfaceClass<TMini_AD>();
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
    // The LabJack classes come last; any new driver class is appended after them.
    RegisterInterfaceClass<TLabJack_UE9>();
    RegisterInterfaceClass<TLabJack_UE9_Timer_Counter>();
    RegisterInterfaceClass<TLabJack_U3>();
    RegisterInterfaceClass<TLabJack_U6>();
}

} // namespace vk

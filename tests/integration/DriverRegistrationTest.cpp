// Every driver class in the sources is registered by the program: a project
// names its interface by class name, and an unregistered driver would load as
// an unknown class.
#include "app/main/Program.h"
#include "hardware/framework/InterfaceRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

using namespace vk;

namespace {

// class -> base, from every header of the driver folders.
std::map<std::string, std::string> DriverClassBases()
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(VK_TEST_SOURCE_DIR).parent_path();
    const std::regex decl(R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(\w+))");
    // Drivers stamped by a macro name their base in the macro.
    const std::regex stamped(R"(VK_MODBUS_TCP_FUNCTION\((\w+),)");
    std::map<std::string, std::string> bases;
    for (const char* folder : {"hardware", "comm"})
        for (const auto& f : fs::recursive_directory_iterator(root / folder)) {
            if (f.path().extension() != ".h")
                continue;
            std::ifstream in(f.path());
            // Macro bodies (continued lines) declare no class of their own.
            std::string s, line;
            while (std::getline(in, line))
                if (line.empty() || line.back() != '\\')
                    s += line + '\n';
            for (std::sregex_iterator i(s.begin(), s.end(), decl), e; i != e; ++i)
                bases[(*i)[1]] = (*i)[2];
            for (std::sregex_iterator i(s.begin(), s.end(), stamped), e; i != e; ++i)
                bases[(*i)[1]] = "TModbusTCP";
        }
    return bases;
}

bool DerivesFrom(const std::map<std::string, std::string>& bases, std::string c, const std::string& root)
{
    for (int depth = 0; depth < 32 && bases.count(c); ++depth) {
        c = bases.at(c);
        if (c == root)
            return true;
    }
    return false;
}

} // namespace

TEST(DriverRegistration, EveryDriverClassInTheSourcesIsRegistered)
{
    RegisterAllClasses();
    // Shared bases of drivers; no project stores them.
    const std::set<std::string> bases{"TTVicInterface", "TKolterPortInterface", "TSerialInterface", "TModbusTCP",
                                      "TComInterface", "TJoystickInterfaceBase", "THIDInterface",
                                      "TSNMPC", "TTeracomSNMP", "TTeracomDevice", "TModbusRTU",
                                      "TDorvanNetInterface", "TDorvanSerialInterface", "TVellemanUsbInterface",
                                      "TOPC_DA2_Client", "TRelayByteModule", "TByteCommandModule",
                                      "TAckFramedModule", "TMeilhausCard", "TME9x", "TMEPortCard",
                                      "TLineModule", "TUartConverter", "TBmcModule", "TBmcAnalogModule",
                                      "TFTDIDevice", "TElvConverter", "TOpenLayerDevice", "TUsbHidDevice",
                                      "THID_OAK", "TVoltcraftAdUsb", "TPhidgets", "TBMC_Device",
                                      "TKolterUSBInterface", "THygroUsbBoard", "TCbwInterface",
                                      "TPMDUsbInterface", "TPMDModeInterface", "TLabJack",
                                      "TDEDITECInterface", "TQuancomInterface", "TETDLInterface",
                                      "TCH341Board"};
    const auto classes = DriverClassBases();
    std::vector<std::string> drivers, missing;
    for (const auto& [c, base] : classes)
        if (DerivesFrom(classes, c, "TIOInterface") && !bases.count(c)) {
            drivers.push_back(c);
            if (!IsInterfaceClassRegistered(c))
                missing.push_back(c);
        }
    // The scan itself works: it finds drivers of the core, the USB and the network folders.
    for (const char* known : {"TLPTInterface", "TK8055", "TPureTCP", "TModbus_WriteRegs", "TSORVEK_BRENO18_NET"})
        EXPECT_NE(std::find(drivers.begin(), drivers.end(), known), drivers.end()) << known;
    EXPECT_TRUE(missing.empty()) << "not registered: " << ::testing::PrintToString(missing);
}

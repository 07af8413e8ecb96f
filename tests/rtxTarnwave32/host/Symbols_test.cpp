// The shared library's dynamic symbol table holds exactly the documented functions.

#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Names of the defined global and weak symbols in an ELF64 file's .dynsym.
std::set<std::string> DefinedDynamicSymbols(const std::string& path)
{
    // A file that cannot be opened reads as empty and gives an empty set, so a wrong path fails
    // the comparison in the test.
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<char> file((std::istreambuf_iterator<char>(in)), {});
    std::set<std::string> names;
    if (file.size() < sizeof(Elf64_Ehdr))
        return names;
    Elf64_Ehdr header;
    // Headers and symbols are copied out with memcpy because offsets in a char buffer need not be
    // aligned for the ELF structures.
    std::memcpy(&header, file.data(), sizeof header);
    // The Elf64 structures below fit only the 64-bit class, so other files give an empty set.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return names;
    // The distance between section headers is taken from the file's own e_shentsize.
    auto section = [&](size_t index) {
        Elf64_Shdr s;
        std::memcpy(&s, file.data() + header.e_shoff + index * header.e_shentsize, sizeof s);
        return s;
    };
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM)
            continue;
        // For a symbol table, sh_link is the index of the section that holds its names.
        const Elf64_Shdr strings = section(symbols.sh_link);
        // Entry 0 of an ELF symbol table is reserved and names nothing.
        for (size_t k = 1; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, file.data() + symbols.sh_offset + k * sizeof symbol, sizeof symbol);
            // The binding is the upper half of st_info: 0x12 gives 1, which is STB_GLOBAL.
            const unsigned binding = ELF64_ST_BIND(symbol.st_info);
            // Undefined entries are symbols that the library takes from other libraries, so they
            // are not part of its interface.
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
                continue;
            names.insert(file.data() + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

// The sets must be equal, so a helper that becomes visible by accident fails the test just as a
// missing function does. A new export has to be added to this list too.
TEST(ExportedSymbols, ExactlyTheDocumentedFunctions)
{
    const std::set<std::string> documented = {
        "rtxDll_GetVersion",
        "rtxDll_IsInitialized",
        "rtxDll_Initialize",
        "rtxDll_DeInitialize",
        "rtxGetErrorState",
        "rtxInterface_ScanForDevices",
        "rtxInterface_GetInfo",
        "rtxInterface_UnplugDetectionStart",
        "rtxInterface_UnplugDetectionStop",
        "rtxInterface_UnplugDetected",
        "rtxDevice_Open",
        "rtxDevice_IsOpen",
        "rtxDevice_Close",
        "rtxDevice_InitHardware",
        "rtxDevice_GetInfo",
        "rtxConfig_RxMode",
        "rtxConfig_TxMode",
        "rtxConfig_ThresholdLevel",
        "rtxConfig_LinkFailureLimit",
        "rtxConfig_SearchTimeout",
        "rtxConfig_PairingSensitivity",
        "rtxConfig_SearchRatio",
        "rtxRX_GetState",
        "rtxRX_ChannelReset",
        "rtxRX_ChannelSetProfile",
        "rtxRX_ChannelGetProfile",
        "rtxRX_ChannelSetID",
        "rtxRX_ChannelGetID",
        "rtxRX_ChannelGetState",
        "rtxRX_ChannelStart",
        "rtxRX_ChannelStop",
        "rtxRX_ChannelSendMessage",
        "rtxRX_ChannelSendMessageData",
        "rtxRX_ChannelRequestDownload",
        "rtxRX_ChannelClear",
        "rtxRX_GetData",
        "rtxRX_GetMessageData",
        "rtxRX_GetDownload",
        "rtxTX_GetState",
        "rtxTX_Start",
        "rtxTX_Stop",
        "rtxTX_WriteData",
        "rtxTX_SetStandbyInfo",
        "rtxTX_GetMessage",
        "rtxTX_GetMessageData",
        "rtxService_CfgMemWrite",
        "rtxService_CfgMemRead",
        "rtxService_MemoryRead",
        "rtxService_MemoryWrite",
        "rtxService_SetDeviceType",
        "rtxService_TestSendCmd",
        "rtxService_TestModeSet",
        "rtxService_InvokeBsl",
    };
    EXPECT_EQ(DefinedDynamicSymbols(RTX_LIBRARY_FILE), documented);
}

} // namespace

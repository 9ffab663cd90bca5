// Fuzz target: the synthesizer's INI file (startup bank, skin paths, controller map)
// through the POSIX profile reader and writer. The input is the file. Every mapped
// controller is then played; a key written to the file must read back, and must not
// change what the other sections say.
#include "os/profile.h"
#include "synth_instance.h"

namespace {

synth::Halvorik& Instance()
{
    static synth::Halvorik* plug = fuzz::MakeSynth(false);
    return *plug;
}

struct Config {
    std::string bank;
    std::array<std::string, synth::Synth::kSkinBitmaps> skins;
    std::array<int32_t, synth::Synth::kMappableControllers> map;
    bool operator==(const Config&) const = default;
};

Config Read(synth::Halvorik& plug)
{
    plug.controllerMap.fill(-1);
    plug.ReadConfiguration();
    return {plug.startupBankPath, plug.skinPaths, plug.controllerMap};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::HandleSeedFlag(argc, argv, [](auto seed) {
        synth::Halvorik& plug = Instance();
        plug.startupBankPath = "/home/user/banks/My Bank.fxb";
        plug.skinPaths[0] = "C:\\skins\\back.png";
        for (int cc = 0; cc < synth::Synth::kMappableControllers; cc += 7)
            plug.controllerMap[static_cast<size_t>(cc)] = (cc * 13) % 60;
        plug.WriteConfiguration();
        seed(0, fuzz::ReadFile(plug.iniPath));
        std::string crlf;
        for (char c : fuzz::ReadFile(plug.iniPath))
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        seed(0, crlf);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    synth::Halvorik& plug = Instance();
    fuzz::WriteFile(plug.iniPath, data, size);
    const Config config = Read(plug);
    std::vector<std::pair<int, int>> controllers;
    for (int cc = 0; cc < synth::Synth::kMappableControllers; ++cc)
        if (config.map[static_cast<size_t>(cc)] != -1)
            controllers.emplace_back(cc, (cc * 37) % 128);
    fuzz::RenderNote(plug, controllers);
    fuzz::RequireSaneStore(plug);

    // The writer on the same file: the new key reads back, the rest stays as it was.
    if (size <= os::kMaxProfileFileBytes &&
        os::writeProfileString("Fuzz Check", "Written", "value 1", plug.iniPath)) {
        fuzz::Require(os::getProfileString("Fuzz Check", "Written", "", 64, plug.iniPath) == "value 1",
                      "a written key does not read back");
        fuzz::Require(Read(plug) == config, "writing one key changed other sections");
        fuzz::Require(os::writeProfileString("Fuzz Check", "Written", std::nullopt, plug.iniPath),
                      "a written key cannot be deleted");
        fuzz::Require(Read(plug) == config, "deleting one key changed other sections");
    }
    return 0;
}

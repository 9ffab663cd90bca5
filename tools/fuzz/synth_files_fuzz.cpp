// Fuzz target: the synthesizer's program (.fxp) and bank (.fxb) file readers and the
// factory-bank parser. First byte: 0 program file, 1 bank file, 2 factory bank. A
// refused file changes nothing, except a float-form bank, which keeps the records
// read before the damaged one.
#include "os/resources.h"
#include "synth/program_files.h"
#include "synth_instance.h"

namespace {

synth::Halvorik& Instance()
{
    static synth::Halvorik* plug = fuzz::MakeSynth(false);
    return *plug;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::HandleSeedFlag(argc, argv, [](auto seed) {
        synth::Halvorik& plug = Instance();
        const fuzz::fs::path program = fuzz::Scratch() / "seed.fxp";
        const fuzz::fs::path bank = fuzz::Scratch() / "seed.fxb";
        plug.SaveProgramFile(program.string());
        plug.SaveBankFile(bank.string());
        seed(0, fuzz::ReadFile(program));
        seed(1, fuzz::ReadFile(bank));
        const auto factory =
            os::findResource(synth::Halvorik::kFactoryBankType, synth::Halvorik::kFactoryBankName);
        const std::string floatBank(reinterpret_cast<const char*>(factory.data), factory.size);
        seed(1, floatBank);
        seed(2, floatBank);
        // One record of the float bank is a float-form program file.
        seed(0, floatBank.substr(synth::fxfile::kBankHeaderBytes, synth::fxfile::kFloatRecordBytes));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || data[0] > 2)
        return 0;
    synth::Halvorik& plug = Instance();
    const fuzz::SynthSnapshot before = fuzz::Snapshot(plug);
    if (data[0] == 2) {
        std::vector<uint8_t> bytes(data + 1, data + size);
        plug.ParseFactoryBank(bytes.data(), bytes.size());
    } else {
        const fuzz::fs::path path = fuzz::Scratch() / "input";
        fuzz::WriteFile(path, data + 1, size - 1);
        const bool bank = data[0] == 1;
        const bool ok = bank ? plug.LoadBankFile(path.string()) : plug.LoadProgramFile(path.string());
        const bool floatBank = bank && size >= 13 &&
                               synth::fxfile::ReadBigEndian32(data + 1 + synth::fxfile::kFormAt) ==
                                   synth::fxfile::kBankFloatMagic;
        if (!ok && !floatBank)
            fuzz::Require(fuzz::Snapshot(plug) == before, "a refused file changed the programs or values");
    }
    fuzz::RequireSaneStore(plug);
    fuzz::RenderNote(plug);
    return 0;
}

// Fuzz target: the synthesizer's host chunks through the dispatcher's effSetChunk.
// First byte: bit 0 set for a program chunk, bit 1 set for the host with the vendor
// callbacks. A refused bank chunk (result 0) must change nothing; a program's state that
// ends early is read as far as it goes, as projects saved by older versions rely on.
#include "synth_instance.h"

namespace {

synth::Halvorik* Instance(bool vendor)
{
    static synth::Halvorik* plain = fuzz::MakeSynth(false);
    static synth::Halvorik* withVendor = fuzz::MakeSynth(true);
    return vendor ? withVendor : plain;
}

std::string GetChunk(synth::Halvorik& plug, bool program)
{
    AEffect* e = plug.GetAEffect();
    void* data = nullptr;
    const VstIntPtr size = e->dispatcher(e, effGetChunk, program ? 1 : 0, 0, &data, 0.0f);
    return size > 0 && data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : "";
}

// Whether effSetChunk takes the bank path: the bank index and a header of the current
// version (anything else is read as one program's state).
bool IsBankChunk(bool program, const std::vector<uint8_t>& chunk)
{
    if (program || chunk.size() < 8 || std::memcmp(chunk.data(), "tffp", 4) != 0)
        return false;
    const uint32_t version =
        chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<uint32_t>(chunk[7]) << 24;
    return static_cast<int32_t>(version) >= iplug::IPlugBase::kChunkVersion;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::HandleSeedFlag(argc, argv, [](auto seed) {
        for (const bool vendor : {false, true}) {
            synth::Halvorik& plug = *Instance(vendor);
            const uint8_t v = vendor ? 2 : 0;
            seed(v | 1, GetChunk(plug, true));
            seed(v, GetChunk(plug, false));
            seed(v | 1, GetChunk(plug, true).substr(8)); // a state without the header
        }
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool program = (data[0] & 1) != 0;
    synth::Halvorik& plug = *Instance((data[0] & 2) != 0);
    AEffect* e = plug.GetAEffect();
    const fuzz::SynthSnapshot before = fuzz::Snapshot(plug);
    // A copy of exactly the input's size, so a read past its end is seen.
    std::vector<uint8_t> chunk(data + 1, data + size);
    const VstIntPtr result =
        e->dispatcher(e, effSetChunk, program ? 1 : 0, static_cast<VstIntPtr>(chunk.size()),
                      chunk.empty() ? nullptr : chunk.data(), 0.0f);
    if (result == 0 && IsBankChunk(program, chunk))
        fuzz::Require(fuzz::Snapshot(plug) == before, "a refused chunk changed the programs or values");
    fuzz::RequireSaneStore(plug);
    fuzz::RenderNote(plug);
    return 0;
}

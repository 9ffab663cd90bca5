// "vsthost info": identity, flags, pins, latency, programs and the parameter table.
#include "cli.h"
#include "commands.h"

#include <cinttypes>
#include <cstdio>

namespace vsthost {

namespace {

std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

// Pin labels are fixed-size fields that a plug-in may fill without a terminator, so reading stops
// at the field's length.
std::string bounded(const char* s, size_t maxLen)
{
    std::string out;
    for (size_t i = 0; i < maxLen && s[i]; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        out += (c < 32 || c == 127) ? '?' : static_cast<char>(c);
    }
    return out;
}

// Each pin is queried separately. A zero answer means the plug-in gives no properties for that
// pin, and the loop moves on to the next one.
void printPins(Host& host, VstInt32 opcode, int count, const char* title)
{
    std::printf("%s\n", title);
    for (int i = 0; i < count; ++i) {
        // Room behind the record for a plug-in that writes more than it should.
        struct {
            VstPinProperties pin;
            char slack[256];
        } buf{};
        if (!host.dispatch(opcode, i, 0, &buf.pin)) {
            std::printf("  %d: not provided\n", i);
            continue;
        }
        const VstInt32 f = buf.pin.flags;
        std::string names;
        if (f & kVstPinIsActive)
            names += " active";
        if (f & kVstPinIsStereo)
            names += " stereo";
        if (f & kVstPinUseSpeaker)
            names += " speaker";
        // Flag names are collected with a leading space each, and c_str() + 1 skips the first one:
        // " active stereo" prints as "active stereo".
        std::printf("  %d: label %s short %s flags 0x%" PRIX32 " (%s) arrangement %" PRId32 "\n", i,
                    quoted(bounded(buf.pin.label, kVstMaxLabelLen)).c_str(),
                    quoted(bounded(buf.pin.shortLabel, kVstMaxShortLabelLen)).c_str(),
                    static_cast<std::uint32_t>(f), names.empty() ? "" : names.c_str() + 1,
                    buf.pin.arrangementType);
    }
}

} // namespace

// Options are parsed before the plug-in is loaded, so a usage error never loads it. Without a rate
// given, the session opens at 44100. The identity is printed first. Latency is then measured with
// the plug-in switched on and back off, and the record is rechecked before its counts bound the
// pin and program loops. The parameter table is printed last, sampled at the --at values.
int runInfo(const std::vector<std::string>& argv)
{
    std::vector<OptionSpec> specs = kCommonOptions;
    specs.push_back({"at", true});
    Args args;
    std::string error;
    if (!args.parse(argv, specs, error))
        return usageError(error);
    if (args.positional().size() != 1)
        return usageError("info takes one plug-in file");
    CommonOptions common;
    if (!parseCommon(args, common, error))
        return usageError(error);
    std::vector<double> at;
    if (args.has("at") && !parseNumberList(args.value("at"), at))
        return usageError("--at takes a list of numbers like 0,0.25,1");

    Session session;
    if (!session.open(args.positional()[0], common, common.sampleRate > 0 ? common.sampleRate : 44100.0,
                      error))
        return failure(error);
    Host& host = session.host();
    AEffect* e = host.effect();

    std::printf("effect name:    %s\n", quoted(host.text(effGetEffectName)).c_str());
    std::printf("vendor:         %s\n", quoted(host.text(effGetVendorString)).c_str());
    std::printf("product:        %s\n", quoted(host.text(effGetProductString)).c_str());
    std::printf("vendor version: %" PRIdPTR "\n", host.dispatch(effGetVendorVersion));
    std::printf("unique id:      '%s' (%" PRId32 ")\n", fourCharacters(e->uniqueID).c_str(), e->uniqueID);
    std::printf("version:        %" PRId32 "\n", e->version);
    std::printf("vst version:    %" PRIdPTR "\n", host.dispatch(effGetVstVersion));
    const VstIntPtr category = host.dispatch(effGetPlugCategory);
    std::printf("category:       %s (%" PRIdPTR ")\n", categoryName(category), category);
    std::printf("flags:          0x%08" PRIX32 " %s\n", static_cast<std::uint32_t>(e->flags),
                flagNames(e->flags).c_str());
    std::printf("inputs:         %" PRId32 "\n", e->numInputs);
    std::printf("outputs:        %" PRId32 "\n", e->numOutputs);
    const VstInt32 latency = e->initialDelay;
    // The plug-in is switched on only to read its latency, then switched off again, so it is left
    // off afterwards.
    host.dispatch(effMainsChanged, 0, 1);
    // Some plug-ins settle their latency only when switched on.
    const VstInt32 activeLatency = e->initialDelay;
    host.dispatch(effMainsChanged, 0, 0);
    if (activeLatency == latency)
        std::printf("latency:        %" PRId32 "\n", latency);
    else
        std::printf("latency:        %" PRId32 " (%" PRId32 " when on)\n", latency, activeLatency);
    std::printf("tail:           %" PRIdPTR "\n", host.dispatch(effGetTailSize));
    // The mains switch may have changed the channel or program counts, and those counts bound the
    // loops below.
    if (!host.checkRecord(error))
        return failure(error);
    printPins(host, effGetInputProperties, e->numInputs, "input pins:");
    printPins(host, effGetOutputProperties, e->numOutputs, "output pins:");

    std::printf("can do:\n");
    for (const char* what : {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent",
                             "receiveVstTimeInfo", "offline", "midiProgramNames", "bypass"}) {
        char buf[64];
        // The name is copied into a writable buffer because the dispatcher takes a non-const
        // pointer.
        std::snprintf(buf, sizeof buf, "%s", what);
        std::printf("  %s: %" PRIdPTR "\n", what, host.dispatch(effCanDo, 0, 0, buf));
    }

    std::printf("programs:       %" PRId32 " (current %" PRIdPTR ")\n", e->numPrograms,
                host.dispatch(effGetProgram));
    // checkRecord keeps numPrograms within 0 and kMaxPrograms, which bounds this loop.
    for (int i = 0; i < e->numPrograms; ++i)
        std::printf("  %d: %s\n", i, quoted(host.text(effGetProgramNameIndexed, i)).c_str());
    printParameters(host, at);

    if (!session.finish(error))
        return failure(error);
    return kExitOk;
}

} // namespace vsthost

// The library entry of the synthesizer: VSTPluginMain and its older name main.
#include "os/lock.h"
#include "synth/halvorik.h"

#include <memory>

#if defined(_WIN32)
// Exported through vstplugin.def, which also gives the name main.
#define HALVORIK_EXPORT
#else
#define HALVORIK_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

HALVORIK_EXPORT AEffect* VST_CALLBACK VSTPluginMain(audioMasterCallback host)
{
    // Instances are created one at a time, whichever threads the host uses.
    os::ScopedLock creation(os::creationLock());
    try {
        auto plug = std::make_unique<synth::Halvorik>(host);
        for (int i = 0; i < plug->NumPrograms(); ++i) {
            iplug::StoredProgram& program = *plug->GetProgram(i);
            if (program.initialised)
                continue;
            program.initialised = true;
            program.name = "Empty";
            program.state.Clear();
            plug->SerializeParams(program.state);
        }
        AEffect* effect = plug->GetAEffect();
        if (effect->numPrograms < 1)
            effect->numPrograms = 1;
        plug.release(); // the host owns it now, until effClose
        return effect;
    } catch (...) {
        return nullptr;
    }
}

#if !defined(_WIN32)
// The symbol "main" cannot be written as a C++ name; an asm label gives it.
HALVORIK_EXPORT AEffect* halvorikMainAlias(audioMasterCallback host) __asm__("main");
AEffect* halvorikMainAlias(audioMasterCallback host)
{
    return VSTPluginMain(host);
}
#endif

} // extern "C"

// The library entry of every plug-in built on AudioEffect: VSTPluginMain and its
// older name main. Each plug-in defines createEffectInstance.
#include "audioeffect.h"

#if defined(_WIN32)
// Exported through vstplugin.def, which also gives the name main.
#define VST_ENTRY_EXPORT
#else
#define VST_ENTRY_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

VST_ENTRY_EXPORT AEffect* VST_CALLBACK VSTPluginMain(audioMasterCallback audioMaster)
{
    // A host that answers version 0 (or gives no callback) cannot drive a 2.4 plug-in.
    if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    try {
        AudioEffect* effect = createEffectInstance(audioMaster);
        return effect ? effect->getAeffect() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

#if !defined(_WIN32)
// The symbol "main" cannot be written as a C++ name; an asm label gives it.
VST_ENTRY_EXPORT AEffect* vstPluginMainAlias(audioMasterCallback audioMaster) __asm__("main");
AEffect* vstPluginMainAlias(audioMasterCallback audioMaster)
{
    return VSTPluginMain(audioMaster);
}
#endif

} // extern "C"

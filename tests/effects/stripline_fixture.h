// The channel strip's tests on the shared effect rig: its plug-in made at a rate
// with settings, and the rig's renders and signals.
#pragma once

#include "effect_rig.h"
#include "effects/stripline/plugin.h"

#include <memory>

namespace striptests {

using namespace fxrig;

inline std::unique_ptr<stripline::Plugin> makePlugin(float rate = 44100.0f, const Settings& settings = {})
{
    return fxrig::makePlugin<stripline::Plugin>(rate, settings);
}

} // namespace striptests

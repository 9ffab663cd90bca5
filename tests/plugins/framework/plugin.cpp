// The framework's test effect.
#include "plugin.h"

namespace fxtest {

Plugin::Plugin(audioMasterCallback audioMaster, const fx::EffectInfo& info)
    : fx::PluginBase(audioMaster, info, kParams)
{
    watchTransport = true;
    attachEditor(new TestEditor(this));
}

void Plugin::setSampleRate(float sampleRate)
{
    fx::PluginBase::setSampleRate(sampleRate);
    bypass.setSampleRate(sampleRate);
    gain.setSampleRate(sampleRate);
}

void Plugin::resetRunningState()
{
    ++resets;
    // Recording how many blocks had begun when the reset ran lets the tests place the reset
    // relative to the first block.
    blocksBegunAtReset = blocksBegun;
    gain.requestJump();
}

void Plugin::onTransportStart()
{
    ++transportStarts;
}

void Plugin::beginBlock(int sampleFrames)
{
    ++blocksBegun;
    lastBlockFrames = sampleFrames;
}

void Plugin::processSample(float* left, float* right, float* aux1, float* aux2, int frame)
{
    ++framesSeen;
    const float dryLeft = *left;
    const float dryRight = *right;
    // Same mapping as a drive: gain 0 to 1 becomes a factor of 0.1 to 10, with 0.5 giving 1.
    const float g = gain.process(fpm::pow(2.0f, (param(kGain) - 0.5f) * 2.0f * 3.321928f));
    float wetLeft = *left * g;
    float wetRight = *right * g;
    // The aux samples are added after the gain and are not scaled by it.
    if (param(kAuxMix) > 0.0f) {
        wetLeft += *aux1;
        wetRight += *aux2;
    }
    *left = wetLeft;
    *right = wetRight;
    // The crossfade blends the dry input with this wet result according to the bypass parameter.
    fx::crossfadeBypass(bypass, param(kBypass), dryLeft, dryRight, left, right);
    fx::PluginBase::processSample(left, right, aux1, aux2, frame);
}

void Plugin::endBlock()
{
    ++blocksEnded;
}

} // namespace fxtest

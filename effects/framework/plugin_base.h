// The base of every effect's Plugin: identity and pins, the parameter table and its
// host operations, the menu actions of parameter 1000, the settings flags, preset
// files, and the processing road that turns each host block into one processSample
// call per stereo frame with the optional hard clip as its last step.
//
// An effect's folder (effects/sieve/) declares in its own namespace (sieve::):
//   enum Param { kBypass, kCut, ..., kNumParams };
//   inline constexpr fx::EffectInfo kInfo{kNumParams, vstFourCC('-', 'Q', '^', 'D'), "MF Sieve", "q14",
//                                         "Sieve (*.q14)", 2};
//   inline constexpr fx::ParamInfo kParams[] = {{kBypass, "Bypass", L"Bypass", 0.0f, fx::formatSwitch}, ...};
//   static_assert(fx::isValidTable(kInfo, kParams));
//   class Plugin final : public fx::Road<Plugin>  // in plugin.h (effects/framework/road.h)
// whose constructor passes kInfo and kParams to its Road on PluginBase (on
// fx::MeteredPlugin for an effect with meters), sets forceHardClip or watchTransport
// where it needs them and ends with
//   attachEditor(new Editor(this, defaults.data(), scalingFactor, slowMeters));
// It overrides setSampleRate (its fx::SmootherBank's too), resetRunningState
// (jumpAllButBypass), processSample (ending with the bank's
// crossfadeBypass and PluginBase::processSample), endBlock (restoreNonFinite) and the
// other hooks it needs. effects/README.md has the whole recipe.
#pragma once

#include "audioeffectx.h"
#include "effects/framework/editor_link.h"
#include "effects/framework/effect_info.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fx {

// Module-wide (one per loaded deliverable): whether the editor window takes the
// keyboard focus from its host window under the mouse, so wheel messages reach the
// knobs. Every construction sets it to true and then applies the settings file.
extern std::atomic<bool> enableMouseWheel;

// Every effect's parameter 0 is its Bypass switch.
inline constexpr int kBypassIndex = 0;

// Results of loadPreset and savePreset.
inline constexpr int kPresetDone = 0;
inline constexpr int kPresetCannotOpen = 1;  // cannot open (or read, or write) the file
inline constexpr int kPresetWrongPlugin = 2; // the name does not end in "." + the extension

// Menu action codes, the value written to kMenuActionTag (truncated to an integer).
inline constexpr int kMenuSavePreset = 0;
inline constexpr int kMenuLoadPreset = 1;
inline constexpr int kMenuInitialize = 3;
inline constexpr int kMenuAbout = 5;

class PluginBase : public AudioEffectX
{
public:
    // One program, info.paramCount parameters; params and defaults come from the
    // table's defaults. Reads the settings file last.
    PluginBase(audioMasterCallback audioMaster, const EffectInfo& info, ParamTable table);

    // ---- the SDK's operations ----
    void suspend() override;
    void resume() override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) override;
    // 0 <= index < paramCount(): stores the value as it comes and shows it in the open editor;
    // kMenuActionTag: performs the menu action; anything else: nothing.
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    VstInt32 getProgram() override { return 0; }
    // Any index: program 0, all parameters applied again.
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    // The table's converter (a percentage without one) of the value as the law takes
    // it: lawValue, a switch's stored value. Bounded to kTextSize bytes.
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    bool canParameterBeAutomated(VstInt32 index) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool getInputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return kVendorVersion; }
    // Answers our host's request for the open editor's pixels (vstgui/editor_snapshot.h).
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    // Replacing the editor other than through attachEditor forgets the editor link.
    void setEditor(AEffEditor* newEditor) override;

    // ---- the framework's hooks, in the order of the road ----
    // setParameter(i, params[i]) for every parameter (so the open editor shows it),
    // then updateDisplay, then asks for resetRunningState.
    virtual void applyAllParameters();
    // What a reload does to the state that only the audio thread runs: smoother jumps
    // (all but the bypass), meters back to their reset values, LFO phases, hold
    // counters. applyAllParameters may come on any thread while a block runs, so it only
    // asks: the audio thread does this at the start of its next block, or the asking
    // thread at once while no audio runs (before the first resume, after suspend).
    // Overrides call their base's version first.
    virtual void resetRunningState() {}
    // The host's transport has just started (only with watchTransport).
    virtual void onTransportStart() {}
    virtual void beginBlock(int sampleFrames) {}
    // One stereo frame in place; aux1/aux2 are the sidechain inputs 3 and 4, or 0.
    // Every override ends by calling PluginBase::processSample: the hard clip.
    virtual void processSample(float* left, float* right, float* aux1, float* aux2, int frame)
    {
        if (!enableHardClip && !forceHardClip)
            return;
        *left = hardClip(*left);
        *right = hardClip(*right);
        *aux1 = hardClip(*aux1);
        *aux2 = hardClip(*aux2);
    }
    virtual void endBlock() {}
    // The start of a block, for the road and for a host that hands frames to
    // processSample itself (the tests): audio runs from here, a reload's pending resets,
    // the transport check, then beginBlock.
    void startBlock(int sampleFrames);
    // Metered effects hand out and reset a published meter value.
    virtual float getMeter(int index) { return 0.0f; }

    // ---- table, menu and presets ----
    int paramCount() const { return numParams; }
    const EffectInfo& effectInfo() const { return info; }
    const ParamInfo& paramInfo(int index) const { return table[static_cast<std::size_t>(index)]; }
    float param(int index) const { return params[index].load(std::memory_order_relaxed); }
    // A law's input (lawInput): the value limited to 0..1, the table's default when
    // it is not finite. The stored value stays as it came; texts show this one.
    float lawValue(int index) const { return lawValueOf(index, param(index)); }
    // The same of a value of the parameter read before.
    float lawValueOf(int index, float v) const { return lawInput(v, paramInfo(index).defaultValue); }
    // A switch is on above 0 (the bypass crossfade alone counts any other value than 0).
    bool isOn(int index) const { return param(index) > 0.0f; }

    // The clamp at +3 dBFS (1.41254, as the effects have always used it, not exactly
    // 10^(3/20)), as a maximum and a minimum without a branch. MAXSS takes its second
    // operand when the first is a NaN, so a NaN leaves as -1.41254; written out, as the
    // compiler would otherwise branch, and fold the maximum of a constant NaN the other
    // way.
    static constexpr float kHardClipLevel = 1.41254f;
    static float hardClip(float x)
    {
        constexpr float kLow = -kHardClipLevel, kHigh = kHardClipLevel;
        __asm__("maxss %[low], %[x]\n\tminss %[high], %[x]"
                : [x] "+x"(x)
                : [low] "xm"(kLow), [high] "xm"(kHigh));
        return x;
    }

    // A number for the host's process call now running, new at every call, 0 while none
    // runs (a frame handed to processSample directly): what the host answers once in a
    // call (its time info) need be asked only once in it.
    std::uint64_t callNumber() const { return currentCall; }

    // Defaults for every parameter, the program name "Default", then applyAllParameters.
    void initializeParameters();
    // Runs one menu action (the value of a write to kMenuActionTag). A value that is
    // not finite or does not fit an integer does nothing.
    void performMenuAction(float value);
    void showAbout();
    // "Key=value" lines with six decimals and CR LF ends, in table order, for the
    // parameters with a key.
    std::string buildPresetText() const;
    // Writes the preset beside the target, then replaces the target, so a failed
    // write (or close) leaves any earlier file as it was and returns 1. On success
    // the parameters are applied again (setProgram(0)).
    int savePreset(std::wstring_view path);
    // 2 for a path that does not end in "." + extension, 1 for a file that cannot be
    // read (or is larger than any preset), else parses it, applies it and returns 0.
    int loadPreset(std::wstring_view path, std::string_view extension);
    // Every parameter to its default, then the file's values for the keys it names
    // (the last line of a key counts); values are stored as they come.
    void parsePreset(std::string_view text);
    void showSavePresetDialog(const char* proposedName);
    void showLoadPresetDialog();
    // The settings file of the data folder into the flags below.
    void readSettings();

    // ---- state (floats and flags written whole; no locks) ----
    std::unique_ptr<std::atomic<float>[]> params; // current values, stored unclamped
    std::vector<float> defaults;
    char programName[kVstMaxProgNameLen + 1] = {};
    float scalingFactor = 1.0f;   // editor scale, 1.0..2.0 in steps of 1/8
    bool enableHardClip = true;   // clamp every frame at +3 dBFS
    bool enableSlowMeters = true; // slow meter fall in the editor
    bool forceHardClip = false;   // clamp whatever enableHardClip says (set by the effect)
    bool watchTransport = false;  // ask the transport once per block for onTransportStart

protected:
    // The frames of one process call, between beginBlock and endBlock: each through
    // processSample, called virtually. fx::Road overrides this with a loop compiled
    // for one effect, its processSample inlined.
    virtual void processFrames(float** inputs, float** outputs, VstInt32 sampleFrames);
    virtual void processFrames(double** inputs, double** outputs, VstInt32 sampleFrames);

    // The loop itself: `frame`(left, right, aux1, aux2, index) in place for every frame.
    // Every input of a frame is read before anything is written (the host may hand the
    // same buffers for input and output); double samples are rounded to float on the way
    // in, so the effects always compute in single precision. aux1 and aux2 are the
    // sidechain inputs 3 and 4, or 0 without a sidechain.
    template <class T, class Frame>
    void forEachFrame(T** inputs, T** outputs, VstInt32 sampleFrames, Frame&& frame)
    {
        if (info.numInputs == 4)
            frames<true>(inputs, outputs, sampleFrames, frame);
        else
            frames<false>(inputs, outputs, sampleFrames, frame);
    }

    // Hands the effect's editor to the SDK (which owns it and sets the has-editor
    // flag) and keeps its link. E derives from AEffEditor and EditorLink.
    template <class E> void attachEditor(E* newEditor)
    {
        setEditor(newEditor);
        editorLink = newEditor;
    }

    // The window that owns dialogs and message boxes: the editor's parent while it
    // is open, else none.
    os::WindowHandle ownerWindow();

private:
    template <class T> void processBlock(T** inputs, T** outputs, VstInt32 sampleFrames);
    template <bool Sidechain, class T, class Frame>
    static void frames(T** inputs, T** outputs, VstInt32 sampleFrames, Frame& frame)
    {
        const T* inLeft = inputs[0];
        const T* inRight = inputs[1];
        const T* inAux1 = Sidechain ? inputs[2] : nullptr;
        const T* inAux2 = Sidechain ? inputs[3] : nullptr;
        T* outLeft = outputs[0];
        T* outRight = outputs[1];
        for (VstInt32 i = 0; i < sampleFrames; ++i) {
            float left = static_cast<float>(inLeft[i]);
            float right = static_cast<float>(inRight[i]);
            float aux1 = 0.0f;
            float aux2 = 0.0f;
            if constexpr (Sidechain) {
                aux1 = static_cast<float>(inAux1[i]);
                aux2 = static_cast<float>(inAux2[i]);
            }
            frame(&left, &right, &aux1, &aux2, static_cast<int>(i));
            outLeft[i] = static_cast<T>(left);
            outRight[i] = static_cast<T>(right);
        }
    }
    bool editorIsOpen();
    // resetRunningState once for any number of requests since the last.
    void runPendingReset()
    {
        if (resetPending.load(std::memory_order_relaxed) && resetPending.exchange(false))
            resetRunningState();
    }

    const EffectInfo info;
    const ParamTable table;
    EditorLink* editorLink = nullptr;
    std::uint64_t callCount = 0;
    std::uint64_t currentCall = 0;
    std::atomic<bool> resetPending{false};
    // From resume, or from the first block a host runs without one, until suspend.
    std::atomic<bool> audioRunning{false};
};

} // namespace fx

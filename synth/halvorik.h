// The instrument: 64 voices, the global LFO, the output drive and equaliser, and the
// operations that join them to the host: reset, parameter changes, note allocation,
// the render loop with its 1 ms control tick and the repeat clock.
#pragma once

#include "iplug/igraphics.h"
#include "synth/engine/global_lfo.h"
#include "synth/engine/output_stages.h"
#include "synth/engine/params.h"
#include "synth/engine/voice.h"
#include "synth/synth.h"

#include <array>
#include <cstdint>
#include <limits>

namespace synth {

class Halvorik final : public Synth
{
public:
    static constexpr int32_t kVoices = Voice::kMaxVoices;
    static constexpr int32_t kCutoffGlideTicks = 100;
    // lastPpqPosition before the host's first: unequal to every position.
    static constexpr double kNoPosition = std::numeric_limits<double>::quiet_NaN();
    // A host position this close to our own count (relative) is the same position.
    static constexpr double kPositionTolerance = 1e-12;

    explicit Halvorik(audioMasterCallback host);
    ~Halvorik() override;

    void ResetEngine() override;
    void ParameterChanged(int index) override;
    void RenderDouble(double** outputs, int frames) override;
    void RenderFloat(float** outputs, int frames) override;
    void ProgramChanged() override;
    // Every control shows its parameter, and the program display is redrawn.
    void RedrawParameterControls() override;
    void AllNotesOff() override;
    void DefineParameters() override;

    // Both outputs overwritten with frames samples.
    void RenderBlockDouble(double** outputs, int32_t frames);
    void RenderBlockFloat(float** outputs, int32_t frames);

    void NoteOn(int32_t key, int32_t velocity);
    void NoteOff(int32_t key);
    // Applies the queued events whose time has come; at the start of every control tick.
    void DispatchMidiAtTick();

    // Lays out the editor: loads the 14 skin bitmaps and replaces every control. Runs
    // at construction and after "Reload Configuration", on the editor's thread.
    void BuildEditor();
    // A skin file named in the INI file, else the built-in PNG resource id.
    void LoadSkinBitmap(iplug::IBitmap& out, int32_t index, int32_t id, const char* name, int32_t frames);
    // Fills the programs from the startup bank, else the factory bank, and applies the
    // current one. With neither at hand the parameters keep their defaults, applied to
    // the engine; the entry then names every program "Empty".
    void LoadInitialBank();

    // The built-in factory bank: a float-form bank of 64 programs.
    static constexpr const char* kFactoryBankType = "PROGDATA";
    static constexpr const char* kFactoryBankName = "PROGINIT";

    // ---- engine ----
    VoiceContext context;
    Voice voices[kVoices];
    GlobalLfo lfo;
    DriveStage drive;
    EqBand eqBands[kEqBandCount];
    double eqGains[kEqBandCount] = {};
    bool eqActive[kEqBandCount] = {};
    int32_t voiceCount = 1;
    int32_t repeatMode = kRepeatNormal;
    double lfoFrequency = 5.5;
    double syncBeats = 0.25;
    double hostTempo = 120.0;
    double lastPpqPosition = kNoPosition;
    double hostPeriod = 0.0;
    double freePeriod = 0.0;
    double hostPosition = 0.0;
    double nextBoundary = 0.0;
    int32_t noteSerial = 0;
    double pitchBend = 0.0;
    double modWheel = 0.0;
    double smoothedCutoff = 1.0;
    int32_t cutoffGlideTicks = 0;
    double cutoffGlideStep = 0.0;
    int32_t baseCutoff = kPitchMax;
    std::array<iplug::IBitmap, kSkinBitmaps> bitmaps;

private:
    double EngineRate() const { return ClampSampleRate(GetSampleRate()); }
    void DispatchEvent(const MidiEvent& event);
    void UpdateRepeatPeriod();
    void UpdateHostSync();
    // The first boundary of the host grid at or after position.
    double FirstBoundaryFrom(double position) const;
    // Where a note starting now lies within the current host period, in samples.
    double PositionInHostPeriod() const;
    // Arms the held voices when a boundary falls on the next sample; returns how many
    // of frames to render before the next boundary and moves the position on by them.
    int32_t AdvanceHostGrid(int32_t frames);
    template <typename Sample> void RenderBlock(Sample** outputs, int32_t frames);
};

} // namespace synth

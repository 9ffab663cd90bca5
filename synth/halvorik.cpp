// The instrument's engine side: reset, parameter changes, voice allocation, MIDI
// dispatch at control ticks, the render loop and the repeat clock.
#include "synth/halvorik.h"

#include "iplug/icontrol.h"
#include "os/resources.h"
#include "synth/engine/params.h"
#include "synth/parameter_table.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {

int32_t ClampInt(double v, int32_t lo, int32_t hi)
{
    if (!(v >= lo))
        return lo;
    return v <= hi ? static_cast<int32_t>(v) : hi;
}

} // namespace

Halvorik::Halvorik(audioMasterCallback host) : Synth(host)
{
    // Wires the voices to this instance's tables at the initial rate before anything
    // reaches them.
    ResetEngine();
    DefineParameters();
    BuildEditor();
    LoadInitialBank();
}

Halvorik::~Halvorik()
{
    // Nothing the window does may reach the engine once it is gone.
    if (editor != nullptr)
        editor->CloseWindow();
}

void Halvorik::DefineParameters()
{
    DefineParameterTable(*this);
}

void Halvorik::LoadInitialBank()
{
    loadingInitialBank = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{loadingInitialBank};
    if (LoadBankFile(startupBankPath))
        return;
    // A startup bank that cannot be loaded is forgotten in memory (the INI file keeps it).
    startupBankPath.clear();
    const os::ResourceData factory = os::findResource(kFactoryBankType, kFactoryBankName);
    if (factory)
        ParseFactoryBank(factory.data, factory.size);
    else
        ApplyAllParameters(); // a build without the bank: the defaults, applied
}

void Halvorik::ResetEngine()
{
    os::ScopedLock hold(Lock());
    Synth::ResetEngine();
    baseCutoff = kPitchMax;
    cutoffGlideTicks = 0;
    cutoffGlideStep = 0.0;
    smoothedCutoff = 1.0;
    // No song position seen yet: the first one, 0 included, lays out the grid.
    lastPpqPosition = kNoPosition;
    hostPeriod = 0.0;
    modWheel = 0.0;
    pitchBend = 0.0;
    noteSerial = 0;
    const double rate = EngineRate();
    context.increments.Rebuild(rate);
    for (Voice& v : voices) {
        v.Connect(&context, &pitchBend, &modWheel, &lfo.output);
        v.SetSampleRate(rate);
    }
    for (int32_t j = 0; j < kEqBandCount; ++j) {
        eqBands[j].SetSampleRate(rate);
        eqBands[j].SetFrequency(kEqCentresHz[j]);
    }
}

void Halvorik::ParameterChanged(int index)
{
    os::ScopedLock hold(Lock());
    const iplug::Parameter* p = GetParam(index);
    if (p == nullptr)
        return;
    const double v = p->value;
    double voiceValue = v;
    switch (index) {
    case kParamVoices: {
        const int32_t n = 1 << ClampInt(v, 0, 6);
        if (n != voiceCount) {
            AllNotesOff();
            voiceCount = n;
            // Every parameter again, so the voices that now play have them all.
            for (int32_t i = 0; i < NumParams(); ++i)
                ParameterChanged(i);
            return;
        }
        break;
    }
    case kParamVolume:
        voiceValue = v * 0.5;
        break;
    case kParamFilterFreq:
        cutoffGlideTicks = kCutoffGlideTicks;
        cutoffGlideStep = (v - smoothedCutoff) / kCutoffGlideTicks;
        break;
    case kParamLfoFreq:
        lfo.SetFrequency(v);
        lfoFrequency = v;
        UpdateRepeatPeriod();
        break;
    case kParamRepeat:
        repeatMode = ClampInt(v, kRepeatNormal, kRepeatHost);
        UpdateRepeatPeriod();
        break;
    case kParamDrive:
        drive.SetDrive(v);
        break;
    case kParamSyncRate:
        syncBeats = SyncRateBeats(ClampInt(v, 0, kSyncRateChoices - 1));
        UpdateRepeatPeriod();
        break;
    default:
        if (index >= kParamEq100 && index < kParamEq100 + kEqBandCount) {
            const int32_t j = index - kParamEq100;
            if (v != eqGains[j]) {
                eqGains[j] = v;
                eqBands[j].SetGain(v);
            }
            eqActive[j] = v != 0.0;
        }
        break;
    }
    for (int32_t i = 0; i < voiceCount; ++i)
        voices[i].SetParameter(index, voiceValue);
}

void Halvorik::ProgramChanged()
{
    RedrawParameterControls();
}

void Halvorik::RedrawParameterControls()
{
    os::ScopedLock hold(Lock());
    Synth::RedrawParameterControls();
    if (presetMenuControl != nullptr)
        presetMenuControl->Redraw();
}

void Halvorik::UpdateRepeatPeriod()
{
    double period = hostPeriod;
    if (repeatMode == kRepeatFree) {
        freePeriod = EngineRate() / lfoFrequency;
        period = freePeriod;
    }
    if (period > 0.0)
        for (Voice& v : voices)
            v.repeatPeriod = period;
}

// ---- voice allocation ----

void Halvorik::NoteOn(int32_t key, int32_t velocity)
{
    heldKeys.Add(key);
    Voice* chosen = nullptr;
    for (int32_t i = 0; i < voiceCount && chosen == nullptr; ++i)
        if (voices[i].key == key)
            chosen = &voices[i];
    for (int32_t i = 0; i < voiceCount && chosen == nullptr; ++i)
        if (!voices[i].sounding && !voices[i].gate)
            chosen = &voices[i];
    if (chosen == nullptr) {
        chosen = &voices[0];
        for (int32_t i = 1; i < voiceCount; ++i)
            if (voices[i].serial < chosen->serial)
                chosen = &voices[i];
    }
    // Wraps instead of overflowing after 2^31 notes.
    noteSerial = static_cast<int32_t>(static_cast<uint32_t>(noteSerial) + 1u);
    UpdateRepeatPeriod();
    chosen->Trigger(key, velocity, noteSerial, PositionInHostPeriod());
}

void Halvorik::NoteOff(int32_t key)
{
    heldKeys.Remove(key);
    Voice& first = voices[0];
    if (voiceCount == 1 && first.key == key && (first.sounding || first.gate) && heldKeys.count > 0) {
        // One voice: it falls back to the highest key still held.
        first.Trigger(heldKeys.Highest(), first.velocity, first.serial, -1.0);
        return;
    }
    for (int32_t i = 0; i < voiceCount; ++i) {
        if (voices[i].key == key) {
            voices[i].Release();
            return;
        }
    }
}

void Halvorik::AllNotesOff()
{
    os::ScopedLock hold(Lock());
    heldKeys.Clear();
    for (Voice& v : voices) {
        v.sustain = false;
        v.Release();
    }
}

// ---- MIDI at control ticks ----

void Halvorik::DispatchMidiAtTick()
{
    midiQueue.DispatchTick(tickLength, [this](const MidiEvent& e) { DispatchEvent(e); });
}

void Halvorik::DispatchEvent(const MidiEvent& event)
{
    switch (event.status >> 4) {
    case 0x9:
        if (event.data2 > 0)
            NoteOn(event.data1, event.data2);
        else
            NoteOff(event.data1);
        break;
    case 0x8:
        NoteOff(event.data1);
        break;
    case 0xB:
        if (event.data1 == 1) {
            modWheel = event.data2 / 127.0;
        } else if (event.data1 == 64) {
            const bool down = event.data2 > 0;
            for (Voice& v : voices) {
                v.sustain = down;
                if (!down && !v.gate)
                    v.Release();
            }
        } else if (event.data1 < kMappableControllers) {
            const int32_t p = controllerMap[event.data1];
            if (p < 0 || p >= NumParams())
                break;
            const double n = event.data2 / 127.0;
            if (GetParamNormalized(p) == n)
                break;
            SetParameterFromEditor(p, n);
            if (GetEditor() != nullptr)
                GetEditor()->SetParameterFromPlug(p, n);
        }
        break;
    case 0xE:
        pitchBend = ((event.data2 - 64) * 128 + event.data1) / 8192.0;
        break;
    default: // channel pressure
        break;
    }
}

// ---- render loop and repeat clock ----

double Halvorik::FirstBoundaryFrom(double position) const
{
    // Always a whole number times the period, so a boundary falls on the same sample
    // however it was reached.
    double index = std::floor(position / hostPeriod);
    if (index * hostPeriod < position)
        index += 1.0;
    return index * hostPeriod;
}

double Halvorik::PositionInHostPeriod() const
{
    // A boundary on this very sample starts the period here.
    if (nextBoundary < hostPosition + 1.0)
        return std::max(0.0, hostPosition - nextBoundary);
    return hostPosition + hostPeriod - nextBoundary;
}

void Halvorik::UpdateHostSync()
{
    GetTime(transport);
    hostTempo = std::round(transport.tempo * 1000.0) * 0.001;
    if (transport.ppqPosition != lastPpqPosition) {
        if (hostTempo <= 0.0)
            hostTempo = 120.0;
        const double samplesPerBeat = 60.0 / hostTempo * EngineRate();
        hostPeriod = samplesPerBeat * syncBeats;
        if (hostPeriod > 0.0)
            for (Voice& v : voices)
                v.repeatPeriod = hostPeriod;
        const double position = transport.samplePosition >= 0.0 ? samplesPerBeat * transport.ppqPosition
                                                                : transport.samplePosition;
        const double moved = position - hostPosition;
        if (std::fabs(moved) < 0.5 * hostPeriod) {
            // The host went on from where the last block ended, give or take its clock:
            // the boundaries still to come are those from our own count on, so none
            // fires twice and none is skipped.
            nextBoundary = FirstBoundaryFrom(hostPosition);
            // Agreeing with our count but for the rounding of the host's beat position,
            // the count stays: whole samples keep the grid on the same samples for any
            // block size.
            if (std::fabs(moved) > kPositionTolerance * std::max(1.0, std::fabs(position)))
                hostPosition = position;
        } else {
            hostPosition = position;
            nextBoundary = FirstBoundaryFrom(position);
        }
    }
    lastPpqPosition = transport.ppqPosition;
}

int32_t Halvorik::AdvanceHostGrid(int32_t frames)
{
    double lead = nextBoundary - hostPosition;
    if (lead < 1.0) {
        // The boundary falls on this sample (or the host's clock has just passed it).
        for (int32_t i = 0; i < voiceCount; ++i)
            voices[i].ArmHostRepeat(lead);
        nextBoundary = FirstBoundaryFrom(hostPosition + 1.0);
        lead = nextBoundary - hostPosition;
    }
    // The samples before the next boundary go first, so it is armed on its own sample.
    int32_t piece = frames;
    if (lead >= 1.0 && lead < frames)
        piece = static_cast<int32_t>(lead);
    hostPosition += piece;
    return piece;
}

template <typename Sample> void Halvorik::RenderBlock(Sample** outputs, int32_t frames)
{
    if (outputs == nullptr || frames <= 0)
        return;
    Sample* out1 = outputs[0];
    Sample* out2 = outputs[1];
    for (int32_t i = 0; i < frames; ++i) {
        out1[i] = 0;
        out2[i] = 0;
    }
    if (repeatMode == kRepeatHost)
        UpdateHostSync();
    int32_t remaining = frames;
    while (remaining > 0) {
        int32_t b;
        if (samplesLeftInTick <= 0) {
            DispatchMidiAtTick();
            lfo.Tick(voices, voiceCount, repeatMode, freePeriod);
            if (cutoffGlideTicks > 0) {
                --cutoffGlideTicks;
                smoothedCutoff += cutoffGlideStep;
            }
            baseCutoff = static_cast<int32_t>(smoothedCutoff * kPitchMax);
            for (int32_t i = 0; i < voiceCount; ++i)
                voices[i].Tick(baseCutoff);
            b = tickLength;
            if (remaining < tickLength) {
                samplesLeftInTick = tickLength - remaining;
                b = remaining;
            }
        } else if (samplesLeftInTick < remaining) {
            b = samplesLeftInTick;
            samplesLeftInTick = 0;
        } else {
            b = remaining;
            samplesLeftInTick -= remaining;
        }
        remaining -= b;
        while (b > 0) {
            const int32_t piece = repeatMode == kRepeatHost ? AdvanceHostGrid(b) : b;
            if constexpr (sizeof(Sample) == sizeof(double)) {
                Voice::RenderVoicesDouble(voices, voiceCount, out1, piece);
                drive.ProcessDouble(out1, piece);
                for (int32_t j = 0; j < kEqBandCount; ++j)
                    if (eqActive[j])
                        eqBands[j].ProcessDouble(out1, piece);
            } else {
                Voice::RenderVoicesFloat(voices, voiceCount, out1, piece);
                drive.ProcessFloat(out1, piece);
                for (int32_t j = 0; j < kEqBandCount; ++j)
                    if (eqActive[j])
                        eqBands[j].ProcessFloat(out1, piece);
            }
            for (int32_t i = 0; i < piece; ++i)
                out2[i] = out1[i];
            out1 += piece;
            out2 += piece;
            b -= piece;
        }
    }
}

void Halvorik::RenderBlockDouble(double** outputs, int32_t frames)
{
    os::ScopedLock hold(Lock());
    RenderBlock(outputs, frames);
}

void Halvorik::RenderBlockFloat(float** outputs, int32_t frames)
{
    os::ScopedLock hold(Lock());
    RenderBlock(outputs, frames);
}

void Halvorik::RenderDouble(double** outputs, int frames)
{
    RenderBlockDouble(outputs, frames);
}

void Halvorik::RenderFloat(float** outputs, int frames)
{
    RenderBlockFloat(outputs, frames);
}

} // namespace synth

// Identity, MIDI intake and the editor-side program operations of the synthesizer.
#include "synth/synth.h"

#include "iplug/igraphics.h"
#include "os/paths.h"
#include "synth/editor/editor_layout.h"
#include "synth/engine/pitch_table.h"

namespace synth {

namespace {

constexpr iplug::PlugIdentity kIdentity = [] {
    iplug::PlugIdentity id;
    id.effectName = "Halvorik";
    id.productString = "";
    id.vendorString = "Tarnwick Music";
    id.uniqueId = vstFourCC('v', 'x', 'k', 'q');
    id.manufacturerCode = vstFourCC('T', 'n', 'w', 'k');
    id.version = 0x10204;
    id.numParams = 60;
    id.numPrograms = 64;
    id.channelIoSpec = "0-1 0-2";
    id.doesChunks = true;
    id.isInstrument = true;
    id.doesMidi = true;
    return id;
}();

} // namespace

Synth::Synth(audioMasterCallback host) : iplug::IPlugVST(kIdentity, host)
{
    for (int32_t c = 0; c < kMaxOutputs; ++c)
        SetOutputLabel(c, kOutputLabel);
    controllerMap.fill(-1);
    AttachEditor(std::make_unique<iplug::IGraphicsWin>(this, kEditorWidth, kEditorHeight, kEditorFps));
    // Neither path is cut to a fixed length: a cut path would name another file. Without
    // the library's folder there is no INI file: a bare name would be the working folder's
    // (the Windows folder's for the profile calls).
    pluginFolder = os::folderWithSeparator(os::modulePathA());
    iniPath = pluginFolder.empty() ? std::string() : pluginFolder + "halvorik.ini";
    ReadConfiguration();
    clipboard.sourceIndex = -1;
}

Synth::~Synth() = default;

void Synth::OnEditorAttached()
{
    iplug::IPlugVST::OnEditorAttached();
    editor = dynamic_cast<iplug::IGraphicsWin*>(GetEditor());
    presetMenuControl = nullptr;
}

void Synth::ResetEngine()
{
    os::ScopedLock hold(Lock());
    midiQueue.Resize(GetBlockSize());
    heldKeys.Clear();
    samplesLeftInTick = 0;
    // The engine's rate range keeps the 1 ms tick at least one sample long.
    tickLength = static_cast<int32_t>(static_cast<int64_t>(ClampSampleRate(GetSampleRate())) / 1000);
}

void Synth::SetActive(bool on)
{
    if (on)
        ApplyAllParameters();
}

void Synth::HandleMidiMessage(const MidiEvent& event)
{
    os::ScopedLock hold(Lock());
    if (event.status < 0x80 || event.status >= 0xF0)
        return;
    switch (event.status >> 4) {
    case 0xA: // poly pressure
        return;
    case 0xB:
        if (event.data1 == 120 || event.data1 == 123) {
            AllNotesOff();
            return;
        }
        if (event.data1 > 119)
            return;
        break;
    case 0xC:
        RecallProgram(event.data1); // the edits of the program left are not kept
        return;
    default: // note off and on, channel pressure, pitch bend
        break;
    }
    MidiEvent queued = event;
    // Events past the first tick wait half a tick longer, so they land on the nearest tick.
    if (queued.offset > tickLength)
        queued.offset = MidiQueue::AddClamped(queued.offset, tickLength / 2);
    midiQueue.Insert(queued);
}

void Synth::SelectProgram(int32_t index)
{
    os::ScopedLock hold(Lock());
    ModifyCurrentPreset();
    RecallProgram(index);
    InformHostOfProgramChange();
    PublishAllParameters();
}

void Synth::InitProgram()
{
    os::ScopedLock hold(Lock());
    for (int32_t i = 0; i < NumParams(); ++i) {
        const iplug::Parameter& p = *GetParam(i);
        SetParameterFromEditor(i, p.ToNormalized(p.defaultValue));
    }
    ModifyCurrentPreset("Init");
    RedrawParameterControls();
    PublishAllParameters();
}

void Synth::CopyProgram()
{
    os::ScopedLock hold(Lock());
    clipboard.sourceIndex = CurrentProgram();
    clipboard.state.Clear();
    SerializeParams(clipboard.state);
}

void Synth::PasteProgram()
{
    os::ScopedLock hold(Lock());
    if (clipboard.state.Empty())
        return;
    UnserializeParams(clipboard.state, 0);
    const std::string sourceName = ProgramName(clipboard.sourceIndex);
    ModifyCurrentPreset(sourceName.c_str());
    RedrawParameterControls();
    PublishAllParameters();
}

} // namespace synth

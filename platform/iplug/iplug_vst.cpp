// Effect record, dispatcher and host requests of the synthesizer's kit.
#include "iplug/iplug_vst.h"

#include "vstgui/editor_snapshot.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

namespace iplug {

namespace {

// As the VST SDK copies texts for hosts: at most n characters, the rest up to n
// zero-filled, and a terminator at position n.
void CopyHostText(void* destination, std::string_view text, std::size_t n)
{
    // A null destination is ignored, so callers may pass the host's ptr unchecked.
    if (destination == nullptr)
        return;
    auto* dst = static_cast<char*>(destination);
    std::size_t i = 0;
    // Copies up to n characters, stopping at the text's end or an embedded terminator.
    for (; i < n && i < text.size() && text[i] != '\0'; ++i)
        dst[i] = text[i];
    // Zero-fills through index n, so the destination must hold n + 1 bytes. Example: "abc" with n
    // = 5 writes a, b, c and then zeros at indices 3, 4 and 5.
    for (; i <= n; ++i)
        dst[i] = '\0';
}

// A text a host hands in, read up to its terminator but never further than limit.
std::string_view HostString(const void* ptr, std::size_t limit)
{
    if (ptr == nullptr)
        return {};
    const auto* text = static_cast<const char*>(ptr);
    // strnlen never reads past limit, even when the host's text has no terminator.
    return std::string_view(text, strnlen(text, limit));
}

// Reads text like the C library's atof, whatever locale the host has set: leading
// blanks, an optional sign, then the longest decimal number; 0 when none starts the text.
double ParseDecimal(std::string_view text)
{
    std::size_t i = 0;
    // Skips space and the characters from tab to carriage return, as isspace does in the C locale.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    // from_chars refuses a leading '+', so it is skipped here. "+-" is left in place so that
    // from_chars fails and the result is 0, as atof gives.
    if (i < text.size() && text[i] == '+' && (i + 1 == text.size() || text[i + 1] != '-'))
        ++i;
    double value = 0.0;
    const char* first = text.data() + i;
    // from_chars ignores locale and parses the longest prefix. Example: "1,5" gives 1 and "2.5 dB"
    // gives 2.5.
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    // Text that starts with no number gives 0.
    return result.ec == std::errc() ? value : 0.0;
}

} // namespace

// Each scratch block has kScratchFrames samples for every one of kMaxOutputs channels, one block
// per sample type.
IPlugVST::IPlugVST(const PlugIdentity& identity, audioMasterCallback host)
    : IPlugBase(identity), host_(host),
      scratchDouble_(static_cast<std::size_t>(kMaxOutputs) * kScratchFrames),
      scratchFloat_(static_cast<std::size_t>(kMaxOutputs) * kScratchFrames)
{
    effect_.magic = kEffectMagic;
    effect_.dispatcher = VSTDispatcher;
    effect_.process = VSTProcess;
    effect_.setParameter = VSTSetParameter;
    effect_.getParameter = VSTGetParameter;
    effect_.processReplacing = VSTProcessReplacing;
    effect_.processDoubleReplacing = VSTProcessDoubleReplacing;
    effect_.numPrograms = identity.numPrograms;
    effect_.numParams = identity.numParams;
    effect_.numInputs = MaxInputs();
    // Capped at kMaxOutputs because the label, connection and scratch arrays are sized by it.
    effect_.numOutputs = MaxOutputs() < kMaxOutputs ? MaxOutputs() : kMaxOutputs;
    // Both single and double precision replacing are always offered; accumulation is reached
    // through the process entry.
    effect_.flags = effFlagsCanReplacing | effFlagsCanDoubleReplacing;
    if (identity.doesChunks)
        effect_.flags |= effFlagsProgramChunks;
    if (identity.isInstrument)
        effect_.flags |= effFlagsIsSynth;
    effect_.initialDelay = 0;
    effect_.ioRatio = 1.0f;
    // FromAEffect recovers the plug from this back pointer in every entry point.
    effect_.object = this;
    effect_.uniqueID = identity.uniqueId;
    // The decimal form: version 0x010203 is reported as 10203.
    effect_.version = DecimalVersion();

    // Inputs are reported as an empty arrangement and outputs as a stereo L/R pair;
    // effGetSpeakerArrangement hands these records out.
    inputArrangement_.type = kSpeakerArrEmpty;
    inputArrangement_.numChannels = 0;
    outputArrangement_.type = kSpeakerArrStereo;
    outputArrangement_.numChannels = 2;
    outputArrangement_.speakers[0].type = kSpeakerL;
    outputArrangement_.speakers[1].type = kSpeakerR;
    std::snprintf(outputArrangement_.speakers[0].name, kVstMaxNameLen, "%s", "L");
    std::snprintf(outputArrangement_.speakers[1].name, kVstMaxNameLen, "%s", "R");
}

IPlugVST::~IPlugVST()
{
    // Clears the back pointer before the record goes away with the object.
    effect_.object = nullptr;
}

IPlugVST* IPlugVST::FromAEffect(AEffect* effect)
{
    return effect != nullptr ? static_cast<IPlugVST*>(effect->object) : nullptr;
}

void IPlugVST::SetOutputLabel(int channel, const char* label)
{
    // An out-of-range channel is ignored; a null label is stored as empty, which makes
    // GetPinProperties fall back to its numbered name.
    if (channel >= 0 && channel < kMaxOutputs)
        outputLabels_[channel] = label != nullptr ? label : "";
}

bool IPlugVST::OutputConnected(int channel) const
{
    // A channel at or past the advertised output count is never connected.
    return channel >= 0 && channel < effect_.numOutputs && outputConnected_[channel];
}

VstIntPtr IPlugVST::CallHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Without a host callback every request answers 0.
    return host_ != nullptr ? host_(&effect_, opcode, index, value, ptr, opt) : 0;
}

void IPlugVST::BeginInformHostOfParamChange(int index)
{
    CallHost(audioMasterBeginEdit, index);
}

void IPlugVST::InformHostOfParamChange(int index, double normalized)
{
    // The normalised value travels in the float argument.
    CallHost(audioMasterAutomate, index, 0, nullptr, static_cast<float>(normalized));
}

void IPlugVST::EndInformHostOfParamChange(int index)
{
    CallHost(audioMasterEndEdit, index);
}

void IPlugVST::InformHostOfProgramChange()
{
    CallHost(audioMasterUpdateDisplay);
}

bool IPlugVST::GetTime(TransportInfo& info)
{
    constexpr VstInt32 kWanted =
        kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid | kVstTimeSigValid;
    // The mask tells the host which fields are wanted. No record, or none of them valid, gives
    // false with info untouched.
    const auto* time = reinterpret_cast<const VstTimeInfo*>(CallHost(audioMasterGetTime, 0, kWanted));
    if (time == nullptr || (time->flags & kWanted) == 0)
        return false;
    const VstInt32 flags = time->flags;
    // Each field is taken only when its flag is set and its value is plausible; otherwise it keeps
    // its previous value. The sample position is always copied.
    if ((flags & kVstTempoValid) != 0 && time->tempo > 0.0)
        info.tempo = time->tempo;
    info.samplePosition = time->samplePos;
    if ((flags & kVstPpqPosValid) != 0 && time->ppqPos >= 0.0)
        info.ppqPosition = time->ppqPos;
    if ((flags & kVstBarsValid) != 0 && time->barStartPos >= 0.0)
        info.barStartPosition = time->barStartPos;
    if ((flags & kVstCyclePosValid) != 0 && time->cycleStartPos >= 0.0 && time->cycleEndPos >= 0.0) {
        info.cycleStart = time->cycleStartPos;
        info.cycleEnd = time->cycleEndPos;
    }
    if ((flags & kVstTimeSigValid) != 0 && time->timeSigNumerator > 0 && time->timeSigDenominator > 0) {
        info.numerator = time->timeSigNumerator;
        info.denominator = time->timeSigDenominator;
    }
    // The playing and cycle flags are overwritten on every successful read.
    info.playing = (flags & kVstTransportPlaying) != 0;
    info.cycleActive = (flags & kVstTransportCycleActive) != 0;
    return true;
}

void IPlugVST::OnEditorAttached()
{
    // Only an editor shown in the host's window sets the editor flag; the rectangle is filled
    // either way, so size requests are still answered.
    if (GetEditor()->ShowsInHostWindow())
        effect_.flags |= effFlagsHasEditor;
    editorRect_.top = 0;
    editorRect_.left = 0;
    // The editor's size is narrowed to the record's 16-bit fields.
    editorRect_.bottom = static_cast<VstInt16>(GetEditor()->Height());
    editorRect_.right = static_cast<VstInt16>(GetEditor()->Width());
}

void IPlugVST::HostInit()
{
    // Runs once, however often effOpen arrives.
    if (hostInitDone_)
        return;
    hostInitDone_ = true;
    // Hosts write up to 64 characters and a terminator; the rest is headroom.
    char product[256] = {};
    CallHost(audioMasterGetProductString, 0, 0, product);
    // Forces a terminator even if the host fills the whole buffer.
    product[sizeof product - 1] = '\0';
    hostProduct_ = product;
    hostVendorVersion_ = CallHost(audioMasterGetVendorVersion);
    effect_.numInputs = MaxInputs();
    effect_.numOutputs = MaxOutputs() < kMaxOutputs ? MaxOutputs() : kMaxOutputs;
    // A writable array, because the host callback takes a non-const pointer.
    char canDo[] = "NIMKPIVendorSpecificCallbacks";
    SetHostHasVendorCallbacks(CallHost(audioMasterCanDo, 0, 0, canDo) != 0);
    // The plug-in's hook runs after the product, vendor version and vendor-callback answer are
    // known.
    HostIdentified();
}

// ---- effect-record entries ----

VstIntPtr VST_CALLBACK IPlugVST::VSTDispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                               VstIntPtr value, void* ptr, float opt)
{
    IPlugVST* plug = FromAEffect(effect);
    if (plug == nullptr)
        return 0;
    if (opcode == effClose) {
        // Waits for a render or request still running, then lets go before the object goes.
        plug->Lock().lock();
        plug->Lock().unlock();
        delete plug;
        return 0;
    }
    // The request runs under the lock, and no exception crosses into the host: any throw answers
    // 0.
    try {
        os::ScopedLock hold(plug->Lock());
        return plug->Dispatch(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

void VST_CALLBACK IPlugVST::VSTProcess(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    IPlugVST* plug = FromAEffect(effect);
    if (plug == nullptr)
        return;
    os::ScopedLock hold(plug->Lock());
    // The accumulating entry adds to the host's buffers rather than replacing them.
    plug->ProcessAccumulating(outputs, frames);
}

void VST_CALLBACK IPlugVST::VSTProcessReplacing(AEffect* effect, float** inputs, float** outputs,
                                                VstInt32 frames)
{
    IPlugVST* plug = FromAEffect(effect);
    if (plug == nullptr)
        return;
    os::ScopedLock hold(plug->Lock());
    plug->ProcessReplacing(outputs, frames);
}

void VST_CALLBACK IPlugVST::VSTProcessDoubleReplacing(AEffect* effect, double** inputs, double** outputs,
                                                      VstInt32 frames)
{
    IPlugVST* plug = FromAEffect(effect);
    if (plug == nullptr)
        return;
    os::ScopedLock hold(plug->Lock());
    plug->ProcessReplacing(outputs, frames);
}

void VST_CALLBACK IPlugVST::VSTSetParameter(AEffect* effect, VstInt32 index, float value)
{
    IPlugVST* plug = FromAEffect(effect);
    // The index is checked before locking, so an out-of-range index never reaches the plug-in.
    if (plug == nullptr || index < 0 || index >= plug->NumParams())
        return;
    os::ScopedLock hold(plug->Lock());
    // Value stored and editor told, then applied; the host is not informed, since the change came
    // from it.
    plug->SetParamNormalizedFromHost(index, value);
    plug->ParameterChanged(index);
}

float VST_CALLBACK IPlugVST::VSTGetParameter(AEffect* effect, VstInt32 index)
{
    IPlugVST* plug = FromAEffect(effect);
    if (plug == nullptr)
        return 0.0f;
    os::ScopedLock hold(plug->Lock());
    // An index that does not exist reads as 0.
    return static_cast<float>(plug->GetParamNormalized(index));
}

// ---- audio ----

template <typename Sample> void IPlugVST::ProcessReplacing(Sample** outputs, VstInt32 frames)
{
    // MIDI is requested again on every block when the plug-in handles MIDI.
    if (Identity().doesMidi)
        CallHost(audioMasterWantMidi, 0, 1);
    if (frames <= 0)
        return;
    const int channels = effect_.numOutputs;
    Sample* host[kMaxOutputs] = {};
    bool complete = true;
    // Collects the host's buffer for each connected channel; any missing one makes complete false.
    for (int c = 0; c < channels; ++c) {
        host[c] = outputs != nullptr && outputConnected_[c] ? outputs[c] : nullptr;
        complete = complete && host[c] != nullptr;
    }
    // With every output present, the render writes straight into the host's buffers in one call.
    if (complete) {
        if constexpr (sizeof(Sample) == sizeof(double))
            RenderDouble(host, frames);
        else
            RenderFloat(host, frames);
        return;
    }
    // An output the host left out is rendered into scratch, piece by piece; the render
    // gives the same samples whatever the pieces.
    Sample* scratch[kMaxOutputs] = {};
    for (int c = 0; c < kMaxOutputs; ++c) {
        if constexpr (sizeof(Sample) == sizeof(double))
            scratch[c] = scratchDouble_.data() + static_cast<std::size_t>(c) * kScratchFrames;
        else
            scratch[c] = scratchFloat_.data() + static_cast<std::size_t>(c) * kScratchFrames;
    }
    // Pieces of at most kScratchFrames. Example: with K frames of scratch, a block of 2.5·K frames
    // is rendered as K, K and K/2.
    for (VstInt32 start = 0; start < frames; start += kScratchFrames) {
        const int n = frames - start < kScratchFrames ? frames - start : kScratchFrames;
        Sample* pieces[kMaxOutputs] = {};
        for (int c = 0; c < kMaxOutputs; ++c)
            pieces[c] = host[c] != nullptr ? host[c] + start : scratch[c];
        if constexpr (sizeof(Sample) == sizeof(double))
            RenderDouble(pieces, n);
        else
            RenderFloat(pieces, n);
    }
}

void IPlugVST::ProcessAccumulating(float** outputs, VstInt32 frames)
{
    if (Identity().doesMidi)
        CallHost(audioMasterWantMidi, 0, 1);
    // Rendered into the kit's own buffers, a piece at a time, and added to the host's:
    // whatever frame count arrives, nothing is written past either.
    double* scratch[kMaxOutputs] = {scratchDouble_.data(), scratchDouble_.data() + kScratchFrames};
    for (VstInt32 start = 0; start < frames; start += kScratchFrames) {
        const int n = frames - start < kScratchFrames ? frames - start : kScratchFrames;
        // Renders the piece into scratch first, so nothing is written past the host's frame count.
        RenderDouble(scratch, n);
        for (int c = 0; c < effect_.numOutputs; ++c) {
            float* out = outputs != nullptr && outputConnected_[c] ? outputs[c] : nullptr;
            if (out == nullptr)
                continue;
            for (int i = 0; i < n; ++i)
                out[start + i] += static_cast<float>(scratch[c][i]);
        }
    }
}

void IPlugVST::ConnectOutputs(const VstSpeakerArrangement* outputs)
{
    if (outputs == nullptr)
        return;
    // Channels below the arrangement's channel count are connected and the rest are not; a null
    // arrangement changes nothing.
    for (int c = 0; c < kMaxOutputs; ++c)
        outputConnected_[c] = c < outputs->numChannels;
}

// ---- dispatcher ----

bool IPlugVST::GetPinProperties(bool output, int index, VstPinProperties* properties) const
{
    const int count = output ? effect_.numOutputs : effect_.numInputs;
    if (properties == nullptr || index < 0 || index >= count)
        return false;
    char label[kVstMaxLabelLen];
    // A custom label when one was set; otherwise a name numbered from 1, such as "Output 1".
    if (output && index < kMaxOutputs && !outputLabels_[index].empty())
        std::snprintf(label, sizeof label, "%s", outputLabels_[index].c_str());
    else
        std::snprintf(label, sizeof label, "%s %d", output ? "Output" : "Input", index + 1);
    // n is one less than the field size, because CopyHostText writes its terminator at index n.
    CopyHostText(properties->label, label, kVstMaxLabelLen - 1);
    CopyHostText(properties->shortLabel, label, kVstMaxShortLabelLen - 1);
    properties->flags = kVstPinIsActive;
    // An even pin with a partner after it is a stereo pair. Example: with 3 outputs, pin 0 is
    // stereo and pin 2 is not.
    if (index % 2 == 0 && index + 1 < count)
        properties->flags |= kVstPinIsStereo;
    return true;
}

VstIntPtr IPlugVST::CanDo(const char* what)
{
    // The host's question is read only up to 256 characters.
    const std::string_view text = HostString(what, 256);
    // Remembers that the host asked, and answers with the value that query expects.
    if (text == "hasCockosExtensions" || text == "hasCockosViewAsConfig") {
        hostHasCockosExtensions_ = true;
        return static_cast<VstIntPtr>(0xbeef0000u);
    }
    if (text == "receiveVstTimeInfo")
        return 1;
    // The MIDI questions are answered yes only when the plug-in handles MIDI.
    if (Identity().doesMidi && (text == "sendVstEvents" || text == "sendVstMidiEvent" ||
                                text == "receiveVstEvents" || text == "receiveVstMidiEvent"))
        return 1;
    return 0;
}

VstIntPtr IPlugVST::VendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // The value returned for a vendor request that was understood.
    constexpr VstIntPtr kAnswer = 0xbeef;
    // Our host tool asking for the editor and reading its picture (vstgui/editor_snapshot.h).
    if (index == vstgui::kEditorSnapshotIndex && value == vstgui::kEditorSnapshotValue)
        return AnswerEditorSnapshot(ptr);
    // Answers only whether an editor is attached, without taking a snapshot.
    if (index == vstgui::kEditorSnapshotIndex && value == vstgui::kEditorPresentValue)
        return GetEditor() != nullptr ? vstgui::kEditorSnapshotAnswer : 0;
    // Host extension: the text of a parameter at a value it is not set to.
    if (index == effGetParamDisplay && ptr != nullptr) {
        // value carries the parameter index and opt the normalised value to show. The parameter
        // itself is not changed. An index out of range leaves ptr untouched but still answers.
        if (value >= 0 && value < NumParams()) {
            const Parameter* p = GetParam(static_cast<int>(value));
            CopyHostText(ptr, p->DisplayText(p->FromNormalized(opt)), kVstMaxParamStrLen);
        }
        return kAnswer;
    }
    // Host extension: whether the parameter moves in whole steps.
    if (index == effGetParamName && value >= 0 && value < NumParams() &&
        GetParam(static_cast<int>(value))->kind != Parameter::Kind::Continuous)
        return kAnswer;
    return 0;
}

VstIntPtr IPlugVST::AnswerEditorSnapshot(void* ptr)
{
    auto* snapshot = static_cast<vstgui::EditorSnapshot*>(ptr);
    // The magic and struct-size checks refuse a caller whose record layout differs.
    if (snapshot == nullptr || GetEditor() == nullptr || snapshot->magic != vstgui::kEditorSnapshotMagic ||
        snapshot->structSize != sizeof(vstgui::EditorSnapshot))
        return 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    const uint32_t* pixels = nullptr;
    if (!GetEditor()->Snapshot(width, height, stride, pixels) || pixels == nullptr)
        return 0;
    // The pixel pointer stays valid only until the next call into the plug-in, as
    // IEditor::Snapshot promises.
    snapshot->width = width;
    snapshot->height = height;
    snapshot->stride = stride;
    snapshot->pixels = pixels;
    return vstgui::kEditorSnapshotAnswer;
}

VstIntPtr IPlugVST::ProcessEvents(const VstEvents* events)
{
    if (events == nullptr)
        return 0;
    // The host's array holds numEvents pointers, past the two the record declares:
    // read it through a pointer, not the declared array.
    const VstEvent* const* list = events->events;
    // Null entries are skipped, and event types other than MIDI and SysEx are ignored.
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* e = list[i];
        if (e == nullptr)
            continue;
        if (e->type == kVstMidiType) {
            const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
            MidiEvent event;
            event.offset = m->deltaFrames;
            event.status = static_cast<uint8_t>(m->midiData[0]);
            event.data1 = static_cast<uint8_t>(m->midiData[1]);
            event.data2 = static_cast<uint8_t>(m->midiData[2]);
            HandleMidiMessage(event);
        } else if (e->type == kVstSysExType) {
            const auto* s = reinterpret_cast<const VstMidiSysexEvent*>(e);
            HandleSysEx(reinterpret_cast<const uint8_t*>(s->sysexDump), s->dumpBytes);
        }
    }
    // Answers 1 whatever the list held.
    return 1;
}

VstIntPtr IPlugVST::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode) {
    case effOpen:
        // Reads the host's identity, then applies every parameter once.
        HostInit();
        ApplyAllParameters();
        return 0;
    case effSetProgram:
        // The live values go into the current program before switching, so they are not lost. An
        // out-of-range number becomes -1, which RecallProgram refuses, leaving the current program
        // as it was.
        ModifyCurrentPreset();
        RecallProgram(value >= 0 && value < NumPrograms() ? static_cast<int>(value) : -1);
        return 0;
    case effGetProgram:
        return CurrentProgram();
    case effSetProgramName:
        if (ptr != nullptr) {
            // The name is bounded to kMaxProgramNameLength characters even without a terminator.
            const std::string name(HostString(ptr, kMaxProgramNameLength));
            ModifyCurrentPreset(name.c_str());
            ProgramChanged();
        }
        return 0;
    case effGetProgramName:
        CopyHostText(ptr, ProgramName(CurrentProgram()), kVstMaxProgNameLen);
        return 0;
    case effGetParamLabel:
        // A missing parameter gives an empty text, not an untouched buffer.
        CopyHostText(ptr, GetParam(index) != nullptr ? GetParam(index)->label : "", kVstMaxParamStrLen);
        return 0;
    case effGetParamDisplay:
        CopyHostText(ptr, GetParam(index) != nullptr ? GetParam(index)->DisplayText() : "",
                     kVstMaxParamStrLen);
        return 0;
    case effGetParamName:
        CopyHostText(ptr, GetParam(index) != nullptr ? GetParam(index)->name : "", kVstMaxParamStrLen);
        return 0;
    case effSetSampleRate:
        // Any other rate leaves the rate, and so the engine, as they were.
        if (isUsableSampleRate(opt)) {
            // A new rate resets the engine.
            SetSampleRate(opt);
            ResetEngine();
        }
        return 0;
    case effSetBlockSize: {
        // The host's value is clamped into the int range, so a huge value cannot wrap.
        constexpr VstIntPtr kMax = std::numeric_limits<int>::max();
        SetBlockSize(static_cast<int>(value > kMax ? kMax : (value < -kMax ? -kMax : value)));
        ResetEngine();
        return 0;
    }
    case effMainsChanged:
        if (value != 0) {
            SetActive(true);
        } else {
            SetActive(false);
            // Only switching off resets the engine; switching on leaves its state as it is.
            ResetEngine();
        }
        return 0;
    case effEditGetRect:
        if (GetEditor() == nullptr)
            return 0;
        // Hands out the member rectangle, which lives as long as the plug.
        if (ptr != nullptr)
            *static_cast<ERect**>(ptr) = &editorRect_;
        return 1;
    case effEditOpen:
        // Answers 0 when there is no editor or its window cannot open; the plug-in's hook runs
        // only after success.
        if (GetEditor() == nullptr || !GetEditor()->OpenWindow(ptr))
            return 0;
        OnEditorOpened();
        return 1;
    case effEditClose:
        if (GetEditor() == nullptr)
            return 0;
        // The plug-in is told before the editor's window closes.
        OnEditorClosed();
        GetEditor()->CloseWindow();
        return 1;
    case effEditIdle:
    case effIdle:
        OnIdle();
        return 0;
    case effIdentify:
        return vstFourCC('N', 'v', 'E', 'f');
    case effGetChunk:
        // A nonzero index asks for a program chunk, zero for the bank.
        return GetChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        // value carries the chunk's size.
        return SetChunk(ptr, value, index != 0);
    case effProcessEvents:
        return ProcessEvents(static_cast<const VstEvents*>(ptr));
    case effCanBeAutomated:
        return 1;
    case effString2Parameter: {
        Parameter* p = GetParam(index);
        if (p == nullptr)
            return 0;
        // A null text only asks whether the parameter exists: it answers 1 and changes nothing.
        if (ptr == nullptr)
            return 1;
        const std::string_view text = HostString(ptr, 1024);
        double v;
        // A parameter with display texts must match one, and its number becomes the value; an
        // unmatched text answers 0 with no change. Other parameters take the parsed number, and 0
        // for text that is not one.
        if (p->HasDisplayTexts()) {
            const int number = p->FindDisplayText(text);
            if (number < 0)
                return 0;
            v = number;
        } else {
            v = ParseDecimal(text);
        }
        // The plain value is clamped to the parameter's range; the editor follows, and the host is
        // not told.
        p->SetClamped(v);
        if (GetEditor() != nullptr)
            GetEditor()->SetParameterFromPlug(index, p->GetNormalized());
        ParameterChanged(index);
        return 1;
    }
    case effGetProgramNameIndexed: {
        const std::string name = ProgramName(index);
        CopyHostText(ptr, name, kVstMaxProgNameLen);
        // An empty name (an index out of range) answers 0.
        return name.empty() ? 0 : 1;
    }
    case effGetInputProperties:
        return GetPinProperties(false, index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
        return GetPinProperties(true, index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
        return Identity().isInstrument ? kPlugCategSynth : kPlugCategEffect;
    case effProcessVarIo:
        return 0;
    case effSetSpeakerArrangement:
        // Answers 1 even for a null arrangement, which leaves the connections as they were.
        ConnectOutputs(static_cast<const VstSpeakerArrangement*>(ptr));
        return 1;
    case effGetSpeakerArrangement:
        // value carries where to write the input arrangement and ptr where to write the output
        // one; either may be absent.
        if (value != 0)
            *reinterpret_cast<VstSpeakerArrangement**>(value) = &inputArrangement_;
        if (ptr != nullptr)
            *static_cast<VstSpeakerArrangement**>(ptr) = &outputArrangement_;
        return 1;
    case effGetEffectName:
        CopyHostText(ptr, Identity().effectName, kVstMaxEffectNameLen);
        return 1;
    case effGetVendorString:
        CopyHostText(ptr, Identity().vendorString, kVstMaxVendorStrLen);
        return 1;
    case effGetProductString:
        CopyHostText(ptr, Identity().productString, kVstMaxProductStrLen);
        return 1;
    case effGetVendorVersion:
        return DecimalVersion();
    case effVendorSpecific:
        return VendorSpecific(index, value, ptr, opt);
    case effCanDo:
        return CanDo(static_cast<const char*>(ptr));
    case effGetTailSize:
        return 0;
    case effGetVstVersion:
        return kVstVersion;
    case effGetMidiKeyName:
        return 0;
    default:
        return 0;
    }
}

} // namespace iplug

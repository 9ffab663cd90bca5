// The plug-in half of the synthesizer's kit, independent of any plug-in format:
// identity, the parameter records, the program store and its chunks, the
// per-instance recursive lock and the hooks an editor attaches to.
#pragma once

#include "iplug/byte_buffer.h"
#include "iplug/parameter.h"
#include "os/lock.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace iplug {

// One MIDI message with its sample offset into the block it arrived in.
struct MidiEvent {
    int32_t offset = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
};

// The host's transport as last read. Each field keeps its value when the host does
// not vouch for it.
struct TransportInfo {
    double tempo = 120.0;
    double samplePosition = -1.0;
    double ppqPosition = -1.0;
    double barStartPosition = -1.0;
    double cycleStart = -1.0;
    double cycleEnd = -1.0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    bool playing = false;
    bool cycleActive = false;
};

struct StoredProgram {
    bool initialised = false;
    std::string name = "empty";
    ByteBuffer state;
};

// Constants a plug-in hands to the kit at construction.
struct PlugIdentity {
    const char* effectName = "";
    const char* productString = "";
    const char* vendorString = "";
    int32_t uniqueId = 0;
    int32_t manufacturerCode = 0;
    int32_t version = 0; // 0xMMmmpp: major, minor, patch
    int numParams = 0;
    int numPrograms = 0;
    const char* channelIoSpec = ""; // "in-out" pairs separated by blanks, e.g. "0-1 0-2"
    bool doesChunks = false;
    bool isInstrument = false;
    bool doesMidi = false;
};

// What the kit needs of an editor. The graphics part of the kit implements it; the
// plug-in owns the editor once it is attached.
class IEditor
{
public:
    virtual ~IEditor() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Opens the editor's window inside the host's window; false when it cannot.
    virtual bool OpenWindow(void* parentWindow) = 0;
    virtual void CloseWindow() = 0;
    // Every control that shows the parameter takes the normalised value; the redraw
    // happens on the editor's own timer.
    virtual void SetParameterFromPlug(int index, double normalized) = 0;
    // What the open editor shows, drawn up to date: 32-bit premultiplied ARGB rows
    // `stride` pixels apart, valid until the next call into the plug-in. False when
    // the editor is closed or cannot tell.
    virtual bool Snapshot(int& width, int& height, int& stride, const uint32_t*& pixels) { return false; }
    // The editor's own native window while it is open (it owns the plug-in's dialogs
    // and message boxes); null while the editor is closed.
    virtual void* NativeWindow() const { return nullptr; }
    // Whether the editor appears in the host's window. Only such an editor is
    // advertised to the host; one drawn in memory alone would leave the user an empty
    // window instead of the host's own controls. The host's requests still reach it.
    virtual bool ShowsInHostWindow() const { return true; }
};

class IPlugBase
{
public:
    static constexpr int kMaxProgramNameLength = 255;
    static constexpr int32_t kChunkVersion = 0x10000;
    static constexpr int kChunkHeaderBytes = 8;

    explicit IPlugBase(const PlugIdentity& identity);
    virtual ~IPlugBase();
    IPlugBase(const IPlugBase&) = delete;
    IPlugBase& operator=(const IPlugBase&) = delete;

    // ---- operations a plug-in implements (the kit's versions do nothing) ----
    virtual void ResetEngine() {}
    virtual void ParameterChanged(int index) {}
    virtual void RenderDouble(double** outputs, int frames) {}
    virtual void RenderFloat(float** outputs, int frames) {}
    virtual void OnEditorOpened() {}
    virtual void OnEditorClosed() {}
    virtual void OnIdle() {}
    virtual void SetActive(bool on) {}
    virtual void HandleMidiMessage(const MidiEvent& event) {}
    virtual void HandleSysEx(const uint8_t* data, int size) {}
    virtual bool SerializeState(ByteBuffer& buffer) { return SerializeParams(buffer); }
    virtual int UnserializeState(const ByteBuffer& buffer, int pos) { return UnserializeParams(buffer, pos); }
    virtual void HostIdentified() {}
    // A change made by the user: value set from normalised, host told, then applied.
    virtual void SetParameterFromEditor(int index, double normalized);
    // Every editor control that shows a parameter takes its value.
    virtual void RedrawParameterControls();
    // Stores the live values (and a name, when one is given and not empty) into the
    // current program.
    virtual void ModifyCurrentPreset(const char* name = nullptr);
    virtual void ProgramChanged() {}
    virtual void AllNotesOff() {}
    virtual void DefineParameters() {}

    // ---- what the format layer answers ----
    virtual void BeginInformHostOfParamChange(int index) {}
    virtual void InformHostOfParamChange(int index, double normalized) {}
    virtual void EndInformHostOfParamChange(int index) {}
    virtual void InformHostOfProgramChange() {}
    // Reads the host's transport into info; false (info unchanged) when the host has none.
    virtual bool GetTime(TransportInfo& info) { return false; }

    // ---- lock ----
    os::RecursiveLock& Lock() { return lock_; }

    // ---- identity ----
    const PlugIdentity& Identity() const { return identity_; }
    // major * 10000 + minor * 100 + patch, as hosts are told.
    int32_t DecimalVersion() const;
    int MaxInputs() const { return maxInputs_; }
    int MaxOutputs() const { return maxOutputs_; }

    // ---- parameters ----
    int NumParams() const { return static_cast<int>(params_.size()); }
    Parameter* GetParam(int index);
    const Parameter* GetParam(int index) const;
    // The value of index as normalised, 0 for an index that does not exist.
    double GetParamNormalized(int index) const;
    // Host or editor: the value from normalised and the editor control following; no
    // ParameterChanged (the caller runs it).
    void SetParamNormalizedFromHost(int index, double normalized);
    // Sends every parameter's normalised value to the host.
    void PublishAllParameters();
    void ApplyAllParameters();

    // ---- programs ----
    int NumPrograms() const { return static_cast<int>(programs_.size()); }
    int CurrentProgram() const { return currentProgram_; }
    StoredProgram* GetProgram(int index);
    // Name of a stored program, "" for an index out of range.
    std::string ProgramName(int index) const;
    // Makes a stored program current and applies it; false for an index out of range or
    // a state that could not be read.
    bool RecallProgram(int index);

    // State images: 8-byte little-endian doubles, one per parameter in index order.
    bool SerializeParams(ByteBuffer& buffer);
    // Reads a state image at pos into the live values (clamped to each range) and
    // applies every parameter. Returns the position behind the last value, or -1 when
    // the data ended; the parameter at which it ended takes 0 clamped to its range.
    int UnserializeParams(const ByteBuffer& buffer, int pos);
    // The stored programs as the bank chunk holds them.
    bool SerializePresets(ByteBuffer& buffer);
    // Reads every stored program; a bank that does not hold all of them, or holds a
    // string whose length does not fit, is refused before anything changes (-1).
    int UnserializePresets(const ByteBuffer& buffer, int pos);
    static void WriteChunkHeader(ByteBuffer& buffer);
    // The header's version and the position behind it; version 0 and pos unchanged
    // without a header, version 0 and pos -1 when the header is cut short.
    static int32_t ReadChunkHeader(const ByteBuffer& buffer, int& pos);

    // Host chunks: a program (the live values) or the bank. GetChunk returns the size
    // and points data at a buffer that stays valid until the next GetChunk of that kind.
    int GetChunk(void** data, bool program);
    // 1 when the whole chunk was read, 0 when it ran out or was refused.
    int SetChunk(const void* data, int64_t size, bool program);

    // ---- engine settings the host gives ----
    double GetSampleRate() const { return sampleRate_; }
    int GetBlockSize() const { return blockSize_; }
    void SetSampleRate(double rate) { sampleRate_ = rate; }
    void SetBlockSize(int frames) { blockSize_ = frames; }

    // ---- editor ----
    void AttachEditor(std::unique_ptr<IEditor> editor);
    IEditor* GetEditor() const { return editor_.get(); }
    bool HostHasVendorCallbacks() const { return hostHasVendorCallbacks_; }

protected:
    virtual void OnEditorAttached() {}
    void SetHostHasVendorCallbacks(bool on) { hostHasVendorCallbacks_ = on; }

private:
    int CheckPresets(const ByteBuffer& buffer, int pos) const;

    os::RecursiveLock lock_;
    PlugIdentity identity_;
    int maxInputs_ = 0;
    int maxOutputs_ = 0;
    std::vector<Parameter> params_;
    std::vector<StoredProgram> programs_;
    int currentProgram_ = 0;
    ByteBuffer programChunk_;
    ByteBuffer bankChunk_;
    double sampleRate_ = 44100.0;
    int blockSize_ = 1024;
    bool hostHasVendorCallbacks_ = false;
    std::unique_ptr<IEditor> editor_;
};

} // namespace iplug

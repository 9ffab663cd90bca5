// Identity, parameters, program store and chunks of the synthesizer's kit.
#include "iplug/iplug_base.h"

#include <cstdio>
#include <cstring>

namespace iplug {

namespace {

constexpr char kChunkMagic[4] = {'t', 'f', 'f', 'p'};
constexpr int kStateValueBytes = 8;

// Largest input and output counts of "in-out" pairs separated by blanks.
void ParseChannelIoSpec(const char* spec, int& maxInputs, int& maxOutputs)
{
    maxInputs = 0;
    maxOutputs = 0;
    // A null spec is read as an empty one, so both maxima stay 0.
    const char* p = spec != nullptr ? spec : "";
    while (*p != '\0') {
        int in = 0;
        int out = 0;
        // Each token is tried as "number-number"; one that does not parse leaves the maxima alone.
        // Example: "0-1 0-2" gives maxInputs 0 and maxOutputs 2.
        if (std::sscanf(p, "%d-%d", &in, &out) == 2) {
            maxInputs = in > maxInputs ? in : maxInputs;
            maxOutputs = out > maxOutputs ? out : maxOutputs;
        }
        // Skips the rest of the token, then the blanks after it. Only the space character
        // separates tokens, so a tab stays inside one.
        while (*p != '\0' && *p != ' ')
            ++p;
        while (*p == ' ')
            ++p;
    }
}

} // namespace

// A negative count in the identity becomes an empty vector rather than a huge size from the cast.
IPlugBase::IPlugBase(const PlugIdentity& identity)
    : identity_(identity), params_(static_cast<size_t>(identity.numParams > 0 ? identity.numParams : 0)),
      programs_(static_cast<size_t>(identity.numPrograms > 0 ? identity.numPrograms : 0))
{
    ParseChannelIoSpec(identity.channelIoSpec, maxInputs_, maxOutputs_);
    // Room for the header plus one double per parameter, which is what a program chunk written
    // through the default SerializeState holds.
    programChunk_.Reserve(kChunkHeaderBytes + kStateValueBytes * NumParams());
}

IPlugBase::~IPlugBase() = default;

int32_t IPlugBase::DecimalVersion() const
{
    const int32_t v = identity_.version;
    // Unpacks 0xMMmmpp, with the major part taking up to 16 bits. Example: 0x010203 is major 1,
    // minor 2, patch 3, giving 10000 + 200 + 3 = 10203.
    return ((v >> 16) & 0xFFFF) * 10000 + ((v >> 8) & 0xFF) * 100 + (v & 0xFF);
}

Parameter* IPlugBase::GetParam(int index)
{
    // A negative or too large index gives null instead of touching the vector; every caller in
    // these files tests for it.
    return index >= 0 && index < NumParams() ? &params_[static_cast<size_t>(index)] : nullptr;
}

const Parameter* IPlugBase::GetParam(int index) const
{
    return index >= 0 && index < NumParams() ? &params_[static_cast<size_t>(index)] : nullptr;
}

double IPlugBase::GetParamNormalized(int index) const
{
    const Parameter* p = GetParam(index);
    return p != nullptr ? p->GetNormalized() : 0.0;
}

void IPlugBase::SetParamNormalizedFromHost(int index, double normalized)
{
    Parameter* p = GetParam(index);
    if (p == nullptr)
        return;
    // Clamps to [0, 1]. Written as !(normalized > 0.0) so a NaN also becomes 0. Example: 1.7 gives
    // 1.0 and -0.2 gives 0.0.
    const double n = !(normalized > 0.0) ? 0.0 : (normalized > 1.0 ? 1.0 : normalized);
    // The editor control follows before the value is stored; ParameterChanged is left to the
    // caller, as VSTSetParameter does.
    if (editor_)
        editor_->SetParameterFromPlug(index, n);
    p->SetNormalized(n);
}

void IPlugBase::ApplyAllParameters()
{
    // The lock is recursive, so UnserializeParams can call this while it already holds it.
    os::ScopedLock hold(lock_);
    for (int i = 0; i < NumParams(); ++i)
        ParameterChanged(i);
}

void IPlugBase::SetParameterFromEditor(int index, double normalized)
{
    os::ScopedLock hold(lock_);
    Parameter* p = GetParam(index);
    if (p == nullptr)
        return;
    const double n = !(normalized > 0.0) ? 0.0 : (normalized > 1.0 ? 1.0 : normalized);
    // Order: the value is stored, the host is sent the automation value, and only then does the
    // plug-in apply it.
    p->SetNormalized(n);
    InformHostOfParamChange(index, n);
    ParameterChanged(index);
}

void IPlugBase::RedrawParameterControls()
{
    os::ScopedLock hold(lock_);
    if (!editor_)
        return;
    for (int i = 0; i < NumParams(); ++i)
        editor_->SetParameterFromPlug(i, params_[static_cast<size_t>(i)].GetNormalized());
}

void IPlugBase::PublishAllParameters()
{
    os::ScopedLock hold(lock_);
    for (int i = 0; i < NumParams(); ++i)
        InformHostOfParamChange(i, params_[static_cast<size_t>(i)].GetNormalized());
}

StoredProgram* IPlugBase::GetProgram(int index)
{
    return index >= 0 && index < NumPrograms() ? &programs_[static_cast<size_t>(index)] : nullptr;
}

std::string IPlugBase::ProgramName(int index) const
{
    return index >= 0 && index < NumPrograms() ? programs_[static_cast<size_t>(index)].name : std::string();
}

void IPlugBase::ModifyCurrentPreset(const char* name)
{
    os::ScopedLock hold(lock_);
    StoredProgram* program = GetProgram(currentProgram_);
    if (program == nullptr)
        return;
    // Cleared first, so the program's state holds only the live values instead of being appended
    // to the old image.
    program->state.Clear();
    SerializeState(program->state);
    if (name != nullptr && name[0] != '\0')
        program->name.assign(name, strnlen(name, kMaxProgramNameLength));
}

bool IPlugBase::RecallProgram(int index)
{
    os::ScopedLock hold(lock_);
    StoredProgram* program = GetProgram(index);
    if (program == nullptr)
        return false;
    // A stored state that cannot be read (position not above 0) fails without changing
    // currentProgram_.
    if (program->initialised) {
        if (UnserializeState(program->state, 0) <= 0)
            return false;
    } else {
        // A slot never used takes the live values and a numbered name. Example: with two programs
        // already named "user preset …", it becomes "user preset 3".
        int userPresets = 0;
        for (const StoredProgram& p : programs_)
            if (p.name.find("user preset") != std::string::npos)
                ++userPresets;
        char name[32];
        std::snprintf(name, sizeof name, "%s %d", "user preset", userPresets + 1);
        program->initialised = true;
        program->name = name;
        program->state.Clear();
        SerializeState(program->state);
    }
    // Only a successful recall moves the current index, runs the plug-in's hook and redraws the
    // controls.
    currentProgram_ = index;
    ProgramChanged();
    RedrawParameterControls();
    return true;
}

bool IPlugBase::SerializeParams(ByteBuffer& buffer)
{
    os::ScopedLock hold(lock_);
    for (const Parameter& p : params_)
        buffer.PutDouble(p.value);
    // True whenever the buffer holds anything, including bytes written before this call such as
    // the chunk header.
    return !buffer.Empty();
}

int IPlugBase::UnserializeParams(const ByteBuffer& buffer, int pos)
{
    os::ScopedLock hold(lock_);
    // Stops after the first read that runs out; the parameters after that one keep their values.
    for (int i = 0; i < NumParams() && pos >= 0; ++i) {
        double v = 0.0;
        pos = buffer.GetDouble(v, pos);
        if (pos < 0)
            v = 0.0;
        params_[static_cast<size_t>(i)].SetClamped(v);
    }
    // ParameterChanged runs for every parameter, even after a partial read.
    ApplyAllParameters();
    return pos;
}

bool IPlugBase::SerializePresets(ByteBuffer& buffer)
{
    os::ScopedLock hold(lock_);
    // Per program: name, flag byte, and the state bytes only when the flag is set, so unused
    // programs carry no state.
    for (const StoredProgram& p : programs_) {
        buffer.PutString(p.name);
        buffer.PutFlag(p.initialised);
        if (p.initialised)
            buffer.PutBytes(p.state.Data(), p.state.Size());
    }
    return true;
}

int IPlugBase::CheckPresets(const ByteBuffer& buffer, int pos) const
{
    // Each stored state is expected to hold one double per parameter, the layout of the default
    // state image.
    const int stateBytes = kStateValueBytes * NumParams();
    std::string name;
    for (int i = 0; i < NumPrograms() && pos >= 0; ++i) {
        pos = buffer.GetString(name, pos, 0);
        uint8_t flag = 0;
        pos = buffer.GetByte(flag, pos);
        // A set flag needs stateBytes more bytes. Without them pos becomes -1, which ends the loop
        // and the check.
        if (pos >= 0 && flag != 0)
            pos = buffer.HasBytes(pos, stateBytes) ? pos + stateBytes : -1;
    }
    return pos;
}

int IPlugBase::UnserializePresets(const ByteBuffer& buffer, int pos)
{
    os::ScopedLock hold(lock_);
    // A bank is all or nothing: a damaged one must not leave half the programs replaced.
    if (CheckPresets(buffer, pos) < 0)
        return -1;
    for (int i = 0; i < NumPrograms() && pos >= 0; ++i) {
        StoredProgram& program = programs_[static_cast<size_t>(i)];
        pos = buffer.GetString(program.name, pos, kMaxProgramNameLength);
        uint8_t flag = 0;
        pos = buffer.GetByte(flag, pos);
        program.initialised = flag != 0;
        if (program.initialised) {
            // Each state goes through the live values and is written back out, so the stored image
            // is what SerializeState makes of it.
            pos = UnserializeState(buffer, pos);
            if (pos > 0) {
                program.state.Clear();
                SerializeState(program.state);
            }
        }
    }
    // Brings the live values in line with the current program after all programs have been read.
    RecallProgram(currentProgram_);
    return pos;
}

void IPlugBase::WriteChunkHeader(ByteBuffer& buffer)
{
    // Magic then version: the kChunkHeaderBytes (8) that ReadChunkHeader expects.
    buffer.PutBytes(kChunkMagic, 4);
    buffer.PutInt32(kChunkVersion);
}

int32_t IPlugBase::ReadChunkHeader(const ByteBuffer& buffer, int& pos)
{
    // Without the magic, pos is untouched, so SetChunk treats the data as a bare state image.
    if (!buffer.HasBytes(pos, 4) || std::memcmp(buffer.Data() + pos, kChunkMagic, 4) != 0)
        return 0;
    int32_t version = 0;
    pos = buffer.GetInt32(version, pos + 4);
    return pos < 0 ? 0 : version;
}

int IPlugBase::GetChunk(void** data, bool program)
{
    os::ScopedLock hold(lock_);
    // Separate buffers per kind, so fetching a bank does not overwrite a program chunk the host
    // may still hold.
    ByteBuffer& buffer = program ? programChunk_ : bankChunk_;
    buffer.Clear();
    WriteChunkHeader(buffer);
    bool ok;
    if (program) {
        ok = SerializeState(buffer);
    } else {
        // The live values are stored into the current program first, so the bank carries unsaved
        // edits.
        ModifyCurrentPreset();
        ok = SerializePresets(buffer);
        // The current index is appended only for such hosts; SetChunk reads it back under the same
        // condition.
        if (ok && hostHasVendorCallbacks_)
            buffer.PutInt32(currentProgram_);
    }
    // A null data pointer gives 0 even though the buffer was filled.
    if (!ok || buffer.Empty() || data == nullptr)
        return 0;
    *data = buffer.Data();
    return buffer.Size();
}

int IPlugBase::SetChunk(const void* data, int64_t size, bool program)
{
    os::ScopedLock hold(lock_);
    // Read from a copy of its own: the buffers GetChunk handed out stay valid for the
    // host, which may even be handing one of them back.
    ByteBuffer buffer;
    if (!buffer.Assign(data, size))
        return 0;
    int pos = 0;
    const int32_t version = ReadChunkHeader(buffer, pos);
    // A version below kChunkVersion includes the 0 that ReadChunkHeader returns for data with no
    // header.
    if (program || version < kChunkVersion) {
        // Also a chunk without header: one program's state. One too short for a single
        // value (an empty one too) holds no program and changes nothing.
        if (!buffer.HasBytes(pos, kStateValueBytes))
            return 0;
        pos = UnserializeState(buffer, pos);
        // Keeps the current program in step with the values just loaded.
        ModifyCurrentPreset();
    } else {
        pos = UnserializePresets(buffer, pos);
        // For such hosts a refused bank returns before reading the index. A missing index is
        // ignored, leaving the recall done inside UnserializePresets.
        if (hostHasVendorCallbacks_) {
            if (pos < 0)
                return 0;
            int32_t index = 0;
            if (buffer.GetInt32(index, pos) >= 0)
                RecallProgram(index);
        }
    }
    if (pos < 0)
        return 0;
    RedrawParameterControls();
    return 1;
}

void IPlugBase::AttachEditor(std::unique_ptr<IEditor> editor)
{
    os::ScopedLock hold(lock_);
    // Assigning the unique_ptr destroys any editor attached before. The hook runs only for a
    // non-null editor.
    editor_ = std::move(editor);
    if (editor_)
        OnEditorAttached();
}

} // namespace iplug

// The host side of the VST 2.4 protocol for the command-line host.
#include "host.h"

#include <cctype>
#include <cinttypes>
#include <cstring>

namespace vsthost {

namespace {

// Process-wide link from the static callback to the hosting object. It is set before the plug-in's
// entry runs, because the plug-in may call back before effect_ exists. close clears it only while
// it still points at the closing Host.
Host* g_host = nullptr;

// Answers to audioMasterGetVendorString, audioMasterGetProductString and
// audioMasterGetVendorVersion.
const char* const kHostVendor = "Plug-in Suite";
const char* const kHostProduct = "vsthost";
constexpr VstIntPtr kHostVendorVersion = 1000;

// Capabilities canDo always answers 1 to. startStopProcess and HostConfig::extraCanDo are added on
// top of these only when configured.
const char* const kBuiltInCanDo[] = {"sendVstEvents",    "sendVstMidiEvent",    "sendVstTimeInfo",
                                     "receiveVstEvents", "receiveVstMidiEvent", "acceptIOChanges"};

// Log names indexed by opcode number. The static_assert below keeps the array exactly one entry
// longer than the last opcode, so the range check in callback is enough to index it.
const char* const kCallbackNames[] = {"audioMasterAutomate",
                                      "audioMasterVersion",
                                      "audioMasterCurrentId",
                                      "audioMasterIdle",
                                      "audioMasterPinConnected",
                                      "audioMasterUnused5",
                                      "audioMasterWantMidi",
                                      "audioMasterGetTime",
                                      "audioMasterProcessEvents",
                                      "audioMasterSetTime",
                                      "audioMasterTempoAt",
                                      "audioMasterGetNumAutomatableParameters",
                                      "audioMasterGetParameterQuantization",
                                      "audioMasterIOChanged",
                                      "audioMasterNeedIdle",
                                      "audioMasterSizeWindow",
                                      "audioMasterGetSampleRate",
                                      "audioMasterGetBlockSize",
                                      "audioMasterGetInputLatency",
                                      "audioMasterGetOutputLatency",
                                      "audioMasterGetPreviousPlug",
                                      "audioMasterGetNextPlug",
                                      "audioMasterWillReplaceOrAccumulate",
                                      "audioMasterGetCurrentProcessLevel",
                                      "audioMasterGetAutomationState",
                                      "audioMasterOfflineStart",
                                      "audioMasterOfflineRead",
                                      "audioMasterOfflineWrite",
                                      "audioMasterOfflineGetCurrentPass",
                                      "audioMasterOfflineGetCurrentMetaPass",
                                      "audioMasterSetOutputSampleRate",
                                      "audioMasterGetOutputSpeakerArrangement",
                                      "audioMasterGetVendorString",
                                      "audioMasterGetProductString",
                                      "audioMasterGetVendorVersion",
                                      "audioMasterVendorSpecific",
                                      "audioMasterSetIcon",
                                      "audioMasterCanDo",
                                      "audioMasterGetLanguage",
                                      "audioMasterOpenWindow",
                                      "audioMasterCloseWindow",
                                      "audioMasterGetDirectory",
                                      "audioMasterUpdateDisplay",
                                      "audioMasterBeginEdit",
                                      "audioMasterEndEdit",
                                      "audioMasterOpenFileSelector",
                                      "audioMasterCloseFileSelector",
                                      "audioMasterEditFile",
                                      "audioMasterGetChunkFile",
                                      "audioMasterGetInputSpeakerArrangement"};
static_assert(sizeof kCallbackNames / sizeof kCallbackNames[0] == audioMasterGetInputSpeakerArrangement + 1);

// Reads until NUL or maxLen characters, whichever comes first, so an unterminated buffer is never
// read past maxLen. Control characters and DEL become '?', and bytes of 128 and above pass
// unchanged. Example: "A\tB" gives "A?B".
std::string printable(const char* s, size_t maxLen)
{
    std::string out;
    for (size_t i = 0; i < maxLen && s[i]; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        out += (c < 32 || c == 127) ? '?' : static_cast<char>(c);
    }
    return out;
}

// Writes at most maxLen characters plus a terminator, so the destination needs maxLen + 1 bytes. A
// null destination is ignored, and the plug-in sees nothing written.
void copyText(void* ptr, const char* text, size_t maxLen)
{
    if (!ptr)
        return;
    char* dst = static_cast<char*>(ptr);
    size_t i = 0;
    for (; i < maxLen && text[i]; ++i)
        dst[i] = text[i];
    dst[i] = '\0';
}

// The byte is cast to unsigned char before std::tolower, because a negative char value is not a
// valid argument to it.
std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// Sends effClose if effOpen was sent, then unloads the library and closes the log.
Host::~Host()
{
    close();
}

// Closing first lets a Host be reopened with a fresh state. The log is opened before the library
// so that callbacks made inside the entry call are already logged. The order after that matters.
// g_host is set before calling the entry, the magic and the record are checked before any
// dispatcher call, and effOpen comes only after those checks pass.
bool Host::open(const std::string& path, const HostConfig& config, std::string& error)
{
    close();
    config_ = config;
    if (!config_.logPath.empty()) {
        log_ = config_.logPath == "-" ? stderr : std::fopen(config_.logPath.c_str(), "w");
        if (!log_) {
            error = config_.logPath + ": cannot create the callback log";
            return false;
        }
    }
    if (!library_.open(path)) {
        error = "cannot load " + path + ": " + library_.error();
        return false;
    }
    // VSTPluginMain is preferred, and the older "main" export is the fallback.
    auto entry = reinterpret_cast<VstPluginMainProc>(library_.symbol("VSTPluginMain"));
    if (!entry)
        entry = reinterpret_cast<VstPluginMainProc>(library_.symbol("main"));
    if (!entry) {
        error = path + " exports neither VSTPluginMain nor main";
        return false;
    }
    g_host = this;
    effect_ = entry(&Host::callback);
    if (!effect_) {
        error = "the plug-in's entry returned no effect (host version " +
                std::to_string(config_.hostVersion) + ")";
        return false;
    }
    // Any other magic means the pointer is not an effect record. It is printed as eight hex
    // digits, and effect_ is dropped so that close sends nothing to it.
    if (effect_->magic != kEffectMagic) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08" PRIX32, static_cast<std::uint32_t>(effect_->magic));
        error = std::string("the effect record has magic ") + hex + ", not 'VstP'";
        effect_ = nullptr;
        return false;
    }
    if (!checkRecord(error)) {
        effect_ = nullptr;
        return false;
    }
    dispatch(effOpen);
    // Set right after effOpen, so close sends effClose only to a plug-in that was actually opened.
    opened_ = true;
    // Plug-ins may settle their channel counts in effOpen.
    return checkRecord(error);
}

// Each count must lie within 0 and its kMax limit before it is used as a loop bound or buffer
// size. With parameters present, both parameter entries must be non-null, because setParameter and
// getParameter call them unchecked.
bool Host::checkRecord(std::string& error) const
{
    const AEffect* e = effect_;
    if (!e->dispatcher) {
        error = "the effect record has no dispatcher";
        return false;
    }
    if (e->numInputs < 0 || e->numInputs > kMaxChannels || e->numOutputs < 0 ||
        e->numOutputs > kMaxChannels) {
        error = "the effect record claims " + std::to_string(e->numInputs) + " inputs and " +
                std::to_string(e->numOutputs) + " outputs (0.." + std::to_string(kMaxChannels) + " accepted)";
        return false;
    }
    if (e->numParams < 0 || e->numParams > kMaxParams || e->numPrograms < 0 ||
        e->numPrograms > kMaxPrograms) {
        error = "the effect record claims " + std::to_string(e->numParams) + " parameters and " +
                std::to_string(e->numPrograms) + " programs";
        return false;
    }
    if (e->numParams > 0 && (!e->setParameter || !e->getParameter)) {
        error = "the effect record has parameters but no setParameter/getParameter entry";
        return false;
    }
    return true;
}

// stderr is never closed, only a log file the host opened itself. Cached parameter names belong to
// this plug-in, so they are dropped here and fetched again after the next open.
void Host::close()
{
    if (effect_ && opened_)
        dispatch(effClose);
    effect_ = nullptr;
    opened_ = false;
    library_.close();
    if (g_host == this)
        g_host = nullptr;
    if (log_ && log_ != stderr)
        std::fclose(log_);
    log_ = nullptr;
    paramNames_.clear();
}

// Returns 0, the usual "not handled" answer, when there is no record or no dispatcher.
VstIntPtr Host::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // A plug-in may clear its own dispatcher at any call; the host does not follow it.
    if (!effect_ || !effect_->dispatcher)
        return 0;
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

// The zeroed 1024-byte buffer, read to at most 1023 characters, guarantees a terminator even if
// the plug-in fills every byte it was meant to.
std::string Host::text(VstInt32 opcode, VstInt32 index)
{
    char buf[1024] = {};
    dispatch(opcode, index, 0, buf);
    return printable(buf, sizeof buf - 1);
}

// The rate is kept for audioMasterGetSampleRate and reaches the plug-in as a float in opt.
void Host::setSampleRate(double rate)
{
    sampleRate_ = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
}

// The size is kept for audioMasterGetBlockSize and reaches the plug-in in value.
void Host::setBlockSize(int frames)
{
    blockSize_ = frames;
    dispatch(effSetBlockSize, 0, frames);
}

// While processing_ is set, audioMasterGetCurrentProcessLevel reports realtime or offline instead
// of user, and each log line carries the frame.
void Host::beginProcess(std::int64_t frame)
{
    processing_ = true;
    processFrame_ = frame;
}

void Host::endProcess()
{
    processing_ = false;
}

// Index 1 asks for the current program's chunk and 0 for the whole bank. The plug-in stores a
// pointer to its own memory in data and returns the size. The bytes are copied out, up to
// kMaxChunkBytes (256 MiB).
bool Host::getChunk(bool program, std::vector<unsigned char>& out, std::string& error)
{
    if (!(effect_->flags & effFlagsProgramChunks)) {
        error = "the plug-in keeps no chunks (effFlagsProgramChunks is not set)";
        return false;
    }
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || !data) {
        error = "the plug-in returned no chunk (size " + std::to_string(size) + ")";
        return false;
    }
    if (size > kMaxChunkBytes) {
        error = "the plug-in claims a chunk of " + std::to_string(size) + " bytes";
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    out.assign(bytes, bytes + size);
    return true;
}

// The byte count travels in value and the buffer in ptr.
VstIntPtr Host::setChunk(bool program, std::vector<unsigned char>& data)
{
    return dispatch(effSetChunk, program ? 1 : 0, static_cast<VstIntPtr>(data.size()), data.data());
}

// A key made only of digits is an index, so a parameter whose name is all digits can only be
// reached by its index. Keys over six digits are treated as out of range without calling
// std::stol, which keeps a huge number from overflowing it: "12345678" reports out of range. Names
// are fetched once and cached until close. An exact match wins first. Otherwise exactly one
// case-insensitive match is required, and two such matches are reported as ambiguous.
int Host::findParameter(const std::string& key, std::string& error)
{
    const int count = effect_->numParams;
    if (!key.empty() && key.find_first_not_of("0123456789") == std::string::npos) {
        const long index = key.size() > 6 ? count : std::stol(key);
        if (index >= count) {
            error =
                "parameter index " + key + " is out of range (the plug-in has " + std::to_string(count) + ")";
            return -1;
        }
        return static_cast<int>(index);
    }
    if (paramNames_.empty())
        for (int i = 0; i < count; ++i)
            paramNames_.push_back(text(effGetParamName, i));
    for (int i = 0; i < count; ++i)
        if (paramNames_[static_cast<size_t>(i)] == key)
            return i;
    int found = -1;
    for (int i = 0; i < count; ++i) {
        if (lower(paramNames_[static_cast<size_t>(i)]) == lower(key)) {
            if (found >= 0) {
                error = "parameter name '" + key + "' is ambiguous";
                return -1;
            }
            found = i;
        }
    }
    if (found < 0)
        error = "no parameter named '" + key + "'";
    return found;
}

void Host::setParameter(int index, float value)
{
    // There is no null check here. checkRecord guarantees the entry exists only when numParams >
    // 0, so the caller must pass an index that findParameter returned.
    effect_->setParameter(effect_, index, value);
}

float Host::getParameter(int index)
{
    return effect_->getParameter(effect_, index);
}

// Every comparison is exact and case-sensitive. Built-ins are checked first, then the optional
// startStopProcess, then the configured extras.
bool Host::canDo(const char* what) const
{
    for (const char* s : kBuiltInCanDo)
        if (!std::strcmp(s, what))
            return true;
    if (config_.startStopProcess && !std::strcmp(what, "startStopProcess"))
        return true;
    for (const std::string& s : config_.extraCanDo)
        if (s == what)
            return true;
    return false;
}

// Static, so it can be handed to the plug-in's entry as a plain function pointer. Without a host,
// only audioMasterVersion gets an answer. A log line looks like "audioMasterGetSampleRate index=0
// value=0 opt=0 -> 44100", with " frame=N" added while processing. A non-empty note replaces the
// bare result.
VstIntPtr VST_CALLBACK Host::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                      void* ptr, float opt)
{
    Host* host = g_host;
    if (!host)
        return opcode == audioMasterVersion ? kVstVersion : 0;
    std::string note;
    const VstIntPtr result = host->answer(opcode, index, value, ptr, opt, note);
    if (host->log_) {
        const char* name =
            opcode >= 0 && opcode <= audioMasterGetInputSpeakerArrangement ? kCallbackNames[opcode] : nullptr;
        if (name)
            std::fprintf(host->log_, "%s", name);
        else
            std::fprintf(host->log_, "audioMaster#%" PRId32, opcode);
        std::fprintf(host->log_, " index=%" PRId32 " value=%" PRIdPTR " opt=%g", index, value,
                     static_cast<double>(opt));
        // processFrame_ is meaningful only between beginProcess and endProcess.
        if (host->processing_)
            std::fprintf(host->log_, " frame=%" PRId64, host->processFrame_);
        std::fprintf(host->log_, " -> %s\n", note.empty() ? std::to_string(result).c_str() : note.c_str());
    }
    (void)effect;
    return result;
}

VstIntPtr Host::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt,
                       std::string& note)
{
    const AEffect* e = effect_;
    switch (opcode) {
    // Edit, automation, display and MIDI requests are acknowledged with 1 and otherwise ignored.
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterUpdateDisplay:
    case audioMasterWantMidi:
        return 1;
    case audioMasterVersion:
        return config_.hostVersion;
    case audioMasterCurrentId:
        return e ? e->uniqueID : 0;
    case audioMasterPinConnected:
        // 0 means connected: value 1 asks about an input, 0 about an output.
        if (!e)
            return 1;
        // Example: with two inputs, index 1 and value 1 give 0 (connected), while index 2 gives 1.
        return index >= 0 && index < (value ? e->numInputs : e->numOutputs) ? 0 : 1;
    case audioMasterGetTime: {
        // value carries the plug-in's request mask. The answer is the address of the record
        // timeInfo returns, which the plug-in reads after this call returns.
        const VstTimeInfo& ti = transport_.timeInfo(static_cast<VstInt32>(value));
        // Plug-ins may ask at every frame: the note is formed only for the log, so an
        // unlogged answer costs about what a real host's does.
        if (log_) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "flags=0x%" PRIX32, static_cast<std::uint32_t>(ti.flags));
            note = buf;
        }
        return reinterpret_cast<VstIntPtr>(&ti);
    }
    case audioMasterProcessEvents:
        // Events the plug-in sends are only counted for the log. They are accepted with 1 and not
        // kept.
        note = "1 events=" + std::to_string(ptr ? static_cast<const VstEvents*>(ptr)->numEvents : 0);
        return 1;
    case audioMasterTempoAt:
        // Tempo is answered in units of 1/10000 BPM: 120 BPM gives 1200000. The position in value
        // is not consulted.
        return static_cast<VstIntPtr>(transport_.tempo() * 10000.0);
    case audioMasterGetNumAutomatableParameters:
        return e ? e->numParams : 0;
    case audioMasterIOChanged:
        ++ioChanges_;
        return 1;
    case audioMasterGetSampleRate:
        // The rate is truncated to an integer: 88200.5 gives 88200.
        return static_cast<VstIntPtr>(sampleRate_);
    case audioMasterGetBlockSize:
        return blockSize_;
    case audioMasterWillReplaceOrAccumulate:
        return 1;
    case audioMasterGetCurrentProcessLevel:
        // Outside a process call the level is user. Inside one, it follows HostConfig::offline.
        if (!processing_)
            return kVstProcessLevelUser;
        return config_.offline ? kVstProcessLevelOffline : kVstProcessLevelRealtime;
    case audioMasterGetAutomationState:
        return 1; // off
    case audioMasterGetVendorString:
    case audioMasterGetProductString: {
        const char* s = opcode == audioMasterGetVendorString ? kHostVendor : kHostProduct;
        // kVstMaxVendorStrLen bounds the characters written, and one more byte holds the
        // terminator.
        copyText(ptr, s, kVstMaxVendorStrLen);
        note = std::string("1 \"") + s + "\"";
        return 1;
    }
    case audioMasterGetVendorVersion:
        return kHostVendorVersion;
    case audioMasterCanDo: {
        const char* what = static_cast<const char*>(ptr);
        // A null query string answers 0. The log quotes at most 256 characters of it.
        const VstIntPtr r = what && canDo(what) ? 1 : 0;
        note = std::to_string(r) + " \"" + (what ? printable(what, 256) : "") + "\"";
        return r;
    }
    case audioMasterGetLanguage:
        return 1; // English
    default:
        (void)opt;
        return 0;
    }
}

const char* categoryName(VstIntPtr category)
{
    static const char* const names[] = {"Unknown",     "Effect",         "Synth",  "Analysis",
                                        "Mastering",   "Spacializer",    "RoomFx", "SurroundFx",
                                        "Restoration", "OfflineProcess", "Shell",  "Generator"};
    // Categories 0 to 11 map onto the table, and anything else, negative values included, is "?".
    return category >= 0 && category < 12 ? names[category] : "?";
}

std::string flagNames(VstInt32 flags)
{
    static const struct {
        VstInt32 bit;
        const char* name;
    } names[] = {{effFlagsHasEditor, "HasEditor"},
                 {effFlagsHasClip, "HasClip"},
                 {effFlagsHasVu, "HasVu"},
                 {effFlagsCanMono, "CanMono"},
                 {effFlagsCanReplacing, "CanReplacing"},
                 {effFlagsProgramChunks, "ProgramChunks"},
                 {effFlagsIsSynth, "IsSynth"},
                 {effFlagsNoSoundInStop, "NoSoundInStop"},
                 {effFlagsCanDoubleReplacing, "CanDoubleReplacing"}};
    // Known flag names are joined by spaces in table order. Any bits outside the table are shown
    // together as a single hex value at the end.
    std::string out;
    VstInt32 known = 0;
    for (const auto& n : names) {
        known |= n.bit;
        if (flags & n.bit) {
            if (!out.empty())
                out += ' ';
            out += n.name;
        }
    }
    if (flags & ~known) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "0x%" PRIX32, static_cast<std::uint32_t>(flags & ~known));
        if (!out.empty())
            out += ' ';
        out += buf;
    }
    return out;
}

std::string fourCharacters(VstInt32 id)
{
    std::string s;
    // Bytes are taken from the most significant down, so the first character comes from bits 24 to
    // 31.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>(static_cast<std::uint32_t>(id) >> shift);
        s += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    }
    return s;
}

} // namespace vsthost

// The event file of the command-line host: MIDI events and host changes (tempo, time
// signature, transport, parameters) on a timeline of frames. Format in kEventFileHelp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vsthost {

extern const char* const kEventFileHelp;

struct ScriptEvent {
    enum class Kind { Midi, Sysex, Tempo, TimeSig, Play, Stop, Param };
    Kind kind = Kind::Midi;
    std::int64_t frame = 0;
    int line = 0;
    unsigned char midi[3] = {0, 0, 0};
    int midiSize = 0;
    std::vector<unsigned char> sysex; // the whole message, F0 .. F7
    double tempo = 0.0;
    int numerator = 0;
    int denominator = 0;
    std::string paramKey; // parameter name or index, resolved against the plug-in later
    double paramValue = 0.0;
};

// Events sorted by frame; events on the same frame keep their order in the file.
using EventList = std::vector<ScriptEvent>;

// Largest event file the host reads.
constexpr std::uint64_t kMaxEventFileBytes = 16u << 20;
// Latest frame an event may name (VST delta frames are 32-bit).
constexpr std::int64_t kMaxEventFrame = 0x7FFFFFFF;

bool parseEvents(std::string_view text, double sampleRate, EventList& out, std::string& error);
bool loadEvents(const std::string& path, double sampleRate, EventList& out, std::string& error);

// A time on the command line or in the event file: "480" frames, "0.5s" seconds, "250ms"
// milliseconds; rounded to the nearest frame. False for anything else, negative or too large.
bool parseTime(std::string_view text, double sampleRate, std::int64_t& frames);

// "3/4": numerator 1..99 over a power of two 1..64.
bool parseTimeSignature(std::string_view text, int& numerator, int& denominator);

// "<name or index>=<value>": the key is trimmed and may hold spaces; the value is finite.
bool parseParamAssignment(std::string_view text, std::string& key, double& value);

} // namespace vsthost

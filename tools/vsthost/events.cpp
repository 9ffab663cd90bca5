// Parser of the host's event files.
#include "events.h"

#include "wav.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vsthost {

// Help text for the format parseEvents accepts; the limits it names are the ones
// parseTimeSignature, LineParser and parseCommand enforce.
const char* const kEventFileHelp = R"(Event files: one event per line, '#' starts a comment.
  <time> <command> [arguments]
<time> is a delta from the previous event: 480 (frames), 0.5s, 250ms; or an
absolute time with '@': @44100, @1.5s. Channels are 1..16, data values 0..127.
MIDI:
  on <ch> <key> <velocity>          off <ch> <key> [velocity, default 64]
  cc <ch> <controller> <value>      program <ch> <number>
  bend <ch> <-8192..8191>           pressure <ch> <value>
  poly-pressure <ch> <key> <value>  raw <byte> [byte] [byte]   (0x90 or 144)
  sysex <bytes...>                  (F0 ... F7)
Host (applied at the start of a block; the host starts a new block there):
  tempo <bpm>    timesig <n>/<d>    play    stop    param <name or index>=<value>
)";

namespace {

// Whole frames and seconds are kept apart and only combined using the sample rate, in parseTime
// and parseEvents.
struct TimeParts {
    std::int64_t frames = 0;
    double seconds = 0.0;
};

// Accepts decimal, including a leading '-', or hex after "0x": "0x90" gives 144. "0x" alone is too
// short to count as hex, so it fails as decimal at the 'x'.
bool toInt(std::string_view s, long long& v)
{
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

bool toDouble(std::string_view s, double& v)
{
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty() && std::isfinite(v);
}

// The text must be strictly longer than the suffix, so "ms" alone is not taken as an empty amount
// of milliseconds.
bool endsWith(std::string_view s, std::string_view suffix)
{
    return s.size() > suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// "480", "0.5s", "250ms": a non-negative amount of frames or of seconds.
bool parseTimeParts(std::string_view text, TimeParts& t)
{
    // "ms" is tested before "s" because "250ms" also ends with "s". Plain frames are integers
    // 0..kMaxEventFrame; seconds go up to 1e6. Examples: "480" gives {480, 0}, "0.5s" gives {0,
    // 0.5} and "250ms" gives {0, 0.25}.
    double scale = 0.0;
    if (endsWith(text, "ms"))
        scale = 0.001, text.remove_suffix(2);
    else if (endsWith(text, "s"))
        scale = 1.0, text.remove_suffix(1);
    if (scale == 0.0) {
        long long n = -1;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size() || n < 0 || n > kMaxEventFrame)
            return false;
        t = {n, 0.0};
        return true;
    }
    double v;
    if (!toDouble(text, v) || v < 0.0 || v > 1.0e6)
        return false;
    t = {0, v * scale};
    return true;
}

// Splits on spaces, tabs and carriage returns, so runs of them collapse and no empty token
// appears. The views point into line, so the caller's text must outlive them.
std::vector<std::string_view> tokens(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
            ++j;
        if (j > i)
            out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// Only the back is also stripped of '\r', covering CRLF line ends before an '=' value.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Indexes into one line's tokens: args_[0] is the time, args_[1] the command, and argument k is
// args_[k + 2]. Failures write into the caller's error string.
class LineParser
{
public:
    LineParser(const std::vector<std::string_view>& args, std::string& error) : args_(args), error_(error) {}

    bool count(size_t least, size_t most)
    {
        // parseEvents guarantees at least two tokens, so this subtraction cannot wrap.
        const size_t n = args_.size() - 2;
        if (n < least || n > most) {
            error_ = std::string(args_[1]) + " takes " +
                     (least == most ? std::to_string(least)
                                    : std::to_string(least) + " to " + std::to_string(most)) +
                     " arguments";
            return false;
        }
        return true;
    }

    bool number(size_t k, long long lo, long long hi, const char* what, long long& v)
    {
        if (!toInt(args_[k + 2], v) || v < lo || v > hi) {
            error_ = std::string(what) + " must be " + std::to_string(lo) + ".." + std::to_string(hi) +
                     ", not '" + std::string(args_[k + 2]) + "'";
            return false;
        }
        return true;
    }

    // A channel-voice message: status nibble, channel 1..16 and data bytes 0..127.
    bool channelMessage(unsigned status, size_t dataCount, const char* const* what, ScriptEvent& ev)
    {
        long long ch;
        if (!number(0, 1, 16, "channel", ch))
            return false;
        // Channel 1..16 goes into the low nibble as 0..15: "on 10 60 100" gives 0x99 0x3C 0x64.
        ev.midi[0] = static_cast<unsigned char>(status | static_cast<unsigned>(ch - 1));
        for (size_t k = 0; k < dataCount; ++k) {
            long long v;
            if (!number(k + 1, 0, 127, what[k], v))
                return false;
            ev.midi[k + 1] = static_cast<unsigned char>(v);
        }
        ev.midiSize = static_cast<int>(1 + dataCount);
        return true;
    }

private:
    const std::vector<std::string_view>& args_;
    std::string& error_;
};

bool parseCommand(std::string_view line, const std::vector<std::string_view>& args, ScriptEvent& ev,
                  std::string& error)
{
    LineParser p(args, error);
    const std::string_view cmd = args[1];
    static const char* const keyVel[] = {"key", "velocity"};
    static const char* const ctlVal[] = {"controller", "value"};
    static const char* const program[] = {"program"};
    static const char* const value[] = {"value"};
    static const char* const keyVal[] = {"key", "value"};
    // Midi is the default kind; the non-MIDI commands below overwrite it.
    ev.kind = ScriptEvent::Kind::Midi;
    if (cmd == "on" || cmd == "note-on")
        return p.count(3, 3) && p.channelMessage(0x90, 2, keyVel, ev);
    if (cmd == "off" || cmd == "note-off") {
        if (!p.count(2, 3))
            return false;
        // Four tokens (time, off, channel, key) means no velocity was given, so it is set to 64.
        if (args.size() == 4) {
            if (!p.channelMessage(0x80, 1, keyVel, ev))
                return false;
            ev.midi[2] = 64;
            ev.midiSize = 3;
            return true;
        }
        return p.channelMessage(0x80, 2, keyVel, ev);
    }
    if (cmd == "cc")
        return p.count(3, 3) && p.channelMessage(0xB0, 2, ctlVal, ev);
    if (cmd == "program")
        return p.count(2, 2) && p.channelMessage(0xC0, 1, program, ev);
    if (cmd == "pressure")
        return p.count(2, 2) && p.channelMessage(0xD0, 1, value, ev);
    if (cmd == "poly-pressure")
        return p.count(3, 3) && p.channelMessage(0xA0, 2, keyVal, ev);
    if (cmd == "bend") {
        long long ch, v;
        if (!p.count(2, 2) || !p.number(0, 1, 16, "channel", ch) || !p.number(1, -8192, 8191, "bend", v))
            return false;
        // The bend is shifted to 0..16383 and split into two 7-bit bytes, low byte first. -8192
        // gives 0x00 0x00, 0 gives 0x00 0x40 and 8191 gives 0x7F 0x7F.
        const auto u = static_cast<unsigned>(v + 8192);
        ev.midi[0] = static_cast<unsigned char>(0xE0 | (ch - 1));
        ev.midi[1] = static_cast<unsigned char>(u & 0x7F);
        ev.midi[2] = static_cast<unsigned char>(u >> 7);
        ev.midiSize = 3;
        return true;
    }
    // Each of 1 to 3 bytes may be 0..255, so status bytes such as 0x90 fit; no MIDI structure is
    // checked.
    if (cmd == "raw") {
        if (!p.count(1, 3))
            return false;
        for (size_t k = 0; k + 2 < args.size(); ++k) {
            long long b;
            if (!p.number(k, 0, 255, "a byte", b))
                return false;
            ev.midi[k] = static_cast<unsigned char>(b);
        }
        ev.midiSize = static_cast<int>(args.size() - 2);
        return true;
    }
    if (cmd == "sysex") {
        // At least two bytes are required, so sysex is non-empty for the front() and back() checks
        // below.
        if (!p.count(2, 65536))
            return false;
        ev.kind = ScriptEvent::Kind::Sysex;
        for (size_t k = 0; k + 2 < args.size(); ++k) {
            long long b;
            if (!p.number(k, 0, 255, "a byte", b))
                return false;
            ev.sysex.push_back(static_cast<unsigned char>(b));
        }
        if (ev.sysex.front() != 0xF0 || ev.sysex.back() != 0xF7) {
            error = "sysex must start with 0xF0 and end with 0xF7";
            return false;
        }
        return true;
    }
    if (cmd == "tempo") {
        if (!p.count(1, 1))
            return false;
        ev.kind = ScriptEvent::Kind::Tempo;
        if (!toDouble(args[2], ev.tempo) || ev.tempo <= 0.0 || ev.tempo > 1000.0) {
            error = "tempo must be a number above 0 and at most 1000";
            return false;
        }
        return true;
    }
    if (cmd == "timesig") {
        if (!p.count(1, 1))
            return false;
        ev.kind = ScriptEvent::Kind::TimeSig;
        // The comma expression sets error and yields false when the signature does not parse.
        return parseTimeSignature(args[2], ev.numerator, ev.denominator) ||
               (error = "time signature must look like 3/4 (1..99 over 1, 2, 4 .. 64)", false);
    }
    if (cmd == "play" || cmd == "stop") {
        if (!p.count(0, 0))
            return false;
        ev.kind = cmd == "play" ? ScriptEvent::Kind::Play : ScriptEvent::Kind::Stop;
        return true;
    }
    if (cmd == "param") {
        // The rest of the line, so names with spaces work: "param Flt Frq=0.5".
        const size_t start = static_cast<size_t>(args[1].data() + args[1].size() - line.data());
        ev.kind = ScriptEvent::Kind::Param;
        return parseParamAssignment(line.substr(start), ev.paramKey, ev.paramValue) ||
               (error = "param needs <name or index>=<value>", false);
    }
    error = "unknown command '" + std::string(cmd) + "'";
    return false;
}

} // namespace

// Numerator 1..99. The denominator must be a power of two in 1..64, tested by (d & (d - 1)) == 0:
// 8 passes, 6 fails. Hex is also accepted, through toInt.
bool parseTimeSignature(std::string_view text, int& numerator, int& denominator)
{
    const size_t slash = text.find('/');
    long long n, d;
    if (slash == std::string_view::npos || !toInt(text.substr(0, slash), n) ||
        !toInt(text.substr(slash + 1), d))
        return false;
    if (n < 1 || n > 99 || d < 1 || d > 64 || (d & (d - 1)) != 0)
        return false;
    numerator = static_cast<int>(n);
    denominator = static_cast<int>(d);
    return true;
}

// Splits at the last '=', so a name may contain '=': "a=b=0.5" gives key "a=b" and value 0.5. Both
// sides are trimmed, and the key must not be empty.
bool parseParamAssignment(std::string_view text, std::string& key, double& value)
{
    const size_t eq = text.rfind('=');
    if (eq == std::string_view::npos)
        return false;
    const std::string_view k = trim(text.substr(0, eq));
    if (k.empty() || !toDouble(trim(text.substr(eq + 1)), value))
        return false;
    key = std::string(k);
    return true;
}

// Adds the frames to the seconds rounded to the nearest frame: "0.5s" at 44100 gives 22050.
// Checking f before the cast keeps the conversion to int64 in range.
bool parseTime(std::string_view text, double sampleRate, std::int64_t& frames)
{
    TimeParts t;
    if (!parseTimeParts(text, t))
        return false;
    const double f = std::nearbyint(t.seconds * sampleRate);
    if (f > static_cast<double>(kMaxEventFrame))
        return false;
    frames = t.frames + static_cast<std::int64_t>(f);
    return frames <= kMaxEventFrame;
}

// For each line: strips the comment, tokenizes, updates the running time, then parses the command.
// Stops at the first bad line with "line N: " in front of the error. out is replaced only on
// success.
bool parseEvents(std::string_view text, double sampleRate, EventList& out, std::string& error)
{
    EventList events;
    // Frames and seconds are summed apart, so many deltas in seconds do not drift.
    TimeParts now;
    int lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        // A '#' anywhere ends the line, including inside a param name.
        const size_t hash = line.find('#');
        if (hash != std::string_view::npos)
            line = line.substr(0, hash);
        const auto args = tokens(line);
        if (args.empty())
            continue;
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(lineNo) + ": " + what;
            return false;
        };
        if (args.size() < 2)
            return fail("expected <time> <command>");
        std::string_view timeText = args[0];
        // '@' replaces the running time, and later deltas count from it: "@1.5s" sets it to {0,
        // 1.5} whatever came before.
        const bool absolute = !timeText.empty() && timeText.front() == '@';
        if (absolute)
            timeText.remove_prefix(1);
        TimeParts t;
        if (!parseTimeParts(timeText, t))
            return fail("bad time '" + std::string(args[0]) + "' (frames, or seconds with s or ms)");
        if (absolute)
            now = t;
        else
            now = {now.frames + t.frames, now.seconds + t.seconds};
        // Example at 44100 Hz: "100" then "0.5s" gives now {100, 0.5}, so the frame is 100 + 22050
        // = 22150.
        const double fromSeconds = std::nearbyint(now.seconds * sampleRate);
        // Each part is bounded before summing, so neither the cast nor the addition can overflow.
        if (now.frames > kMaxEventFrame || fromSeconds > static_cast<double>(kMaxEventFrame) ||
            now.frames + static_cast<std::int64_t>(fromSeconds) > kMaxEventFrame)
            return fail("time is too late");
        ScriptEvent ev;
        ev.frame = now.frames + static_cast<std::int64_t>(fromSeconds);
        ev.line = lineNo;
        std::string what;
        if (!parseCommand(line, args, ev, what))
            return fail(what);
        events.push_back(std::move(ev));
    }
    // A stable sort keeps events on the same frame in file order, so absolute times may appear out
    // of order in the file.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    out = std::move(events);
    return true;
}

bool loadEvents(const std::string& path, double sampleRate, EventList& out, std::string& error)
{
    std::vector<unsigned char> bytes;
    if (!readFile(path, kMaxEventFileBytes, bytes, error))
        return false;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!parseEvents(text, sampleRate, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace vsthost

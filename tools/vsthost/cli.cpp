// Command-line parsing and the set-up shared by the plug-in commands.
#include "cli.h"

#include "events.h"
#include "wav.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vsthost {

// Prints the message and returns kExitFailure (1).
int failure(const std::string& message)
{
    std::fprintf(stderr, "vsthost: %s\n", message.c_str());
    return kExitFailure;
}

// Same as failure() but adds the help hint and returns kExitUsage (2).
int usageError(const std::string& message)
{
    std::fprintf(stderr, "vsthost: %s\nTry 'vsthost --help'.\n", message.c_str());
    return kExitUsage;
}

// Every entry takes a value except the two flags start-process and offline; commands copy this
// list and push their own options onto the copy.
const std::vector<OptionSpec> kCommonOptions = {
    {"rate", true},       {"block", true},        {"param", true},          {"program", true},
    {"load-chunk", true}, {"save-chunk", true},   {"chunk-kind", true},     {"log-callbacks", true},
    {"can-do", true},     {"host-version", true}, {"start-process", false}, {"offline", false},
};

// Walks argv once. "-i", "-o" and "-e" are first rewritten to long names, which are only known if
// the command added them to specs. A value comes after "=" or from the next argument. Each
// occurrence is appended, so repeated options keep every value. Example: {"--rate", "48000",
// "x.dll"} gives values_["rate"] = {"48000"} and positional {"x.dll"}. Parsing stops at the first
// error.
bool Args::parse(const std::vector<std::string>& argv, const std::vector<OptionSpec>& specs,
                 std::string& error)
{
    for (size_t i = 0; i < argv.size(); ++i) {
        std::string arg = argv[i];
        if (arg == "-i")
            arg = "--input";
        else if (arg == "-o")
            arg = "--output";
        else if (arg == "-e")
            arg = "--events";
        // Anything shorter than three characters or not starting with "--" is positional, so "-x"
        // and a lone "--" land there too.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            positional_.push_back(arg);
            continue;
        }
        std::string name = arg.substr(2);
        std::string value;
        bool inlineValue = false;
        const size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        const auto spec =
            std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return name == s.name; });
        if (spec == specs.end()) {
            error = "unknown option --" + name;
            return false;
        }
        // The next argument is taken as the value even if it starts with "--". A value-taking
        // option at the very end is an error.
        if (spec->takesValue && !inlineValue) {
            if (i + 1 >= argv.size()) {
                error = "--" + name + " needs a value";
                return false;
            }
            value = argv[++i];
        } else if (!spec->takesValue && inlineValue) {
            error = "--" + name + " takes no value";
            return false;
        }
        values_[name].push_back(value);
    }
    return true;
}

// The last occurrence wins: "--rate 44100 --rate 48000" reads 48000. def is returned only when the
// option never appeared.
std::string Args::value(const std::string& name, const std::string& def) const
{
    const auto it = values_.find(name);
    return it == values_.end() || it->second.empty() ? def : it->second.back();
}

std::vector<std::string> Args::values(const std::string& name) const
{
    const auto it = values_.find(name);
    return it == values_.end() ? std::vector<std::string>{} : it->second;
}

// The whole text must be consumed and the result must be finite. "1e3" passes; "12abc", "", "+1",
// "inf" and "nan" fail.
bool parseNumber(const std::string& text, double& out)
{
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end && !text.empty() && std::isfinite(out);
}

namespace {

// Decimal only, with no '+' sign and no trailing text.
bool parseInt(const std::string& text, long long& out)
{
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end && !text.empty();
}

// Empty pieces are kept: "1,,2" gives {"1","","2"} and "" gives {""}. The number parsers reject
// those pieces, so an empty list is never accepted.
std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return out;
        start = at + 1;
    }
}

std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

} // namespace

// 1 << 20 is 1048576, the upper bound named in the usage message. out is only replaced when every
// item is valid.
bool parseBlockPattern(const std::string& text, std::vector<int>& out)
{
    std::vector<int> pattern;
    for (const std::string& item : split(text, ',')) {
        long long n;
        if (!parseInt(item, n) || n < 1 || n > (1 << 20))
            return false;
        pattern.push_back(static_cast<int>(n));
    }
    out = std::move(pattern);
    return true;
}

// All or nothing, like parseBlockPattern: out keeps its old contents if any item fails.
bool parseNumberList(const std::string& text, std::vector<double>& out)
{
    std::vector<double> list;
    for (const std::string& item : split(text, ',')) {
        double v;
        if (!parseNumber(item, v))
            return false;
        list.push_back(v);
    }
    out = std::move(list);
    return true;
}

// Stops at the first bad option with error set, possibly leaving out partly filled. The chunk
// paths, chunk kind, log path and can-do list are always assigned, with empty defaults.
bool parseCommon(const Args& args, CommonOptions& out, std::string& error)
{
    if (args.has("rate")) {
        // Fractional rates such as 48000.5 are accepted; only the range 1000..1000000 Hz is
        // enforced.
        if (!parseNumber(args.value("rate"), out.sampleRate) || out.sampleRate < 1000.0 ||
            out.sampleRate > 1.0e6) {
            error = "--rate must be a sample rate in Hz (1000..1000000)";
            return false;
        }
    }
    if (args.has("block") && !parseBlockPattern(args.value("block"), out.blockPattern)) {
        error = "--block must be a block size or a list like 1,37,513 (each 1..1048576)";
        return false;
    }
    for (const std::string& p : args.values("param")) {
        std::string key;
        double v;
        if (!parseParamAssignment(p, key, v)) {
            error = "--param needs <name or index>=<value>, not '" + p + "'";
            return false;
        }
        out.params.emplace_back(key, v);
    }
    if (args.has("program")) {
        long long n;
        // This checks only 0..kMaxPrograms-1. The plug-in's real numPrograms is checked later in
        // Session::open.
        if (!parseInt(args.value("program"), n) || n < 0 || n >= kMaxPrograms) {
            error = "--program must be a program index";
            return false;
        }
        out.program = static_cast<int>(n);
    }
    out.loadChunk = args.value("load-chunk");
    out.saveChunk = args.value("save-chunk");
    // Defaults to bank; any word other than bank or program is rejected.
    const std::string kind = args.value("chunk-kind", "bank");
    if (kind != "bank" && kind != "program") {
        error = "--chunk-kind is bank or program";
        return false;
    }
    out.programChunk = kind == "program";
    out.host.logPath = args.value("log-callbacks");
    out.host.extraCanDo = args.values("can-do");
    if (args.has("host-version")) {
        long long v;
        // The cap 0x7FFFFFFF keeps the version within a signed 32-bit range.
        if (!parseInt(args.value("host-version"), v) || v < 0 || v > 0x7FFFFFFF) {
            error = "--host-version must be a whole number";
            return false;
        }
        out.host.hostVersion = static_cast<VstIntPtr>(v);
    }
    out.host.startStopProcess = args.has("start-process");
    out.host.offline = args.has("offline");
    return true;
}

// The order matters. Sample rate and block size come first, then the program, then the chunk, then
// --param values. So a loaded chunk overrides the chosen program, and --param overrides the chunk.
// Returns false at the first error.
bool Session::open(const std::string& plugin, const CommonOptions& options, double sampleRate,
                   std::string& error)
{
    options_ = options;
    if (!host_.open(plugin, options.host, error))
        return false;
    host_.setSampleRate(sampleRate);
    // The plug-in is told the largest block of the pattern: "1,37,513" gives 513. The pattern is
    // never empty, since the default is {512} and an empty list fails to parse.
    host_.setBlockSize(*std::max_element(options.blockPattern.begin(), options.blockPattern.end()));
    if (options.program >= 0) {
        if (options.program >= host_.effect()->numPrograms) {
            error = "program " + std::to_string(options.program) + " is out of range (the plug-in has " +
                    std::to_string(host_.effect()->numPrograms) + ")";
            return false;
        }
        host_.dispatch(effSetProgram, 0, options.program);
    }
    // The file is read before the chunk flag is checked, so a bad path is reported first.
    if (!options.loadChunk.empty()) {
        std::vector<unsigned char> chunk;
        if (!readFile(options.loadChunk, static_cast<std::uint64_t>(kMaxChunkBytes), chunk, error))
            return false;
        if (!(host_.effect()->flags & effFlagsProgramChunks)) {
            error = "the plug-in keeps no chunks (effFlagsProgramChunks is not set)";
            return false;
        }
        // Many plug-ins answer 0 even when they took the chunk, so the answer is only reported.
        const VstIntPtr answer = host_.setChunk(options.programChunk, chunk);
        if (answer == 0)
            std::fprintf(stderr, "note: effSetChunk answered 0 for %s\n", options.loadChunk.c_str());
    }
    // --param values are applied in command-line order. The first key that findParameter cannot
    // resolve aborts with its error.
    for (const auto& [key, value] : options.params) {
        const int index = host_.findParameter(key, error);
        if (index < 0)
            return false;
        host_.setParameter(index, static_cast<float>(value));
    }
    return host_.checkRecord(error);
}

// Saves the chunk only when --save-chunk was given and a plug-in is loaded. The host is closed
// even if saving fails, and the save result is returned.
bool Session::finish(std::string& error)
{
    bool ok = true;
    if (!options_.saveChunk.empty() && host_.effect()) {
        std::vector<unsigned char> chunk;
        ok = host_.getChunk(options_.programChunk, chunk, error) &&
             writeFile(options_.saveChunk, chunk.data(), chunk.size(), error);
    }
    host_.close();
    return ok;
}

// Prints one line per parameter. For each value in atValues, it sets the value and prints the
// resulting display text. Finally it writes back the value read at the start.
void printParameters(Host& host, const std::vector<double>& atValues)
{
    const int count = host.effect()->numParams;
    std::printf("parameters:     %d\n", count);
    for (int i = 0; i < count; ++i) {
        const float value = host.getParameter(i);
        std::printf("  %d: name %s label %s value %.6g display %s\n", i,
                    quoted(host.text(effGetParamName, i)).c_str(),
                    quoted(host.text(effGetParamLabel, i)).c_str(), static_cast<double>(value),
                    quoted(host.text(effGetParamDisplay, i)).c_str());
        if (atValues.empty())
            continue;
        for (double v : atValues) {
            host.setParameter(i, static_cast<float>(v));
            std::printf("     at %g: %s\n", v, quoted(host.text(effGetParamDisplay, i)).c_str());
        }
        host.setParameter(i, value);
    }
}

} // namespace vsthost

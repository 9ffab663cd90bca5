// Command-line parsing of the host: options of every command and the set-up that all
// plug-in commands share (load, sample rate, block size, program, chunk, parameters).
#pragma once

#include "host.h"

#include <map>
#include <string>
#include <vector>

namespace vsthost {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Prints "vsthost: <message>" to standard error and returns the exit code.
int failure(const std::string& message);
int usageError(const std::string& message);

struct OptionSpec {
    const char* name; // without the leading dashes
    bool takesValue;
};

// "--name value", "--name=value", flags "--name"; "-i", "-o", "-e" stand for input, output, events.
class Args
{
public:
    bool parse(const std::vector<std::string>& argv, const std::vector<OptionSpec>& specs,
               std::string& error);

    const std::vector<std::string>& positional() const { return positional_; }
    bool has(const std::string& name) const { return values_.count(name) > 0; }
    // The last value given, or def.
    std::string value(const std::string& name, const std::string& def = "") const;
    std::vector<std::string> values(const std::string& name) const;

private:
    std::vector<std::string> positional_;
    std::map<std::string, std::vector<std::string>> values_;
};

// Options every plug-in command takes.
extern const std::vector<OptionSpec> kCommonOptions;

struct CommonOptions {
    HostConfig host;
    double sampleRate = 0.0; // 0: the command's default
    std::vector<int> blockPattern{512};
    std::vector<std::pair<std::string, double>> params;
    int program = -1;
    std::string loadChunk;
    std::string saveChunk;
    bool programChunk = false; // chunks in program form; bank form otherwise
};

bool parseCommon(const Args& args, CommonOptions& out, std::string& error);

// "1,37,513": whole numbers 1..1048576.
bool parseBlockPattern(const std::string& text, std::vector<int>& out);
// "0,0.25,1": finite numbers.
bool parseNumberList(const std::string& text, std::vector<double>& out);
bool parseNumber(const std::string& text, double& out);

// A plug-in opened and set up as the common options say; the chunk is saved and the
// plug-in closed by finish().
class Session
{
public:
    bool open(const std::string& plugin, const CommonOptions& options, double sampleRate, std::string& error);
    bool finish(std::string& error);
    Host& host() { return host_; }

private:
    Host host_;
    CommonOptions options_;
};

// The parameter table: index, name, label, value, display, and displays at given values
// (each value set, read and the original value restored).
void printParameters(Host& host, const std::vector<double>& atValues);

} // namespace vsthost

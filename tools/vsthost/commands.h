// The host's commands; each takes the arguments after its name and returns an exit code.
#pragma once

#include <string>
#include <vector>

namespace vsthost {

int runInfo(const std::vector<std::string>& args);
int runRender(const std::vector<std::string>& args);
int runChunk(const std::vector<std::string>& args);
int runTone(const std::vector<std::string>& args);
int runEditor(const std::vector<std::string>& args);
int runBench(const std::vector<std::string>& args);

// Usage text of every command.
extern const char* const kUsage;

} // namespace vsthost

// "vsthost chunk get|set": a plug-in's chunk to a file and back.
#include "cli.h"
#include "commands.h"
#include "wav.h"

#include <cinttypes>
#include <cstdio>

namespace vsthost {

// Runs "chunk get|set". Get opens the plug-in and writes its bank or program chunk to the file.
// Set reads the file first, hands its bytes to the plug-in, then prints the current program and
// the parameter table. Bad arguments return kExitUsage; every other failure returns kExitFailure.
int runChunk(const std::vector<std::string>& argv)
{
    std::vector<OptionSpec> specs = kCommonOptions;
    Args args;
    std::string error;
    if (!args.parse(argv, specs, error))
        return usageError(error);
    const auto& pos = args.positional();
    // Exactly three positionals are required: the verb, the plug-in file and the chunk file.
    if (pos.size() != 3 || (pos[0] != "get" && pos[0] != "set"))
        return usageError("chunk takes get or set, a plug-in file and a chunk file");
    CommonOptions common;
    if (!parseCommon(args, common, error))
        return usageError(error);
    const bool get = pos[0] == "get";
    std::vector<unsigned char> chunk;
    // For set, the chunk file is read before the plug-in is loaded, so a missing file, or one
    // larger than kMaxChunkBytes, fails without opening the plug-in.
    if (!get && !readFile(pos[2], static_cast<std::uint64_t>(kMaxChunkBytes), chunk, error))
        return failure(error);

    Session session;
    // Without --rate the plug-in is opened at 44100 Hz.
    if (!session.open(pos[1], common, common.sampleRate > 0 ? common.sampleRate : 44100.0, error))
        return failure(error);
    Host& host = session.host();
    const char* kind = common.programChunk ? "program" : "bank";
    if (get) {
        if (!host.getChunk(common.programChunk, chunk, error) ||
            !writeFile(pos[2], chunk.data(), chunk.size(), error))
            return failure(error);
        std::printf("%s chunk: %zu bytes\n", kind, chunk.size());
    } else {
        // Only set checks this flag; for get, any refusal is left to Host::getChunk and its error.
        if (!(host.effect()->flags & effFlagsProgramChunks))
            return failure("the plug-in keeps no chunks (effFlagsProgramChunks is not set)");
        // The answer is shown rather than judged: many plug-ins answer 0 even when they took the chunk.
        const VstIntPtr answer = host.setChunk(common.programChunk, chunk);
        std::printf("%s chunk: %zu bytes, effSetChunk answered %" PRIdPTR "\n", kind, chunk.size(), answer);
        if (!host.checkRecord(error))
            return failure(error);
        std::printf("program:        %" PRIdPTR "\n", host.dispatch(effGetProgram));
        printParameters(host, {});
    }
    // finish() also writes --save-chunk if it was given, then closes the plug-in; the early
    // failure returns above skip it.
    if (!session.finish(error))
        return failure(error);
    return kExitOk;
}

} // namespace vsthost

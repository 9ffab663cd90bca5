// The white-noise generator's state of each thread.
#include "noise_source.h"

#include "os/thread_word.h"

namespace tonesource {

namespace {
// Made when the module loads and gone when it unloads, which gives its slot back. A
// thread's word starts at 0: it holds the state exclusive-or the start state.
os::ThreadWord threadState;
} // namespace

std::uint32_t threadNoiseState()
{
    return static_cast<std::uint32_t>(threadState.get()) ^ NoiseSource::kStartState;
}

void setThreadNoiseState(std::uint32_t state)
{
    threadState.set(state ^ NoiseSource::kStartState);
}

} // namespace tonesource

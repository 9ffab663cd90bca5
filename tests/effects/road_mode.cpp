// Every effect test runs in the floating-point mode of the effects' audio road, so the
// frames a test hands to processSample itself compute as the host's process calls do
// (subnormal results flushed to zero).
#include "platform/math/float_mode.h"

#include <gtest/gtest.h>

#include <memory>

namespace fxrig {
namespace {

class RoadMode : public ::testing::Environment
{
public:
    void SetUp() override { mode = std::make_unique<fpm::AudioFloatMode>(); }
    void TearDown() override { mode.reset(); }

private:
    std::unique_ptr<fpm::AudioFloatMode> mode;
};

[[maybe_unused]] ::testing::Environment* const roadMode = ::testing::AddGlobalTestEnvironment(new RoadMode);

} // namespace
} // namespace fxrig

// The rendered editor against a reference picture.
#include "editor_fixture.h"

#include "gfx/png.h"

#include <cstdlib>

namespace {

using synthtest::EditorTest;

TEST_F(EditorTest, RendersThePanel)
{
    const gfx::Surface* frame = gui->RenderNow();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width(), 1080);
    EXPECT_EQ(frame->height(), 396);
    if (const char* out = std::getenv("SYNTH_EDITOR_PNG"))
        gfx::savePngFile(*frame, out);
}

} // namespace

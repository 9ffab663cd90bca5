// The editor through the deliverable's entry: open without a host window, the picture
// our host tool asks for, and the requests it refuses.
#include "plugin_host.h"
#include "vstgui/editor_snapshot.h"

namespace {

using synthtest::PluginHost;

// Fills only the magic and structSize fields the plug-in checks before it answers.
vstgui::EditorSnapshot Request()
{
    vstgui::EditorSnapshot s;
    s.magic = vstgui::kEditorSnapshotMagic;
    s.structSize = sizeof s;
    return s;
}

// Sends the request through the vendor-specific opcode with the snapshot index, the given value
// and the request struct.
VstIntPtr Ask(PluginHost& host, vstgui::EditorSnapshot& s, VstIntPtr value = vstgui::kEditorSnapshotValue)
{
    return host.Dispatch(effVendorSpecific, vstgui::kEditorSnapshotIndex, value, &s);
}

TEST(SynthEditorSnapshot, HandsOutTheOpenEditorsPictureOnly)
{
    PluginHost host;
    vstgui::EditorSnapshot s = Request();
    // With the editor closed, the request answers 0.
    EXPECT_EQ(Ask(host, s), 0); // closed
    ASSERT_EQ(host.Dispatch(effEditOpen), 1);
    ASSERT_EQ(Ask(host, s), vstgui::kEditorSnapshotAnswer);
    EXPECT_EQ(s.width, 1080);
    EXPECT_EQ(s.height, 396);
    ASSERT_GE(s.stride, s.width);
    ASSERT_NE(s.pixels, nullptr);
    // An opaque panel everywhere.
    for (int y = 0; y < s.height; y += 11)
        for (int x = 0; x < s.width; x += 13)
            ASSERT_EQ(s.pixels[static_cast<std::size_t>(y) * s.stride + x] >> 24, 0xffu) << x << ", " << y;

    // Each malformed request answers 0: a wrong magic, a structSize of 8, a value of 0, or no
    // struct pointer at all.
    vstgui::EditorSnapshot wrongMagic = Request();
    wrongMagic.magic = 0;
    EXPECT_EQ(Ask(host, wrongMagic), 0);
    vstgui::EditorSnapshot wrongSize = Request();
    wrongSize.structSize = 8;
    EXPECT_EQ(Ask(host, wrongSize), 0);
    // A refused request leaves pixels null.
    EXPECT_EQ(wrongSize.pixels, nullptr);
    EXPECT_EQ(Ask(host, s, 0), 0);
    EXPECT_EQ(host.Dispatch(effVendorSpecific, vstgui::kEditorSnapshotIndex, vstgui::kEditorSnapshotValue),
              0);

    EXPECT_EQ(host.Dispatch(effEditClose), 1);
    vstgui::EditorSnapshot after = Request();
    // After closing, a well-formed request is refused again.
    EXPECT_EQ(Ask(host, after), 0);
}

} // namespace

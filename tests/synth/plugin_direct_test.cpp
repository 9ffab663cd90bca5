// What a host cannot reach through the entry: the editor-side program operations, the
// MIDI controller map, the editor hooks of the kit and the event queue's growth rules.
#include "synth/halvorik.h"
#include "synth/parameter_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using synth::Halvorik;
using synth::MidiEvent;
using synth::MidiQueue;

struct Calls {
    std::vector<std::pair<int, float>> automations;
    int updateDisplays = 0;
};
Calls gCalls;

VstIntPtr VST_CALLBACK RecordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
{
    if (opcode == audioMasterAutomate)
        gCalls.automations.emplace_back(index, opt);
    else if (opcode == audioMasterUpdateDisplay)
        ++gCalls.updateDisplays;
    return 0;
}

std::unique_ptr<Halvorik> Make()
{
    gCalls = {};
    auto plug = std::make_unique<Halvorik>(&RecordingHost);
    gCalls = {};
    return plug;
}

TEST(SynthPrograms, RecallNamesNewProgramsAfterTheUserPresetsSoFar)
{
    auto plug = Make(); // built directly, so the programs are still uninitialised
    EXPECT_EQ(plug->ProgramName(3), "empty");
    EXPECT_TRUE(plug->RecallProgram(3));
    EXPECT_EQ(plug->ProgramName(3), "user preset 1");
    EXPECT_TRUE(plug->RecallProgram(4));
    EXPECT_EQ(plug->ProgramName(4), "user preset 2");
    EXPECT_TRUE(plug->RecallProgram(3));
    EXPECT_EQ(plug->ProgramName(3), "user preset 1");
    EXPECT_EQ(plug->CurrentProgram(), 3);
    EXPECT_FALSE(plug->RecallProgram(64));
    EXPECT_FALSE(plug->RecallProgram(-1));
    EXPECT_EQ(plug->CurrentProgram(), 3);
}

TEST(SynthPrograms, InitCopyPasteAndSelect)
{
    auto plug = Make();
    plug->RecallProgram(7); // holds the defaults
    plug->RecallProgram(0);
    plug->GetParam(4)->SetNormalized(0.9);
    plug->GetParam(33)->SetNormalized(0.1);
    gCalls = {};
    plug->InitProgram();
    EXPECT_EQ(plug->ProgramName(0), "Init");
    EXPECT_EQ(plug->GetParam(4)->value, 0.5);
    EXPECT_NEAR(plug->GetParam(33)->value, 5.5, 1e-9); // through its normalised form
    // Each parameter once as it is set, then all of them published again.
    ASSERT_EQ(gCalls.automations.size(), 120u);
    EXPECT_EQ(gCalls.automations[4], std::make_pair(4, 0.5f));
    EXPECT_NEAR(gCalls.automations[28].second, 0.5, 1e-6);

    // Copy program 0; the source is renamed before pasting, and the paste follows it.
    plug->GetParam(5)->SetNormalized(1.0);
    plug->CopyProgram();
    plug->ModifyCurrentPreset("Bright Pad");
    plug->SelectProgram(7);
    EXPECT_EQ(plug->GetParam(5)->value, 0.0);
    plug->PasteProgram();
    EXPECT_EQ(plug->ProgramName(7), "Bright Pad");
    EXPECT_EQ(plug->GetParam(5)->value, 64.0);

    // Selecting stores the edits of the program left, announces the change and
    // publishes every parameter.
    plug->GetParam(6)->SetNormalized(1.0);
    gCalls = {};
    plug->SelectProgram(0);
    EXPECT_EQ(gCalls.updateDisplays, 1);
    EXPECT_EQ(gCalls.automations.size(), 60u);
    plug->SelectProgram(7);
    EXPECT_EQ(plug->GetParam(6)->value, 64.0);

    // An empty clipboard pastes nothing.
    auto other = Make();
    other->RecallProgram(0);
    other->GetParam(4)->SetNormalized(0.2);
    other->PasteProgram();
    EXPECT_EQ(other->GetParam(4)->value, 0.2);
}

void Play(Halvorik& plug, std::initializer_list<MidiEvent> events, int frames = 441)
{
    for (const MidiEvent& e : events)
        plug.HandleMidiMessage(e);
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    float* outputs[2] = {left.data(), right.data()};
    plug.RenderBlockFloat(outputs, frames);
}

TEST(SynthMidi, MappedControllersMoveParametersAndTellTheHost)
{
    auto plug = Make();
    plug->ResetEngine();
    plug->controllerMap[7] = 4;  // controller 7 moves Volume
    plug->controllerMap[1] = 48; // the mod wheel never goes through the map
    plug->controllerMap[9] = 99; // no such parameter: ignored
    Play(*plug, {{0, 0xB0, 7, 127}, {0, 0xB0, 1, 127}, {0, 0xB0, 9, 127}});
    EXPECT_EQ(plug->GetParam(4)->value, 1.0);
    EXPECT_EQ(plug->GetParam(48)->value, 0.0);
    EXPECT_EQ(plug->modWheel, 1.0);
    ASSERT_EQ(gCalls.automations.size(), 1u);
    EXPECT_EQ(gCalls.automations[0], std::make_pair(4, 1.0f));
    // The value it already has: the host hears nothing.
    Play(*plug, {{0, 0xB3, 7, 127}});
    EXPECT_EQ(gCalls.automations.size(), 1u);
    // Pitch bend spans -1 .. 8191/8192; reset all controllers (121) is ignored.
    Play(*plug, {{0, 0xE0, 0, 0}, {0, 0xB0, 121, 0}});
    EXPECT_EQ(plug->pitchBend, -1.0);
    EXPECT_EQ(plug->modWheel, 1.0);
    Play(*plug, {{0, 0xE0, 127, 127}});
    EXPECT_EQ(plug->pitchBend, 8191.0 / 8192.0);
}

TEST(SynthMidi, QueueKeepsOrderAndGrowsByWholeSteps)
{
    MidiQueue queue;
    // Equal offsets keep their arrival order; smaller offsets go in front.
    for (const auto& [offset, key] : {std::pair{10, 1}, {5, 2}, {10, 3}, {0, 4}, {5, 5}})
        queue.Insert({offset, 0x90, static_cast<uint8_t>(key), 1});
    std::vector<int> order;
    for (int32_t i = 0; i < queue.Pending(); ++i)
        order.push_back(queue.PendingAt(i).data1);
    EXPECT_EQ(order, (std::vector<int>{4, 2, 5, 1, 3}));

    // Ticks of 4: the offsets count down once per tick; due events leave in order.
    std::vector<int> dispatched;
    queue.DispatchTick(4, [&](const MidiEvent& e) { dispatched.push_back(e.data1); });
    EXPECT_EQ(dispatched, (std::vector<int>{4}));
    queue.DispatchTick(4, [&](const MidiEvent& e) { dispatched.push_back(e.data1); });
    EXPECT_EQ(dispatched, (std::vector<int>{4, 2, 5}));
    EXPECT_EQ(queue.PendingAt(0).offset, 2);
    EXPECT_EQ(queue.PendingAt(1).offset, 2);

    // A block size of 0 or less leaves the growth rule alone; others round up to 512.
    queue.Resize(0);
    queue.Resize(-3);
    EXPECT_EQ(queue.GrowthStep(), 1024);
    EXPECT_EQ(queue.Pending(), 2);
    queue.Resize(700);
    EXPECT_EQ(queue.GrowthStep(), 1024);
    queue.Resize(100);
    EXPECT_EQ(queue.GrowthStep(), 512);
    EXPECT_EQ(queue.Capacity(), 512);
    for (int i = 0; i < 600; ++i)
        queue.Insert({i, 0x80, 1, 0});
    EXPECT_EQ(queue.Capacity(), 1024);
    EXPECT_EQ(queue.Pending(), 602);
    // Offsets at the ends of the range neither wrap nor trap.
    EXPECT_EQ(MidiQueue::CountDown(-2147483647 - 1, 44), -2147483647 - 1);
    EXPECT_EQ(MidiQueue::AddClamped(2147483647, 22), 2147483647);
}

// An editor that records what the kit tells it.
class FakeEditor : public iplug::IEditor
{
public:
    explicit FakeEditor(bool canOpen) : canOpen_(canOpen) {}
    int Width() const override { return 1080; }
    int Height() const override { return 396; }
    bool OpenWindow(void* parent) override
    {
        open = canOpen_;
        return canOpen_;
    }
    void CloseWindow() override { open = false; }
    void SetParameterFromPlug(int index, double normalized) override
    {
        shown.emplace_back(index, normalized);
    }

    bool open = false;
    std::vector<std::pair<int, double>> shown;

private:
    bool canOpen_;
};

// The kit on its own with the synthesizer's parameters, still without an editor.
class KitPlug : public iplug::IPlugVST
{
public:
    KitPlug() : iplug::IPlugVST(Identity(), &RecordingHost) { synth::DefineParameterTable(*this); }

private:
    static iplug::PlugIdentity Identity()
    {
        iplug::PlugIdentity id;
        id.numParams = 60;
        id.numPrograms = 64;
        id.channelIoSpec = "0-2";
        return id;
    }
};

TEST(SynthKit, EditorHooks)
{
    for (const bool canOpen : {true, false}) {
        auto plug = std::make_unique<KitPlug>();
        AEffect* e = plug->GetAEffect();
        EXPECT_EQ(e->flags & effFlagsHasEditor, 0);
        auto owned = std::make_unique<FakeEditor>(canOpen);
        FakeEditor* editor = owned.get();
        plug->AttachEditor(std::move(owned));
        EXPECT_NE(e->flags & effFlagsHasEditor, 0);

        ERect* rect = nullptr;
        ASSERT_EQ(e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.0f), 1);
        EXPECT_EQ(rect->top, 0);
        EXPECT_EQ(rect->left, 0);
        EXPECT_EQ(rect->bottom, 396);
        EXPECT_EQ(rect->right, 1080);
        int window = 0;
        EXPECT_EQ(e->dispatcher(e, effEditOpen, 0, 0, &window, 0.0f), canOpen ? 1 : 0);
        EXPECT_EQ(editor->open, canOpen);

        // Host changes reach the editor's controls.
        e->setParameter(e, 4, 0.75f);
        ASSERT_FALSE(editor->shown.empty());
        EXPECT_EQ(editor->shown.back(), std::make_pair(4, 0.75));
        char text[] = "Host";
        e->dispatcher(e, effString2Parameter, 35, 0, text, 0.0f);
        EXPECT_EQ(editor->shown.back(), std::make_pair(35, 1.0));
        editor->shown.clear();
        plug->RecallProgram(2);
        EXPECT_EQ(editor->shown.size() % 60, 0u);
        EXPECT_GE(editor->shown.size(), 60u);

        EXPECT_EQ(e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f), 1);
        EXPECT_FALSE(editor->open);
    }
}

} // namespace

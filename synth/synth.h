// The synthesizer's plug-in class on the kit: MIDI intake, held keys, the host's
// transport, configuration paths, the controller map and the program clipboard.
#pragma once

#include "iplug/iplug_vst.h"
#include "synth/midi_queue.h"

#include <array>
#include <cstdint>
#include <string>

namespace iplug {
class IControl;
class IGraphicsWin;
} // namespace iplug

namespace synth {

// A copied program, kept in the plug-in object only.
struct ProgramClipboard {
    iplug::ByteBuffer state;
    int32_t sourceIndex = -1;
};

class Synth : public iplug::IPlugVST
{
public:
    static constexpr int32_t kMappableControllers = 120;
    static constexpr int32_t kSkinBitmaps = 14;
    static constexpr const char* kOutputLabel = "Halvorik ";

    explicit Synth(audioMasterCallback host);
    ~Synth() override;

    // Switched on: every parameter is applied again (the cutoff then glides in).
    void SetActive(bool on) override;
    // Filters and queues one MIDI message; a few act at once.
    void HandleMidiMessage(const MidiEvent& event) override;

    // Editor-side program operations; each takes the lock itself.
    // Leaves the current program (keeping its edits) for program index.
    void SelectProgram(int32_t index);
    // Every parameter to its default, the host told of each; the program is named "Init".
    void InitProgram();
    void CopyProgram();
    // The copied state into the current program, named after the source program.
    void PasteProgram();

    // Reads the INI file's startup bank, skin paths and controller map. Result 0 after
    // reading, 11 when there is no INI file (the defaults stay in force).
    int32_t ReadConfiguration();

    // Runs an option-menu command by its action code (the menu's item number).
    void DoMenuCommand(int32_t code);

    MidiQueue midiQueue;
    iplug::TransportInfo transport;
    HeldKeyList heldKeys;
    std::array<int32_t, kMappableControllers> controllerMap;
    std::array<std::string, kSkinBitmaps> skinPaths;
    std::string pluginFolder;
    std::string iniPath;
    std::string startupBankPath;
    ProgramClipboard clipboard;
    // The editor, created and attached with the plug-in (the kit owns it).
    iplug::IGraphicsWin* editor = nullptr;
    // The editor's program display, set by BuildEditor; replaced under the lock.
    iplug::IControl* presetMenuControl = nullptr;
    int32_t samplesLeftInTick = 0;
    int32_t tickLength = 0;

protected:
    // The queue follows the block size, held keys are forgotten, the tick restarts.
    void ResetEngine() override;
};

} // namespace synth

// The synthesizer's plug-in class on the kit: MIDI intake, held keys, the host's
// transport, configuration paths, the controller map and the program clipboard.
#pragma once

#include "iplug/iplug_vst.h"
#include "synth/midi_queue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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

    // ---- program and bank files (program_files.cpp) ----
    // Each takes the lock for its work on the plug-in state, never for the disk.
    // Writes the live values and the current program's name as a chunk-form program
    // file; false for an empty path or a file that cannot be written, which leaves any
    // earlier file of that name as it was.
    bool SaveProgramFile(const std::string& path);
    // Reads a chunk-form or float-form program file into the current program and
    // applies it. A file that fails any check changes nothing (false).
    bool LoadProgramFile(const std::string& path);
    // Writes every stored program as a chunk-form bank file, as SaveProgramFile does.
    bool SaveBankFile(const std::string& path);
    // Reads a chunk-form bank (all or nothing; the current program stays current) or a
    // float-form bank (record by record: a damaged record stops the reading and keeps
    // the programs read before it; the file's current program becomes current).
    bool LoadBankFile(const std::string& path);
    // Fills the programs from the built-in float-form bank; reads stay inside size.
    // False when the bank holds fewer records than it announces (the ones before stay).
    bool ParseFactoryBank(const uint8_t* bytes, size_t size);

    // ---- configuration in the INI file (config.cpp) ----
    // Reads the INI file's startup bank, skin paths and controller map. Result 0 after
    // reading, 11 when there is no INI file (the defaults stay in force).
    int32_t ReadConfiguration();
    // Writes the startup bank, the 13 skin paths and the mapped controllers. Result 0.
    int32_t WriteConfiguration();
    // The bank loaded at the next start; written to the INI file at once. Result 0.
    int32_t SetStartupBank(const std::string& path);
    // [Startup Bank] holds just File = startupBankPath (also when that is empty).
    void WriteStartupBankSection();
    // No startup bank: the path is emptied and [Startup Bank] left without keys.
    void ClearStartupBank();

    // ---- option menu (menu_commands.cpp, update_check.cpp) ----
    // Runs the option menu's item of that number (the codes of MenuCommand): asks
    // before overwriting, shows the file dialogs and reports failures in message
    // boxes owned by the editor window. Takes the lock only inside the operations.
    void DoMenuCommand(int code);
    // Asks the maker's server for the latest version and tells the user; the result
    // codes are those of CheckForUpdate in update_check.h.
    int32_t CheckForUpdate();
    // The editor's window while it is open, else null.
    void* EditorWindow() const;

    MidiQueue midiQueue;
    iplug::TransportInfo transport;
    HeldKeyList heldKeys;
    std::array<int32_t, kMappableControllers> controllerMap;
    std::array<std::string, kSkinBitmaps> skinPaths;
    std::string pluginFolder;
    std::string iniPath;
    std::string startupBankPath;
    ProgramClipboard clipboard;
    // The editor, created and attached with the plug-in (the kit owns it); null when
    // another kind of editor has been attached in its place.
    iplug::IGraphicsWin* editor = nullptr;
    // The editor's program display, set by BuildEditor; replaced under the lock.
    iplug::IControl* presetMenuControl = nullptr;
    int32_t samplesLeftInTick = 0;
    int32_t tickLength = 0;

protected:
    // The queue follows the block size, held keys are forgotten, the tick restarts.
    void ResetEngine() override;
    // `editor` follows the editor the kit holds; its controls are not laid out yet.
    void OnEditorAttached() override;
    // audioMasterUpdateDisplay after a file or bank has been loaded, except while the
    // initial bank loads inside the constructor.
    void AnnounceProgramChange();

    bool loadingInitialBank = false;

private:
    // Sets every parameter from the big-endian normalised floats of a float-form
    // program, without applying them.
    void SetFloatValues(const uint8_t* values);
    // The menu's file dialog: the chosen path, or nothing (cancelled, or no editor
    // window to own it). A chosen file's folder is where the next dialog starts.
    std::optional<std::string> PromptForFile(bool save, const char* extension, const std::string& fileName);
    // A Yes/No question owned by the editor window; true unless the answer is No.
    bool Ask(const std::string& text, const char* caption);
    void ShowError(const char* text);
};

} // namespace synth

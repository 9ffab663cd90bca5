// The option menu's commands: questions before anything is overwritten, the file
// dialogs, and the messages that report failed loads and saves.
#include "synth/menu_commands.h"

#include "os/paths.h"
#include "os/ui.h"
#include "synth/synth.h"

#include <cstring>

namespace synth {

namespace {

// The longest program name a save dialog offers: a 70-character name is offered as its first 63
// characters.
constexpr size_t kMaxDefaultFileNameLength = 63;

// Joins the three parts and cuts the result at kMaxQuestionLength characters. The end of the text
// is what goes, so with a path long enough the cut falls inside the path or removes the closing
// question.
std::string Question(const char* before, const std::string& path, const char* after)
{
    std::string text = std::string(before) + path + after;
    if (text.size() > kMaxQuestionLength)
        text.resize(kMaxQuestionLength);
    return text;
}

} // namespace

std::string DefaultProgramFileName(std::string_view programName)
{
    std::string name(programName.substr(0, kMaxDefaultFileNameLength));
    for (char& c : name)
        if (c != '\0' && std::strchr("<>:\"/\\|?*", c) != nullptr)
            c = '_';
    return name;
}

void* Synth::EditorWindow() const
{
    // Null whenever no editor is open. PromptForFile then asks nothing, and Ask and ShowError pass
    // the null owner on to the message box.
    const iplug::IEditor* editor = GetEditor();
    return editor != nullptr ? editor->NativeWindow() : nullptr;
}

std::optional<std::string> Synth::PromptForFile(bool save, const char* extension, const std::string& fileName)
{
    os::FileDialogA dialog;
    dialog.owner = EditorWindow();
    if (dialog.owner == nullptr)
        return std::nullopt; // no editor window, so nobody to ask
    const std::string pattern = std::string("*.") + extension;
    dialog.filters.push_back({pattern, pattern});
    dialog.defaultExtension = extension;
    dialog.flags = save ? os::kOfnOverwritePrompt | os::kOfnPathMustExist
                        : os::kOfnPathMustExist | os::kOfnFileMustExist;
    // Each dialog opens in the folder of the last file chosen, or on the desktop before any file
    // was chosen.
    dialog.initialFolder = pluginFolder.empty() ? os::desktopFolderA() : pluginFolder;
    dialog.fileName = fileName.substr(0, os::kFileDialogPathCharsA);
    std::optional<std::string> path = save ? os::saveFileDialog(dialog) : os::openFileDialog(dialog);
    // A cancelled dialog and an empty path both count as no choice, and pluginFolder is left
    // alone.
    if (!path || path->empty())
        return std::nullopt;
    // The next dialog starts where the user went with this one.
    const std::string folder = os::folderWithSeparator(*path);
    if (!folder.empty())
        pluginFolder = folder;
    return path;
}

bool Synth::Ask(const std::string& text, const char* caption)
{
    // Only kIdNo counts as a refusal; every other return value is taken as yes.
    return os::messageBox(EditorWindow(), text, caption, os::kMbYesNo) != os::kIdNo;
}

void Synth::ShowError(const char* text)
{
    os::messageBox(EditorWindow(), text, "Error", os::kMbOk);
}

void Synth::DoMenuCommand(int code)
{
    switch (code) {
    case kMenuCopyProgram:
        // Copying changes no program, so it runs without a question.
        CopyProgram();
        break;
    case kMenuPasteProgram:
        if (Ask("Do you really want to overwrite the current program?", "Paste Program"))
            PasteProgram();
        break;
    case kMenuInitProgram:
        if (Ask("Do you really want to initialize the current program?", "Initialize Program"))
            InitProgram();
        break;
    case kMenuLoadProgram:
    case kMenuLoadBank: {
        // Load Program and Load Bank share this path: the flag picks the extension and the loader.
        // An error shows only when a chosen file fails to load, not when the dialog is cancelled.
        const bool program = code == kMenuLoadProgram;
        const std::optional<std::string> path = PromptForFile(false, program ? "fxp" : "fxb", "");
        if (path && !(program ? LoadProgramFile(*path) : LoadBankFile(*path)))
            ShowError("Cannot load file!");
        break;
    }
    case kMenuSaveProgram:
    case kMenuSaveBank: {
        const bool program = code == kMenuSaveProgram;
        // A bank save offers the fixed bank name; a program save replaces it with the current
        // program's name, made fit for a file name.
        std::string fileName = kDefaultBankFileName;
        if (program) {
            // The lock is held only while the name is read, and is released before the modal
            // dialog opens.
            os::ScopedLock hold(Lock());
            fileName = DefaultProgramFileName(ProgramName(CurrentProgram()));
        }
        const std::optional<std::string> path = PromptForFile(true, program ? "fxp" : "fxb", fileName);
        // Cancelling leaves both the file and the current program's stored values untouched.
        if (!path)
            break;
        {
            // The file holds the edits not yet stored as well.
            os::ScopedLock hold(Lock());
            ModifyCurrentPreset();
        }
        // Written outside this lock: SaveProgramFile and SaveBankFile take the lock themselves
        // while they build the bytes.
        if (!(program ? SaveProgramFile(*path) : SaveBankFile(*path)))
            ShowError("Cannot save file!");
        break;
    }
    case kMenuSaveConfiguration:
        if (Ask(Question("The INI configuration file is:\n", iniPath,
                         "\n\nDo you really want to overwrite it?"),
                "Save Configuration"))
            WriteConfiguration();
        break;
    case kMenuSelectStartupBank:
        // Takes effect at the next start; nothing is loaded now.
        if (const std::optional<std::string> path = PromptForFile(false, "fxb", ""))
            SetStartupBank(*path);
        break;
    case kMenuLoadStartupBank:
        // The && keeps the order: the bank loads only after a yes, and the error appears only when
        // that load fails.
        if (Ask(Question("The Startup Bank is:\n", startupBankPath,
                         "\n\nDo you really want to reload all programs?"),
                "Load Startup Bank") &&
            !LoadBankFile(startupBankPath))
            ShowError("Cannot load file!");
        break;
    case kMenuUnselectStartupBank:
        if (Ask(Question("The Startup Bank is:\n", startupBankPath, "\n\nDo you really want to unselect it?"),
                "Unselect Startup Bank"))
            ClearStartupBank();
        break;
    case kMenuCheckForUpdate:
        CheckForUpdate();
        break;
    default: // separators, the items the menu handles itself, unknown codes
        break;
    }
}

} // namespace synth

// The option menu's action codes (its item numbers) and the helpers of its commands.
#pragma once

#include <string>
#include <string_view>

namespace synth {

// Item numbers of the option menu, which Synth::DoMenuCommand takes as its code.
// The separators and the two items the menu handles itself (ReloadConfiguration,
// VisitWebSite) do nothing there.
enum MenuCommand : int {
    kMenuCopyProgram = 0,
    kMenuPasteProgram = 1,
    kMenuInitProgram = 2,
    kMenuSeparator1 = 3,
    kMenuLoadProgram = 4,
    kMenuSaveProgram = 5,
    kMenuLoadBank = 6,
    kMenuSaveBank = 7,
    kMenuSeparator2 = 8,
    kMenuReloadConfiguration = 9,
    kMenuSaveConfiguration = 10,
    kMenuSelectStartupBank = 11,
    kMenuLoadStartupBank = 12,
    kMenuUnselectStartupBank = 13,
    kMenuSeparator3 = 14,
    kMenuCheckForUpdate = 15, // first item of the "Go Online..." submenu
    kMenuVisitWebSite = 16,   // its second item
};

// The file name a save dialog offers for a program: its name cut to 63 characters,
// with each character that Windows forbids in file names as an underscore.
std::string DefaultProgramFileName(std::string_view programName);

// The file name a save dialog offers for a bank.
inline constexpr const char* kDefaultBankFileName = "Halvorik";

// Question texts are cut to this many characters, as their buffer holds.
inline constexpr std::size_t kMaxQuestionLength = 1024;

} // namespace synth

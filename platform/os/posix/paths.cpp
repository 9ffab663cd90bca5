// Our module, well-known folders and files on POSIX.
#include "os/paths.h"
#include "os/text.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace os {

namespace {

// Any address inside this module identifies it.
void moduleAnchor() {}

// readlink neither null-terminates nor reports truncation. A result that fills the buffer may have
// been cut, so the buffer doubles (256, 512, ...) until the text fits. Returns empty on any error.
std::string readLink(const char* path)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlink(path, buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2); // the link may have been cut: try again with more room
    }
}

std::string currentFolder()
{
    std::vector<char> buffer(256);
    // getcwd fails with ERANGE when the buffer is too small, so the buffer doubles and the call is
    // tried again.
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string homeFolder()
{
    // $HOME wins when set and non-empty; otherwise the password database is asked. If its
    // 4096-byte buffer is too small, the lookup fails and the result is empty.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

ModuleHandle moduleHandle()
{
    Dl_info info{};
    // dladdr maps an address to the loaded object that contains it, and dli_fbase is that object's
    // base address.
    if (dladdr(reinterpret_cast<void*>(&moduleAnchor), &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

std::string modulePathA()
{
    // The loaded object whose segments hold this code. The main program has an
    // empty name there (the loader only knows its argv[0]); the kernel knows its file.
    struct Search {
        std::uintptr_t address = 0;
        bool found = false;
        std::string name;
    } search;
    search.address = reinterpret_cast<std::uintptr_t>(&moduleAnchor);
    // The callback stops the walk by returning 1 at the first object with a loadable segment
    // covering the address. dlpi_addr + p_vaddr is the segment's run-time start.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD)
                    continue;
                const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                // The subtraction form tests start <= address < start + p_memsz without adding.
                if (s->address >= start && s->address - start < segment.p_memsz) {
                    s->found = true;
                    s->name = info->dlpi_name ? info->dlpi_name : "";
                    return 1;
                }
            }
            return 0;
        },
        &search);
    if (!search.found)
        return {};
    std::string path = search.name;
    // On Linux, /proc/self/exe names the running executable. The result is empty if it cannot be
    // read.
    if (path.empty())
        return readLink("/proc/self/exe");
    if (path.front() != '/') {
        // A library opened by a relative path: the loader keeps the name as given.
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            path = resolved;
            std::free(resolved);
        } else {
            // If realpath fails, the relative name is still joined to the current folder.
            path = joinPath(currentFolder(), path);
        }
    }
    return path;
}

std::wstring modulePathW()
{
    return narrowToWide(modulePathA());
}

std::string localAppDataFolderA()
{
    // XDG: a relative $XDG_DATA_HOME is invalid and ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return xdg;
    const std::string home = homeFolder();
    // For example, a home of "/home/u" gives "/home/u/.local/share".
    return home.empty() ? std::string() : home + "/.local/share";
}

std::wstring localAppDataFolderW()
{
    return narrowToWide(localAppDataFolderA());
}

std::string desktopFolderA()
{
    const std::string home = homeFolder();
    if (home.empty())
        return {};
    const std::string desktop = home + "/Desktop";
    // Falls back to the home folder when ~/Desktop is missing or is not a folder.
    return isFolder(desktop) ? desktop : home;
}

std::wstring desktopFolderW()
{
    return narrowToWide(desktopFolderA());
}

bool pathExists(std::string_view path)
{
    // An empty path is false without asking stat.
    if (path.empty())
        return false;
    struct stat st {};
    return stat(std::string(path).c_str(), &st) == 0;
}

bool pathExists(std::wstring_view path)
{
    return pathExists(std::string_view(wideToNarrow(path)));
}

std::FILE* openFile(std::string_view path, const char* mode)
{
    return std::fopen(std::string(path).c_str(), mode);
}

std::FILE* openFile(std::wstring_view path, const char* mode)
{
    return std::fopen(wideToNarrow(path).c_str(), mode);
}

FileReadResult readFile(std::string_view path, std::size_t maxBytes)
{
    FileReadResult result;
    // O_NONBLOCK: a FIFO or device in place of the file must not hang the caller.
    const int fd = open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return result;
    struct stat st {};
    // Folders, FIFOs and devices are reported as cannotOpen, the default status.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return result;
    }
    // A file already over the limit is refused without reading. With maxBytes 10, an 11-byte file
    // is tooLarge.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        close(fd);
        result.status = FileReadResult::Status::tooLarge;
        return result;
    }
    // The size may change while we read: never take more than maxBytes + 1.
    std::string bytes;
    char chunk[16384];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            result.status = FileReadResult::Status::readError;
            return result;
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        // Also catches a file that grew while being read.
        if (bytes.size() > maxBytes) {
            close(fd);
            result.status = FileReadResult::Status::tooLarge;
            return result;
        }
    }
    close(fd);
    result.status = FileReadResult::Status::ok;
    result.bytes = std::move(bytes);
    return result;
}

FileReadResult readFile(std::wstring_view path, std::size_t maxBytes)
{
    return readFile(std::string_view(wideToNarrow(path)), maxBytes);
}

} // namespace os

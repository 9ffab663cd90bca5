// Bounded whole-file reads and checked writes over the back end's file opening.
#include "gfx/backend.h"

namespace gfx::backend {

// Reads in 16 KiB chunks up to maxBytes; out changes only on success, otherwise it keeps its old
// contents and error says why.
bool readFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
              std::string& error)
{
    std::FILE* f = openFile(path, false);
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    bool ok = true;
    for (;;) {
        std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
        // Comparing with the room left cannot overflow, since bytes never exceeds maxBytes, and a
        // file of exactly maxBytes still passes.
        if (n > maxBytes - bytes.size()) {
            error = "file too large: " + path;
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
        // A short chunk means end of file or a read error; ferror tells which.
        if (n < sizeof chunk) {
            if (std::ferror(f)) {
                error = "cannot read " + path;
                ok = false;
            }
            break;
        }
    }
    std::fclose(f);
    if (ok)
        out = std::move(bytes);
    return ok;
}

bool writeFile(const std::string& path, const void* data, std::size_t size, std::string& error)
{
    std::FILE* f = openFile(path, true);
    if (!f) {
        error = "cannot create " + path;
        return false;
    }
    bool ok = std::fwrite(data, 1, size, f) == size;
    // The file is closed even after a failed write, and a failed close, where buffered data is
    // flushed, also fails the call.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok)
        error = "cannot write " + path;
    return ok;
}

} // namespace gfx::backend

// Opening files by UTF-8 path: as a wide-character path first, then as a narrow one.
#include "gfx/backend.h"
#include "gfx/win32/win32.h"

namespace gfx::backend {

std::FILE* openFile(const std::string& path, bool forWriting)
{
    std::wstring wide = win32::widen(path);
    std::FILE* f = wide.empty() ? nullptr : _wfopen(wide.c_str(), forWriting ? L"wb" : L"rb");
    if (!f)
        f = std::fopen(path.c_str(), forWriting ? "wb" : "rb");
    return f;
}

} // namespace gfx::backend

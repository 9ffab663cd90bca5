// Opening files by UTF-8 path with the C library.
#include "gfx/backend.h"

namespace gfx::backend {

std::FILE* openFile(const std::string& path, bool forWriting)
{
    return std::fopen(path.c_str(), forWriting ? "wb" : "rb");
}

} // namespace gfx::backend

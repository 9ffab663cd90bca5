// Window creation where there is no native window system to show editors in.
#include "gfx/window.h"

namespace gfx {

std::unique_ptr<Window> createWindow(const WindowOptions& options, WindowClient& client)
{
    auto window = std::make_unique<HeadlessWindow>(options.width, options.height, client);
    if (window->surface().empty())
        return nullptr;
    return window;
}

bool hasNativeWindows()
{
    return false;
}

} // namespace gfx

// Built-in data (bitmaps, the factory bank) of our own module, declared with
// suite_add_resources: Win32 resources on Windows, a linked-in table elsewhere.
#pragma once

#include <cstddef>
#include <string_view>

namespace os {

struct ResourceData {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    bool empty() const { return data == nullptr; }
    explicit operator bool() const { return data != nullptr; }
};

// The resource of that type and name in our own module, or an empty record.
// Type and name match without regard to ASCII case; "#101" is the numbered
// resource 101. The bytes stay valid while the module is loaded.
ResourceData findResource(std::string_view type, std::string_view name);

} // namespace os

// Resource lookup in our own module with FindResource / LoadResource / LockResource.
#include "os/resources.h"
#include "os/paths.h"

#include <windows.h>

#include <string>

namespace os {

namespace {

// A resource type or name as FindResourceW takes it: "#101" is the number 101;
// other names are stored in upper case by the resource compiler.
struct ResourceId {
    std::wstring text;
    LPCWSTR id = nullptr;

    explicit ResourceId(std::string_view s)
    {
        if (s.size() >= 2 && s.size() <= 6 && s.front() == '#') {
            unsigned long n = 0;
            bool digits = true;
            for (char c : s.substr(1)) {
                digits = digits && c >= '0' && c <= '9';
                n = n * 10 + static_cast<unsigned long>(c - '0');
            }
            if (digits && n <= 0xFFFF) {
                id = MAKEINTRESOURCEW(static_cast<WORD>(n));
                return;
            }
        }
        for (char c : s)
            text +=
                static_cast<wchar_t>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : static_cast<unsigned char>(c));
        id = text.c_str();
    }
    ResourceId(const ResourceId&) = delete;
};

} // namespace

ResourceData findResource(std::string_view type, std::string_view name)
{
    const auto module = reinterpret_cast<HMODULE>(moduleHandle());
    if (!module || type.empty() || name.empty())
        return {};
    const ResourceId typeId(type);
    const ResourceId nameId(name);
    HRSRC info = FindResourceW(module, nameId.id, typeId.id);
    if (!info)
        return {};
    HGLOBAL loaded = LoadResource(module, info);
    if (!loaded)
        return {};
    const void* data = LockResource(loaded);
    if (!data)
        return {};
    return {static_cast<const unsigned char*>(data), static_cast<std::size_t>(SizeofResource(module, info))};
}

} // namespace os

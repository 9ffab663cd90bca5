// Resource lookup on POSIX: the table that suite_add_resources links into each
// module (hidden, so every shared object sees its own).
#include "os/resources.h"
#include "os/text.h"

#include <cstdlib>

extern "C" {
struct SuiteResourceEntry {
    const char* type;
    const char* name;
    const unsigned char* begin;
    const unsigned char* end;
};
// Weak: a module without resources has no table, and the address is then null.
__attribute__((weak, visibility("hidden"))) extern const SuiteResourceEntry suiteResourceEntries[];
}

namespace os {

namespace {

// "#101" names resource 101; -1 for a name that is not a number.
long resourceNumber(std::string_view name)
{
    if (name.size() < 2 || name.size() > 6 || name.front() != '#')
        return -1;
    long n = 0;
    for (char c : name.substr(1)) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n <= 0xFFFF ? n : -1;
}

bool sameName(std::string_view a, std::string_view b)
{
    const long na = resourceNumber(a);
    if (na >= 0 || resourceNumber(b) >= 0)
        return na == resourceNumber(b);
    return equalsIgnoreCase(a, b);
}

} // namespace

ResourceData findResource(std::string_view type, std::string_view name)
{
    const SuiteResourceEntry* table = suiteResourceEntries;
    if (!table)
        return {};
    for (const SuiteResourceEntry* e = table; e->type; ++e) {
        if (sameName(type, e->type) && sameName(name, e->name))
            return {e->begin, static_cast<std::size_t>(e->end - e->begin)};
    }
    return {};
}

} // namespace os

// The system's narrow encoding on POSIX is UTF-8.
#include "os/text.h"

namespace os {

std::wstring narrowToWide(std::string_view narrow)
{
    return utf8ToWide(narrow);
}

std::string wideToNarrow(std::wstring_view wide)
{
    return wideToUtf8(wide);
}

} // namespace os

// Win32 profile rules shared by the back ends (see profile_rules.h).
#include "profile_rules.h"

namespace os::profile_rules {

std::string trimDefault(std::string_view defaultValue)
{
    std::size_t end = defaultValue.size();
    // end > 1 keeps the first character even when it is a blank: " " stays " ", "ab  " becomes
    // "ab".
    while (end > 1 && defaultValue[end - 1] == ' ')
        --end;
    return std::string(defaultValue.substr(0, end));
}

std::string copyEntry(std::string_view value, std::size_t bufferChars)
{
    if (bufferChars == 0)
        return {};
    bool quoted = false;
    // Only a text of two or more characters whose first and last are the same quote counts; only
    // the opening quote is removed here.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        quoted = true;
        value.remove_prefix(1);
    }
    std::string out(value.substr(0, bufferChars - 1));
    // The last kept character is dropped when bufferChars is at least the length after the opening
    // quote: with "ab" in double quotes, 4 gives ab and 3 gives a.
    if (quoted && bufferChars >= value.size() && !out.empty())
        out.pop_back();
    return out;
}

namespace {
bool hasLineBreakOrNul(std::string_view s)
{
    // The explicit length 3 puts the NUL in the set.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}
} // namespace

bool isWritable(std::string_view section, std::optional<std::string_view> key,
                std::optional<std::string_view> value)
{
    if (hasLineBreakOrNul(section))
        return false;
    if (key && (hasLineBreakOrNul(*key) || key->find('=') != std::string_view::npos))
        return false;
    if (value && hasLineBreakOrNul(*value))
        return false;
    return true;
}

} // namespace os::profile_rules

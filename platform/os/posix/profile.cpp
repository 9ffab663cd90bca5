// Private-profile (INI) files on POSIX, following the Win32 rules (see profile.h).
// The file is edited line by line: only the lines a write changes are touched, so
// comments, blank lines, spacing and CRLF line ends stay as they were.
#include "os/profile.h"
#include "os/paths.h"
#include "os/text.h"

#include "../common/profile_rules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace os {

namespace {

// White space as the profile reader sees it; 0x1A is the old end-of-file mark.
bool isProfileSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isProfileSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isProfileSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view trimLeft(std::string_view s)
{
    while (!s.empty() && isProfileSpace(s.front()))
        s.remove_prefix(1);
    return s;
}

struct Line {
    enum class Kind { blank, header, entry };
    std::string text; // without its line end
    std::string end;  // "\r\n", "\n", "\r", or "" for a last line without one
    Kind kind = Kind::blank;
    std::string name; // section name (header) or key name (entry)
    bool hasValue = false;
    std::string value; // entry value, white space trimmed
};

void classify(Line& line)
{
    const std::string_view t = trim(line.text);
    line.kind = Line::Kind::blank;
    line.name.clear();
    line.value.clear();
    line.hasValue = false;
    if (t.empty())
        return;
    if (t.front() == '[') {
        // The name runs to the last "]"; a "[" line without one is an entry.
        const auto close = t.rfind(']');
        if (close != std::string_view::npos && close > 0) {
            line.kind = Line::Kind::header;
            line.name = std::string(t.substr(1, close - 1));
            return;
        }
    }
    line.kind = Line::Kind::entry;
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) {
        line.name = std::string(t); // a comment or a key without value
        return;
    }
    line.name = std::string(trim(t.substr(0, eq)));
    line.hasValue = true;
    line.value = std::string(trimLeft(t.substr(eq + 1)));
}

class ProfileText
{
public:
    explicit ProfileText(std::string_view bytes)
    {
        constexpr std::string_view kBom = "\xEF\xBB\xBF";
        if (bytes.substr(0, kBom.size()) == kBom) {
            bom_ = kBom;
            bytes.remove_prefix(kBom.size());
        }
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            // Lines end at "\n"; a file without any (left) ends them at "\r".
            auto stop = bytes.find('\n', pos);
            if (stop == std::string_view::npos)
                stop = bytes.find('\r', pos);
            Line line;
            if (stop == std::string_view::npos) {
                line.text = std::string(bytes.substr(pos));
                pos = bytes.size();
            } else {
                std::size_t textEnd = stop;
                if (bytes[stop] == '\n' && stop > pos && bytes[stop - 1] == '\r')
                    --textEnd;
                line.text = std::string(bytes.substr(pos, textEnd - pos));
                line.end = std::string(bytes.substr(textEnd, stop + 1 - textEnd));
                pos = stop + 1;
            }
            if (lineEnd_.empty() && !line.end.empty())
                lineEnd_ = line.end;
            classify(line);
            lines_.push_back(std::move(line));
        }
        if (lineEnd_.empty())
            lineEnd_ = "\r\n"; // new files get the Win32 line end
    }

    std::string bytes() const
    {
        std::string out = bom_;
        // A lone "\r" ends a line only where no "\n" follows it (see above): in a file
        // whose lines end in "\n", such ends are written as the file's, so lines
        // added after them stay lines of their own.
        for (const Line& line : lines_)
            out += line.text + (line.end == "\r" && lineEnd_ != "\r" ? lineEnd_ : line.end);
        return out;
    }

    std::optional<std::string> find(std::string_view section, std::string_view key) const
    {
        const auto header = findSection(section);
        if (!header)
            return std::nullopt;
        const std::string_view k = trim(key);
        for (std::size_t i = bodyStart(*header); i < bodyEnd(*header); ++i) {
            const Line& line = lines_[i];
            if (line.kind == Line::Kind::entry && equalsIgnoreCase(line.name, k))
                return line.hasValue ? std::optional<std::string>(line.value) : std::nullopt;
        }
        return std::nullopt;
    }

    // Returns true when the text changed.
    bool set(std::string_view section, std::string_view key, std::string_view value)
    {
        const std::string_view v = trimLeft(value);
        const std::string_view k = trim(key);
        const auto header = findSection(section);
        if (!header) {
            appendSection(section);
            append(entryLine(k, v));
            return true;
        }
        for (std::size_t i = bodyStart(*header); i < bodyEnd(*header); ++i) {
            Line& line = lines_[i];
            if (line.kind == Line::Kind::entry && equalsIgnoreCase(line.name, k)) {
                if (line.hasValue && line.value == v)
                    return false;
                line.text = line.name + "=" + std::string(v);
                classify(line);
                return true;
            }
        }
        insertEntry(*header, entryLine(k, v));
        return true;
    }

    // The first matching key of any section of that name.
    bool removeKey(std::string_view section, std::string_view key)
    {
        const std::string_view k = trim(key);
        for (auto header = findNamedSection(section, 0); header;
             header = findNamedSection(section, *header + 1)) {
            for (std::size_t i = bodyStart(*header); i < bodyEnd(*header); ++i) {
                if (lines_[i].kind == Line::Kind::entry && equalsIgnoreCase(lines_[i].name, k)) {
                    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
                    return true;
                }
            }
        }
        return false;
    }

    bool removeSection(std::string_view section)
    {
        const auto header = findNamedSection(section, 0);
        if (!header)
            return false;
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(bodyEnd(*header)));
        return true;
    }

    // Empties every section of that name, then adds the entries to the first one
    // (creating it when there are entries and no section).
    bool replaceSection(std::string_view section,
                        const std::vector<std::pair<std::string, std::string>>& entries)
    {
        bool changed = false;
        for (auto header = findNamedSection(section, 0); header;
             header = findNamedSection(section, *header + 1)) {
            const std::size_t from = bodyStart(*header);
            const std::size_t to = bodyEnd(*header);
            if (to > from) {
                lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(from),
                             lines_.begin() + static_cast<std::ptrdiff_t>(to));
                changed = true;
            }
        }
        if (entries.empty())
            return changed;
        auto header = findNamedSection(section, 0);
        if (!header) {
            appendSection(section);
            header = findNamedSection(section, 0);
        }
        std::size_t at = *header + 1;
        for (const auto& [key, value] : entries) {
            Line line = entryLine(trim(key), trimLeft(value));
            ensureLineEnd(at - 1);
            lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
            ++at;
        }
        return true;
    }

private:
    // Lines before the first header form a section without a name.
    std::optional<std::size_t> findSection(std::string_view section) const
    {
        if (trim(section).empty())
            return kUnnamed;
        return findNamedSection(section, 0);
    }

    std::optional<std::size_t> findNamedSection(std::string_view section, std::size_t from) const
    {
        const std::string_view s = trim(section);
        for (std::size_t i = from; i < lines_.size(); ++i) {
            if (lines_[i].kind == Line::Kind::header && !lines_[i].name.empty() &&
                equalsIgnoreCase(lines_[i].name, s))
                return i;
        }
        return std::nullopt;
    }

    std::size_t bodyStart(std::size_t header) const { return header == kUnnamed ? 0 : header + 1; }

    std::size_t bodyEnd(std::size_t header) const
    {
        std::size_t i = bodyStart(header);
        while (i < lines_.size() && lines_[i].kind != Line::Kind::header)
            ++i;
        return i;
    }

    Line entryLine(std::string_view key, std::string_view value) const
    {
        Line line;
        line.text = std::string(key) + "=" + std::string(value);
        line.end = lineEnd_;
        classify(line);
        return line;
    }

    void ensureLineEnd(std::size_t index)
    {
        if (index < lines_.size() && lines_[index].end.empty())
            lines_[index].end = lineEnd_;
    }

    void append(Line line)
    {
        if (!lines_.empty())
            ensureLineEnd(lines_.size() - 1);
        lines_.push_back(std::move(line));
    }

    void appendSection(std::string_view section)
    {
        Line header;
        header.text.append("[").append(trim(section)).append("]");
        header.end = lineEnd_;
        classify(header);
        append(std::move(header));
    }

    // After the section's last non-blank line, so blank lines before the next
    // section stay where they are.
    void insertEntry(std::size_t header, Line line)
    {
        std::size_t at = bodyStart(header);
        for (std::size_t i = bodyStart(header); i < bodyEnd(header); ++i) {
            if (lines_[i].kind != Line::Kind::blank)
                at = i + 1;
        }
        if (header != kUnnamed && at < header + 1)
            at = header + 1;
        if (at > 0)
            ensureLineEnd(at - 1);
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    }

    static constexpr std::size_t kUnnamed = static_cast<std::size_t>(-1);

    std::string bom_;
    std::string lineEnd_;
    std::vector<Line> lines_;
};

// Win32 serialises all profile calls of a process; so do we.
std::mutex& profileMutex()
{
    static std::mutex m;
    return m;
}

enum class LoadStatus { loaded, missing, refused };

LoadStatus load(const std::string& file, std::string& bytes)
{
    const FileReadResult r = readFile(std::string_view(file), kMaxProfileFileBytes);
    if (r.ok()) {
        bytes = r.bytes;
        return LoadStatus::loaded;
    }
    if (r.status == FileReadResult::Status::cannotOpen && !pathExists(std::string_view(file)))
        return LoadStatus::missing;
    return LoadStatus::refused; // too large, unreadable or not a file: never overwrite it
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces the file as a whole: the new text goes to a temporary file beside it,
// which then takes the file's place, so a failed write never leaves half a file.
bool store(const std::string& file, const std::string& bytes, bool existed)
{
    if (!existed) {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        const bool ok = writeAll(fd, bytes);
        if (close(fd) != 0 || !ok) {
            unlink(file.c_str());
            return false;
        }
        return true;
    }
    std::string target = file;
    if (char* resolved = realpath(file.c_str(), nullptr)) { // write through a symbolic link
        target = resolved;
        std::free(resolved);
    }
    struct stat st {};
    if (stat(target.c_str(), &st) != 0)
        return false;
    std::string temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, st.st_mode & 07777) == 0 && writeAll(fd, bytes) && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    if (!ok || rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

template <class Edit> bool modify(const std::string& file, Edit edit)
{
    if (file.empty())
        return false; // names no file (see profile.h), so no edit can be kept
    std::lock_guard<std::mutex> guard(profileMutex());
    std::string bytes;
    const LoadStatus status = load(file, bytes);
    if (status == LoadStatus::refused)
        return false;
    ProfileText text(bytes);
    if (!edit(text))
        return true; // nothing to change: the file is left alone (and not created)
    return store(file, text.bytes(), status == LoadStatus::loaded);
}

} // namespace

std::string getProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                             std::size_t bufferChars, const std::string& file)
{
    if (bufferChars == 0)
        return {};
    std::optional<std::string> value;
    {
        std::lock_guard<std::mutex> guard(profileMutex());
        std::string bytes;
        if (load(file, bytes) == LoadStatus::loaded)
            value = ProfileText(bytes).find(section, key);
    }
    std::string out =
        profile_rules::copyEntry(value ? *value : profile_rules::trimDefault(defaultValue), bufferChars);
    // The system's narrow text is UTF-8: a cut must not leave half a character.
    std::size_t lead = out.size();
    while (lead > 0 && (static_cast<unsigned char>(out[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead > 0) {
        const auto b = static_cast<unsigned char>(out[lead - 1]);
        const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (out.size() - (lead - 1) < need)
            out.resize(lead - 1);
    }
    return out;
}

bool writeProfileString(std::string_view section, std::string_view key, std::optional<std::string_view> value,
                        const std::string& file)
{
    if (!profile_rules::isWritable(section, key, value))
        return false;
    return modify(file, [&](ProfileText& text) {
        return value ? text.set(section, key, *value) : text.removeKey(section, key);
    });
}

bool writeProfileSection(std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& entries,
                         const std::string& file)
{
    if (!profile_rules::isWritable(section, std::nullopt, std::nullopt))
        return false;
    for (const auto& [key, value] : entries) {
        if (!profile_rules::isWritable(section, key, value))
            return false;
    }
    return modify(file, [&](ProfileText& text) { return text.replaceSection(section, entries); });
}

bool deleteProfileSection(std::string_view section, const std::string& file)
{
    if (!profile_rules::isWritable(section, std::nullopt, std::nullopt))
        return false;
    return modify(file, [&](ProfileText& text) { return text.removeSection(section); });
}

} // namespace os

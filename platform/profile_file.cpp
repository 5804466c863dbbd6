#include "platform/profile_file.h"

#include "platform/small_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace domira {

namespace {

// Ctrl-Z counts as a blank: old DOS editors left it at the end of the file.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

std::string_view UpToBreak(std::string_view value) {
    return value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
}

std::string ErrorText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Where the bytes really go: a settings file that is a symbolic link keeps being one.
std::string ResolvedTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

} // namespace

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {
    // Not blocking: a FIFO or a device under the name would otherwise hold the open for ever.
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        bool absent = errno == ENOENT || errno == ENOTDIR;
        loadState_ = absent ? LoadState::Missing : LoadState::Unreadable;
        if (!absent)
            lastError_ = ErrorText("cannot open " + path_);
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        loadState_ = LoadState::Unreadable;
        lastError_ = S_ISDIR(st.st_mode) ? path_ + " is a folder, not a file"
                                         : path_ + " is not a regular file";
        ::close(fd);
        return;
    }
    std::string content;
    char buffer[65536];
    loadState_ = LoadState::Loaded;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            loadState_ = LoadState::Unreadable;
            lastError_ = ErrorText("cannot read " + path_);
            content.clear();
            break;
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    parse(content);
}

ProfileFile::ProfileFile(std::string path, std::string_view content)
    : path_(std::move(path)), loadState_(LoadState::Loaded) {
    parse(std::string(content));
}

ProfileFile::Line ProfileFile::classify(std::string text, std::string eol, size_t skip) {
    Line line;
    line.text = std::move(text);
    line.eol = std::move(eol);
    std::string_view body = std::string_view(line.text).substr(skip);
    std::string_view t = Trim(body);
    if (t.empty()) {
        line.kind = Kind::Blank;
    } else if (t.front() == '[' && t.find(']') != std::string_view::npos) {
        line.kind = Kind::Section;
        line.name = Trim(t.substr(1, t.rfind(']') - 1));
    } else if (size_t eq = body.find('='); eq != std::string_view::npos) {
        line.kind = Kind::Key;
        line.name = Trim(body.substr(0, eq));
        line.valueStart = skip + eq + 1;
        while (line.valueStart < line.text.size() && IsBlank(line.text[line.valueStart]))
            ++line.valueStart;
    }
    return line;
}

void ProfileFile::parse(const std::string& content) {
    // An editor's UTF-8 signature must not hide the first section; it stays in the file.
    const size_t signature = content.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    // CR, LF and CR LF all end a line, so an old Mac file is read line by line and a stray CR
    // cannot hide the rest of its line inside a value.
    size_t pos = 0;
    while (pos < content.size()) {
        size_t skip = pos == 0 ? signature : 0;
        size_t end = content.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            lines_.push_back(classify(content.substr(pos), "", skip));
            break;
        }
        size_t eolLength = content.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        lines_.push_back(
            classify(content.substr(pos, end - pos), content.substr(end, eolLength), skip));
        pos = end + eolLength;
    }
}

std::optional<ProfileFile::Range> ProfileFile::findSection(std::string_view section) const {
    std::string_view wanted = Trim(section);
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Kind::Section || !SameName(lines_[i].name, wanted))
            continue;
        size_t end = i + 1;
        while (end < lines_.size() && lines_[end].kind != Kind::Section)
            ++end;
        return Range{i + 1, end};
    }
    return std::nullopt;
}

std::optional<size_t> ProfileFile::findKey(Range range, std::string_view key) const {
    std::string_view wanted = Trim(key);
    for (size_t i = range.begin; i < range.end; ++i)
        if (lines_[i].kind == Kind::Key && SameName(lines_[i].name, wanted))
            return i;
    return std::nullopt;
}

std::optional<std::string> ProfileFile::read(std::string_view section, std::string_view key) const {
    auto range = findSection(section);
    if (!range)
        return std::nullopt;
    auto at = findKey(*range, key);
    if (!at)
        return std::nullopt;
    std::string_view value = std::string_view(lines_[*at].text).substr(lines_[*at].valueStart);
    // A C buffer ends at the first NUL.
    value = Trim(value.substr(0, value.find('\0')));
    return std::string(value.substr(0, MaxValueLength));
}

bool ProfileFile::readIsCut(std::string_view section, std::string_view key) const {
    auto range = findSection(section);
    auto at = range ? findKey(*range, key) : std::nullopt;
    if (!at)
        return false;
    std::string_view value = std::string_view(lines_[*at].text).substr(lines_[*at].valueStart);
    return Trim(value.substr(0, value.find('\0'))).size() > MaxValueLength;
}

std::vector<std::string> ProfileFile::keys(std::string_view section) const {
    std::vector<std::string> names;
    if (auto range = findSection(section))
        for (size_t i = range->begin; i < range->end; ++i)
            if (lines_[i].kind == Kind::Key)
                names.push_back(lines_[i].name);
    return names;
}

std::string ProfileFile::newLineEnd() const {
    for (const Line& line : lines_)
        if (!line.eol.empty())
            return line.eol;
    return "\n";
}

void ProfileFile::insertLine(size_t at, std::string text) {
    std::string eol = newLineEnd();
    if (at > 0 && lines_[at - 1].eol.empty())
        lines_[at - 1].eol = eol;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), classify(std::move(text), eol));
}

void ProfileFile::write(std::string_view section, std::string_view key, std::string_view value) {
    value = UpToBreak(value);
    auto range = findSection(section);
    if (!range) {
        insertLine(lines_.size(), "[" + std::string(section) + "]");
        insertLine(lines_.size(), std::string(key) + "=" + std::string(value));
        dirty_ = true;
        return;
    }
    if (auto at = findKey(*range, key)) {
        Line& line = lines_[*at];
        if (Trim(std::string_view(line.text).substr(line.valueStart)) == value)
            return;
        line.text = line.text.substr(0, line.valueStart) + std::string(value);
        dirty_ = true;
        return;
    }
    // After the section's last line that is not blank, so that a blank line before the next
    // section stays where it is.
    size_t at = range->begin;
    for (size_t i = range->begin; i < range->end; ++i)
        if (lines_[i].kind != Kind::Blank)
            at = i + 1;
    insertLine(at, std::string(key) + "=" + std::string(value));
    dirty_ = true;
}

std::string ProfileFile::text() const {
    std::string out;
    for (const Line& line : lines_)
        out += line.text + line.eol;
    return out;
}

bool ProfileFile::fail(std::string what) {
    lastError_ = std::move(what);
    return false;
}

bool ProfileFile::save() {
    if (loadState_ == LoadState::Unreadable)
        return fail(path_ + " could not be read when loaded; left as it is");
    if (!dirty_)
        return true;
    const std::string target = ResolvedTarget(path_);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return fail(target + " is not a regular file");
    // A file without write permission is kept as it is, also for root.
    if (exists && ((old.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0))
        return fail(target + " is read-only");
    std::string problem;
    if (!ReplaceFile(target, text(), problem))
        return fail(problem);
    dirty_ = false;
    loadState_ = LoadState::Loaded;
    lastError_.clear();
    return true;
}

void RemoveStaleTemporaries(const std::string& path) {
    RemoveReplaceLeftovers(ResolvedTarget(path));
}

std::optional<std::string> ReadProfileValue(const std::string& path, std::string_view section,
                                            std::string_view key) {
    return ProfileFile(path).read(section, key);
}

} // namespace domira

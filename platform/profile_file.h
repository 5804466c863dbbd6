#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace domira {

// An INI file read and written the way the Windows profile functions do it: section and key names
// match without regard to case, a value is the text after the first "=" without surrounding
// blanks, and only the first 254 characters of a value are seen. Where a section or a key occurs
// twice, the first occurrence is the one read and written.
//
// The file is read once, when the object is made; writes change the text in memory, and save()
// puts it back on disk. A write touches only the value it names: every other byte of the file
// (comments, other sections and keys, line ends) stays as it was.
class ProfileFile {
public:
    // What a value read can hold: a 255-character buffer less its terminator.
    static constexpr size_t MaxValueLength = 254;

    enum class LoadState {
        Missing,    // no file yet: reads find nothing, save() creates it
        Loaded,     // read whole
        Unreadable, // exists but could not be read: reads find nothing, save() refuses
    };

    // A FIFO, a device or a folder under the name is Unreadable; opening it never blocks.
    explicit ProfileFile(std::string path);
    // The file as if path held content: nothing is read from disk.
    ProfileFile(std::string path, std::string_view content);

    const std::string& path() const { return path_; }
    LoadState loadState() const { return loadState_; }

    // The value of key in section; nothing when the section or the key is missing.
    std::optional<std::string> read(std::string_view section, std::string_view key) const;
    // Whether read() gives only the first MaxValueLength characters of the value.
    bool readIsCut(std::string_view section, std::string_view key) const;

    // The names of the keys of section in file order, blanks trimmed, each as often as it occurs;
    // read() gives the value of a name's first occurrence.
    std::vector<std::string> keys(std::string_view section) const;

    // Sets key in section to value. An existing key gets its value replaced where it stands, a
    // missing key is added at the end of its section, a missing section at the end of the file.
    // The value ends at a line break or NUL, as it would when read back.
    void write(std::string_view section, std::string_view key, std::string_view value);

    // The file's text as it would be saved.
    std::string text() const;

    // Writes the text to a temporary file beside the old one, flushes it to disk and renames it
    // over the old file, so the old file stays whole when anything fails. Returns false (and
    // says why in lastError()) when the file could not be written, also when it is read-only or
    // was unreadable when loaded. Nothing is written when nothing changed.
    bool save();
    const std::string& lastError() const { return lastError_; }

private:
    enum class Kind { Blank, Section, Key, Other };
    struct Line {
        std::string text; // without its line end
        std::string eol;  // "\n", "\r\n", "\r", or empty for a last line without one
        Kind kind = Kind::Other;
        std::string name;      // section or key name, blanks trimmed
        size_t valueStart = 0; // key lines: where the value begins (after "=" and blanks)
    };
    struct Range {
        size_t begin, end; // lines of a section's body, the header excluded
    };

    static Line classify(std::string text, std::string eol, size_t skip = 0);
    void parse(const std::string& content);
    std::optional<Range> findSection(std::string_view section) const;
    std::optional<size_t> findKey(Range range, std::string_view key) const;
    void insertLine(size_t at, std::string text);
    std::string newLineEnd() const;
    bool fail(std::string what);

    std::string path_;
    LoadState loadState_ = LoadState::Missing;
    std::vector<Line> lines_;
    bool dirty_ = false;
    std::string lastError_;
};

// Removes what saves of the file at path left behind when they were cut short (a kill between
// writing the temporary file and renaming it): only files of the save's own temporary names,
// beside the file. A save does this itself; call it at start as well.
void RemoveStaleTemporaries(const std::string& path);

// One value of one section of the file at path, read as above; nothing when the file, the
// section or the key is missing.
std::optional<std::string> ReadProfileValue(const std::string& path, std::string_view section,
                                            std::string_view key);

} // namespace domira

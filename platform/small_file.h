#pragma once

#include <cstddef>
#include <string>

namespace domira {

// A small file of the program's own, read whole but never more than a bound, and never waiting:
// a FIFO, a device or a folder at the path is refused, not opened for reading.
struct BoundedRead {
    enum class Status { Missing, Read, Refused };
    Status status = Status::Missing;
    std::string text;           // Read: the file's bytes
    std::string problem;        // Refused: why, in a few words
    bool othersCanRead = false; // Read: any user of the machine may read it too
};
BoundedRead ReadBoundedFile(const std::string& path, size_t maxBytes);

// Puts text at path: written to a temporary file in the same folder, flushed to disk and
// renamed over the old file, so a crash leaves the old file or the new one, never a part. The
// new file keeps the old one's permissions and owner. Temporaries that an earlier run left
// there are removed first. On failure says why in problem and leaves the old file as it was.
bool ReplaceFile(const std::string& path, const std::string& text, std::string& problem);

// Removes what ReplaceFile(path) left behind when it was cut short (a kill between writing the
// temporary file and renaming it): regular files of its own temporary names beside path only.
void RemoveReplaceLeftovers(const std::string& path);

} // namespace domira

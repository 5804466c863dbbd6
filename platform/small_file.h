#pragma once

#include <cstddef>
#include <string>

namespace domira {

// A small file of the program's own, read whole but never more than a bound, and never waiting:
// a FIFO, a device or a folder at the path is refused, not opened for reading.
struct BoundedRead {
    enum class Status { Missing, Read, Refused };
    Status status = Status::Missing;
    std::string text;    // Read: the file's bytes
    std::string problem; // Refused: why, in a few words
};
BoundedRead ReadBoundedFile(const std::string& path, size_t maxBytes);

// Puts text at path: written to a temporary file in the same folder, flushed to disk and
// renamed over the old file, so a crash leaves the old file or the new one, never a part.
// Temporaries that an earlier run left there (it crashed between writing and renaming) are
// removed first. On failure says why in problem and leaves the old file as it was.
bool ReplaceFile(const std::string& path, const std::string& text, std::string& problem);

// Writes all of bytes to fd, going on after interruptions; false on a failed write.
bool WriteAll(int fd, const std::string& bytes);
// Flushes a folder's entries to disk, so that a rename in it survives a power cut.
void SyncFolder(const std::string& folder);

} // namespace domira

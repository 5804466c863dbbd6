#include "platform/small_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace domira {

namespace {

constexpr size_t SuffixDigits = 8;
constexpr const char* TempEnd = ".tmp";

std::string Why(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".NAME." before the random digits, ".tmp" after them.
std::string TempPrefix(const std::string& path) {
    return "." + BaseOf(path) + ".";
}

bool IsOurTemporary(const std::string& name, const std::string& prefix) {
    const size_t end = std::strlen(TempEnd);
    if (name.size() != prefix.size() + SuffixDigits + end || !name.starts_with(prefix) ||
        !name.ends_with(TempEnd))
        return false;
    for (size_t i = prefix.size(); i < prefix.size() + SuffixDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

bool WriteAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

BoundedRead ReadBoundedFile(const std::string& path, size_t maxBytes) {
    BoundedRead result;
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return result;
        result.status = BoundedRead::Status::Refused;
        result.problem = Why("cannot open it");
        return result;
    }
    struct stat info {};
    result.status = BoundedRead::Status::Refused;
    if (::fstat(fd, &info) != 0) {
        result.problem = Why("cannot examine it");
    } else if (!S_ISREG(info.st_mode)) {
        result.problem = "it is not a regular file";
    } else if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        result.problem = "it is larger than " + std::to_string(maxBytes) + " bytes";
    } else {
        result.status = BoundedRead::Status::Read;
        result.othersCanRead = (info.st_mode & S_IROTH) != 0;
        char buffer[16384];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result.status = BoundedRead::Status::Refused;
                result.problem = Why("cannot read it");
                break;
            }
            if (n == 0)
                break;
            result.text.append(buffer, static_cast<size_t>(n));
            // It grew while being read.
            if (result.text.size() > maxBytes) {
                result.status = BoundedRead::Status::Refused;
                result.problem = "it is larger than " + std::to_string(maxBytes) + " bytes";
                break;
            }
        }
    }
    ::close(fd);
    if (result.status != BoundedRead::Status::Read)
        result.text.clear();
    return result;
}

void RemoveReplaceLeftovers(const std::string& path) {
    const std::string prefix = TempPrefix(path);
    const std::string folder = FolderOf(path);
    // The C library's folder reading rather than std::filesystem's, which at every start would
    // bring a quarter of a megabyte of libstdc++ into the service's resident memory.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::string file = folder + "/" + name;
        struct stat st {};
        // Only what a save could have made: a link, a FIFO or a folder of that name stays.
        if (IsOurTemporary(name, prefix) && ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(file.c_str());
    }
    ::closedir(dir);
}

bool ReplaceFile(const std::string& path, const std::string& text, std::string& problem) {
    RemoveReplaceLeftovers(path);
    const std::string folder = FolderOf(path);
    struct stat old {};
    const bool keepOld = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    std::random_device random;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 20; ++attempt) {
        char suffix[SuffixDigits + 1];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        temp = folder + "/" + TempPrefix(path) + suffix + TempEnd;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    keepOld ? (old.st_mode & 07777) : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        problem = Why("cannot create a file in " + folder);
        return false;
    }
    if (keepOld) {
        // The umask may have taken bits away; the owner matters when root saves a user's file,
        // and only root can give a file away, so anyone else keeps it as their own.
        ::fchmod(fd, old.st_mode & 07777);
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        }
    }
    bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    problem = written ? "" : Why("cannot write " + temp);
    if (::close(fd) != 0 && written) {
        written = false;
        problem = Why("cannot write " + temp);
    }
    if (written && ::rename(temp.c_str(), path.c_str()) != 0) {
        written = false;
        problem = Why("cannot replace " + path);
    }
    if (!written) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

} // namespace domira

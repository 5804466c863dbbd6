#include "core/settings/settings_location.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace domira {

namespace {

const char* const FileName = "Domira.INI";

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

// $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or not absolute.
std::string ConfigHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return xdg;
    std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

// mkdir -p; the folder holds one user's settings, so it is private to them.
void MakeFolders(const std::string& folder) {
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            return;
    }
}

} // namespace

bool IsSystemProgramFolder(const std::string& programDirectory) {
    // The folders the system's packages and `make install` put programs in; a program copied
    // anywhere else (a build tree, /opt/domira, a USB stick) is in a folder of its own.
    static const char* const Prefixes[] = {"/usr/", "/bin/", "/sbin/"};
    for (const char* prefix : Prefixes)
        if (programDirectory.rfind(prefix, 0) == 0)
            return true;
    return false;
}

std::string SettingsPathFor(const std::string& programDirectory) {
    std::string beside = programDirectory + FileName;
    struct stat st {};
    // Root may write into /usr/bin, but an installed program never keeps a file there, and a
    // file left there by an older version is not the user's.
    if (!IsSystemProgramFolder(programDirectory) &&
        (::stat(beside.c_str(), &st) == 0 || ::access(programDirectory.c_str(), W_OK) == 0))
        return beside;
    std::string configHome = ConfigHome();
    if (configHome.empty())
        return beside;
    std::string folder = configHome + "/Domira";
    MakeFolders(folder);
    return folder + "/" + FileName;
}

} // namespace domira

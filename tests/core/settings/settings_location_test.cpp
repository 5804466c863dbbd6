/*
 * Checks which path SettingsPathFor picks and that the configuration folder is made when that
 * folder is the choice. The fixture points XDG_CONFIG_HOME into a temporary folder, so the user's
 * real settings stay out of play. The tests then pass a writable, read-only, missing or system
 * program folder and compare the answer with a path beside the program or under the configuration
 * folder.
 */
#include "core/settings/settings_location.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace domira {
namespace {

using test::TempFolder;
using test::WriteFile;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied into a string before the change, since the pointer from getenv may no longer hold
        // once setenv has run.
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class SettingsLocationTest : public ::testing::Test {
protected:
    TempFolder program, config;
    // Built from config, so it must be declared after it; members are destroyed in reverse, which
    // puts the variable back before config goes.
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.file("xdg").c_str()};
    std::string xdgFile = config.file("xdg") + "/Domira/Domira.INI";
};

TEST_F(SettingsLocationTest, BesideAProgramInAWritableFolder) {
    EXPECT_EQ(SettingsPathFor(program.dir()), program.dir() + "Domira.INI");
    EXPECT_FALSE(IsFolder(config.file("xdg")));
}

TEST_F(SettingsLocationTest, BesideAProgramWhoseFolderHoldsASettingsFile) {
    WriteFile(program.file("Domira.INI"), "[Domira]\n");
    ::chmod(program.dir().c_str(), 0555);
    EXPECT_EQ(SettingsPathFor(program.dir()), program.dir() + "Domira.INI");
}

TEST_F(SettingsLocationTest, ConfigFolderForAReadOnlyProgramFolder) {
    // Root passes over permission bits and could still write into a 0555 folder, so the check runs
    // as an unprivileged user.
    test::AsUnprivilegedUser({program.dir(), config.dir()}, [&] {
        ::chmod(program.dir().c_str(), 0555);
        EXPECT_EQ(SettingsPathFor(program.dir()), xdgFile);
        EXPECT_TRUE(IsFolder(config.file("xdg") + "/Domira"));
    });
}

TEST_F(SettingsLocationTest, ConfigFolderWhenTheProgramFolderCannotBeWritten) {
    // A folder that does not exist cannot be written, by root either.
    EXPECT_EQ(SettingsPathFor(program.file("missing") + "/"), xdgFile);
    EXPECT_TRUE(IsFolder(config.file("xdg") + "/Domira"));
}

TEST_F(SettingsLocationTest, HomeConfigWithoutAUsableXdgConfigHome) {
    ScopedEnv home{"HOME", config.file("home").c_str()};
    const std::string expected = config.file("home") + "/.config/Domira/Domira.INI";
    {
        ScopedEnv unset{"XDG_CONFIG_HOME", nullptr};
        EXPECT_EQ(SettingsPathFor(program.file("missing") + "/"), expected);
    }
    {
        // The XDG rules say to ignore a relative path, so this falls back to HOME just as an unset
        // variable does.
        ScopedEnv relative{"XDG_CONFIG_HOME", "relative/config"};
        EXPECT_EQ(SettingsPathFor(program.file("missing") + "/"), expected);
    }
    EXPECT_TRUE(IsFolder(config.file("home") + "/.config/Domira"));
}

// Root may write into /usr/bin, and a Domira.INI may even stand there: an installed program
// still keeps its settings in the user's configuration folder.
TEST_F(SettingsLocationTest, ConfigFolderForAnInstalledProgram) {
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/", "/sbin/"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(SettingsPathFor(folder), xdgFile);
    }
    // Near misses: the closing slash is needed, the match starts at the root, and /binaries/
    // merely shares its first letters with /bin/.
    for (const char* folder : {"/opt/domira/", "/usr", "/home/me/usr/bin/", "/binaries/"})
        EXPECT_FALSE(IsSystemProgramFolder(folder)) << folder;
}

} // namespace
} // namespace domira

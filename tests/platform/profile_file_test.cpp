#include "platform/profile_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace domira {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

std::string Bytes(const char* data, size_t size) {
    return std::string(data, size);
}

class ProfileFileTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string path = folder.file("Domira.INI");

    ProfileFile load(const std::string& content) {
        WriteFile(path, content);
        return ProfileFile(path);
    }
};

struct ReadCase {
    const char* what;
    std::string content;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

TEST_F(ProfileFileTest, ReadsAsTheWindowsProfileFunctionsDo) {
    const std::string longValue(300, 'x');
    const std::vector<ReadCase> cases = {
        {"names without regard to case", "[DoMiRa]\ncOMMpORT=3\n", "Domira", "CommPort", "3"},
        {"value after the first =", "[s]\nk=a=b\n", "s", "k", "a=b"},
        {"blanks around name and value", "[s]\n  k \t=  v w \t\n", "s", "k", "v w"},
        {"blanks inside the brackets", "[ s ]\nk=v\n", "s", "k", "v"},
        {"empty value", "[s]\nk=\n", "s", "k", ""},
        {"blank value", "[s]\nk=   \n", "s", "k", ""},
        {"missing key", "[s]\nk=v\n", "s", "other", std::nullopt},
        {"missing section", "[s]\nk=v\n", "t", "k", std::nullopt},
        {"key of another section", "[s]\nk=v\n[t]\nj=w\n", "s", "j", std::nullopt},
        {"key before every section", "k=v\n[s]\n", "s", "k", std::nullopt},
        {"line without = is no key", "[s]\nk\n", "s", "k", std::nullopt},
        {"comment is no key", "[s]\n;k=v\n", "s", "k", std::nullopt},
        {"bracket never closed is no section", "[s\nk=v\n", "s", "k", std::nullopt},
        {"first of two keys", "[s]\nk=1\nK=2\n", "s", "k", "1"},
        {"first of two sections", "[s]\nk=1\n[S]\nk=2\n", "s", "k", "1"},
        {"a key only in the second section", "[s]\na=1\n[s]\nk=2\n", "s", "k", std::nullopt},
        {"CR LF line ends", "[s]\r\nk=v\r\nj=w\r\n", "s", "k", "v"},
        {"no final line end", "[s]\nk=v", "s", "k", "v"},
        {"NUL ends the value", Bytes("[s]\nk=12\0 34\n", 13), "s", "k", "12"},
        {"NUL inside a name", Bytes("[s]\nk\0=1\n", 9), "s", "k", std::nullopt},
        {"254 characters seen", "[s]\nk=" + longValue + "\n", "s", "k", longValue.substr(0, 254)},
        {"Ctrl-Z at the end", "[s]\nk=v\x1a", "s", "k", "v"},
        {"UTF-8 signature", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v"},
    };
    for (const auto& c : cases) {
        ProfileFile ini = load(c.content);
        EXPECT_EQ(ini.read(c.section, c.key), c.expected) << c.what;
    }
}

TEST_F(ProfileFileTest, MissingFileReadsNothing) {
    ProfileFile ini(path);
    EXPECT_EQ(ini.loadState(), ProfileFile::LoadState::Missing);
    EXPECT_EQ(ini.read("Domira", "CommPort"), std::nullopt);
    EXPECT_EQ(ReadProfileValue(path, "Ports", "COM1"), std::nullopt);
}

TEST_F(ProfileFileTest, ReadsOneValueOfOneSection) {
    WriteFile(path, "[Domira]\nCOM1=wrong\n[Ports]\r\ncom1 = /dev/pts/7 \r\n");
    EXPECT_EQ(ReadProfileValue(path, "Ports", "COM1"), "/dev/pts/7");
    EXPECT_EQ(ReadProfileValue(path, "Ports", "COM2"), std::nullopt);
}

TEST_F(ProfileFileTest, ListsTheKeysOfOneSection) {
    ProfileFile ini =
        load("[Modules]\n; comment=no\n A1 = light,Hall\nnot a key\n\nb2=x\na1=again\n"
             "[Other]\nC3=y\n");
    EXPECT_EQ(ini.keys("modules"), (std::vector<std::string>{"; comment", "A1", "b2", "a1"}));
    EXPECT_TRUE(ini.keys("Missing").empty());
}

struct Write {
    const char *section, *key;
    std::string value;
};

struct WriteCase {
    const char* what;
    std::string before;
    std::vector<Write> writes;
    std::string after;
};

TEST_F(ProfileFileTest, WritesTouchOnlyTheirValue) {
    const std::vector<WriteCase> cases = {
        {"value replaced where it stands",
         "; mine\n[s]\nk = old  \nj=1\n",
         {{"s", "k", "new"}},
         "; mine\n[s]\nk = new\nj=1\n"},
        {"same value leaves the bytes", "[s]\nk =  v  \n", {{"s", "k", "v"}}, "[s]\nk =  v  \n"},
        {"key name keeps its spelling", "[S]\nKEY=1\n", {{"s", "key", "2"}}, "[S]\nKEY=2\n"},
        {"missing key at the end of its section",
         "[s]\na=1\n\n[t]\nb=2\n",
         {{"s", "k", "v"}},
         "[s]\na=1\nk=v\n\n[t]\nb=2\n"},
        {"after a comment that ends the section",
         "[s]\na=1\n; end\n[t]\n",
         {{"s", "k", "v"}},
         "[s]\na=1\n; end\nk=v\n[t]\n"},
        {"section without keys", "[s]\n[t]\n", {{"s", "k", "v"}}, "[s]\nk=v\n[t]\n"},
        {"missing section at the end", "[s]\na=1\n", {{"t", "k", "v"}}, "[s]\na=1\n[t]\nk=v\n"},
        {"keys in the order written",
         "",
         {{"s", "b", "1"}, {"s", "a", "2"}, {"t", "c", "3"}},
         "[s]\nb=1\na=2\n[t]\nc=3\n"},
        {"CR LF file gets CR LF lines",
         "[s]\r\na=1\r\n",
         {{"s", "k", "v"}, {"t", "j", "w"}},
         "[s]\r\na=1\r\nk=v\r\n[t]\r\nj=w\r\n"},
        {"no final line end", "[s]\r\na=1", {{"s", "k", "v"}}, "[s]\r\na=1\r\nk=v\r\n"},
        {"replacement keeps a missing final line end", "[s]\na=1", {{"s", "a", "2"}}, "[s]\na=2"},
        {"first of two sections",
         "[s]\na=1\n[s]\na=2\n",
         {{"s", "a", "3"}, {"s", "k", "v"}},
         "[s]\na=3\nk=v\n[s]\na=2\n"},
        {"first of two keys", "[s]\na=1\na=2\n", {{"s", "a", "3"}}, "[s]\na=3\na=2\n"},
        {"a value cannot add lines", "[s]\n", {{"s", "k", "v\n[Ports]\nCOM1=x"}}, "[s]\nk=v\n"},
        {"empty value", "[s]\nk=v\n", {{"s", "k", ""}}, "[s]\nk=\n"},
        {"UTF-8 signature kept",
         "\xEF\xBB\xBF[s]\r\nk=1\r\n",
         {{"s", "k", "2"}},
         "\xEF\xBB\xBF[s]\r\nk=2\r\n"},
    };
    for (const auto& c : cases) {
        ProfileFile ini = load(c.before);
        for (const auto& w : c.writes)
            ini.write(w.section, w.key, w.value);
        EXPECT_EQ(ini.text(), c.after) << c.what;
        ASSERT_TRUE(ini.save()) << c.what << ": " << ini.lastError();
        EXPECT_EQ(ReadFile(path), c.after) << c.what;
    }
}

TEST_F(ProfileFileTest, SaveCreatesAMissingFile) {
    ProfileFile ini(path);
    ini.write("Domira", "CommPort", "2");
    ASSERT_TRUE(ini.save()) << ini.lastError();
    EXPECT_EQ(ReadFile(path), "[Domira]\nCommPort=2\n");
    EXPECT_EQ(folder.listing(), "Domira.INI ");
}

TEST_F(ProfileFileTest, SaveWithoutChangesWritesNothing) {
    WriteFile(path, "[s]\nk=v\n");
    struct stat before {};
    ::stat(path.c_str(), &before);
    ProfileFile ini(path);
    ini.write("s", "k", "v");
    ASSERT_TRUE(ini.save());
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(ProfileFileTest, SaveKeepsPermissionsAndSymbolicLinks) {
    std::string real = folder.file("real.ini");
    WriteFile(real, "[s]\nk=1\n");
    ::chmod(real.c_str(), 0640);
    ::symlink(real.c_str(), path.c_str());
    ProfileFile ini(path);
    ini.write("s", "k", "2");
    ASSERT_TRUE(ini.save()) << ini.lastError();
    struct stat link {};
    ASSERT_EQ(::lstat(path.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(ReadFile(real), "[s]\nk=2\n");
    struct stat st {};
    ::stat(real.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Every failing save must leave the old file exactly as it was, and no temporary file behind.
class FailingSaveTest : public ProfileFileTest {
protected:
    const std::string original =
        "; hand-made\r\n[Domira]\r\nCommPort=3\r\n[Ports]\r\nCOM1=/dev/x\r\n";

    void expectNothingLost() {
        EXPECT_EQ(ReadFile(path), original);
        EXPECT_EQ(folder.listing(), "Domira.INI ");
    }
    bool changeAndSave() {
        ProfileFile ini(path);
        ini.write("Domira", "CommPort", "4");
        ini.write("USER X-10 COMMANDS", "Command1", std::string(200, 'c'));
        bool saved = ini.save();
        if (!saved) {
            EXPECT_FALSE(ini.lastError().empty());
        }
        return saved;
    }
};

TEST_F(FailingSaveTest, FolderThatDoesNotExist) {
    ProfileFile ini(folder.file("gone/Domira.INI"));
    ini.write("Domira", "CommPort", "4");
    EXPECT_FALSE(ini.save());
    EXPECT_FALSE(ini.lastError().empty());
    EXPECT_EQ(folder.listing(), "");
}

TEST_F(FailingSaveTest, ReadOnlyFile) {
    WriteFile(path, original);
    ::chmod(path.c_str(), 0444);
    EXPECT_FALSE(changeAndSave());
    expectNothingLost();
}

TEST_F(FailingSaveTest, ReadOnlyFolder) {
    WriteFile(path, original);
    test::AsUnprivilegedUser({folder.dir()}, [&] {
        ::chmod(folder.dir().c_str(), 0555);
        EXPECT_FALSE(changeAndSave());
        ::chmod(folder.dir().c_str(), 0755);
    });
    expectNothingLost();
}

TEST_F(FailingSaveTest, FileThatCannotBeRead) {
    WriteFile(path, original);
    test::AsUnprivilegedUser({folder.dir()}, [&] {
        ::chmod(path.c_str(), 0200);
        ProfileFile ini(path);
        EXPECT_EQ(ini.loadState(), ProfileFile::LoadState::Unreadable);
        EXPECT_EQ(ini.read("Domira", "CommPort"), std::nullopt);
        ini.write("Domira", "CommPort", "4");
        EXPECT_FALSE(ini.save());
        ::chmod(path.c_str(), 0644);
    });
    expectNothingLost();
}

TEST_F(FailingSaveTest, PathThatIsAFolder) {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    ProfileFile ini(path);
    EXPECT_EQ(ini.loadState(), ProfileFile::LoadState::Unreadable);
    ini.write("Domira", "CommPort", "4");
    EXPECT_FALSE(ini.save());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// A file size limit makes the write fail part of the way through, as a full disk does.
TEST_F(FailingSaveTest, DiskFullWhileWriting) {
    WriteFile(path, original);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = original.size() + 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saveResult = changeAndSave();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saveResult);
    expectNothingLost();
}

// Lone CR (old Mac editors), LF and CR LF all end lines, and each line keeps its own ending.
TEST_F(ProfileFileTest, EveryKindOfLineEndEndsALine) {
    const std::vector<WriteCase> cases = {
        {"CR-only file",
         "[Domira]\rInterface=CM11A\r[USER X-10 COMMANDS]\rCommand1=A,1,ON\r",
         {{"Domira", "Interface", "CM11A"}, {"Domira", "CommPort", "2"}},
         "[Domira]\rInterface=CM11A\rCommPort=2\r[USER X-10 COMMANDS]\rCommand1=A,1,ON\r"},
        {"mixed ends kept line by line",
         "[s]\r\na=1\rb=2\nc=3",
         {{"s", "a", "9"}, {"s", "c", "8"}},
         "[s]\r\na=9\rb=2\nc=8"},
        {"stray CR ends the value, the rest of the line stays",
         "[s]\nk=v\rjunk\nj=1\n",
         {{"s", "k", "v"}},
         "[s]\nk=v\rjunk\nj=1\n"},
        {"LF CR is two line ends", "[s]\n\rk=v\n", {{"s", "k", "w"}}, "[s]\n\rk=w\n"},
    };
    for (const auto& c : cases) {
        ProfileFile ini = load(c.before);
        for (const auto& w : c.writes)
            ini.write(w.section, w.key, w.value);
        EXPECT_EQ(ini.text(), c.after) << c.what;
    }
    ProfileFile cr = load("[Domira]\rInterface=CM11A\r[USER X-10 COMMANDS]\rCommand1=A,1,ON\r");
    EXPECT_EQ(cr.read("Domira", "Interface"), "CM11A");
    EXPECT_EQ(cr.read("USER X-10 COMMANDS", "Command1"), "A,1,ON");
    EXPECT_EQ(load("[s]\nk=v\rjunk\n").read("s", "k"), "v");
}

// A FIFO would block the open until a writer came, a device might never end: both are refused
// as unreadable at once, and a save leaves them alone.
TEST_F(ProfileFileTest, FileThatIsNoRegularFileIsUnreadable) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    ProfileFile fifo(path);
    EXPECT_EQ(fifo.loadState(), ProfileFile::LoadState::Unreadable);
    EXPECT_NE(fifo.lastError().find("not a regular file"), std::string::npos) << fifo.lastError();
    fifo.write("Domira", "CommPort", "4");
    EXPECT_FALSE(fifo.save());
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    ProfileFile device("/dev/zero");
    EXPECT_EQ(device.loadState(), ProfileFile::LoadState::Unreadable);
}

// A kill between writing the temporary file and renaming it leaves the temporary behind; the next
// save removes such leftovers of its own, and nothing else.
TEST_F(ProfileFileTest, SaveRemovesTemporariesOfEarlierSaves) {
    WriteFile(path, "[s]\nk=1\n");
    const std::vector<std::string> stale = {".Domira.INI.0badf00d.tmp", ".Domira.INI.DEADBEEF.tmp"};
    const std::vector<std::string> others = {".Domira.INI.xyz.tmp", ".Other.INI.0badf00d.tmp",
                                             "Domira.INI.0badf00d.tmp", ".Domira.INI.0badf00d"};
    for (const auto& name : stale)
        WriteFile(folder.file(name), std::string(1000, 'x'));
    for (const auto& name : others)
        WriteFile(folder.file(name), "keep");
    ProfileFile ini(path);
    ini.write("s", "k", "2");
    ASSERT_TRUE(ini.save()) << ini.lastError();
    EXPECT_EQ(folder.listing(), ".Domira.INI.0badf00d .Domira.INI.xyz.tmp "
                                ".Other.INI.0badf00d.tmp Domira.INI Domira.INI.0badf00d.tmp ");

    WriteFile(folder.file(stale[0]), "left by a kill");
    RemoveStaleTemporaries(path);
    EXPECT_EQ(folder.listing().find(stale[0]), std::string::npos);
}

// Only a regular file can be a save's leftover: a link or a folder under such a name is someone's.
TEST_F(ProfileFileTest, LeftoverNamesThatAreNoRegularFilesStay) {
    WriteFile(path, "[s]\nk=1\n");
    ASSERT_EQ(::symlink("Domira.INI", folder.file(".Domira.INI.0badf00d.tmp").c_str()), 0);
    ASSERT_EQ(::mkdir(folder.file(".Domira.INI.cafebabe.tmp").c_str(), 0755), 0);
    ProfileFile ini(path);
    ini.write("s", "k", "2");
    ASSERT_TRUE(ini.save()) << ini.lastError();
    EXPECT_EQ(folder.listing(), ".Domira.INI.0badf00d.tmp .Domira.INI.cafebabe.tmp Domira.INI ");
}

// A real kill in the middle of writing: the file size limit's signal ends the saving process
// while it writes the temporary file. The old file is whole, and the next save cleans up.
TEST_F(ProfileFileTest, KillDuringTheSaveLeavesNothingForLong) {
    const std::string original = "[Domira]\nCommPort=3\n";
    WriteFile(path, original);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit small{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
        ProfileFile ini(path);
        ini.write("USER X-10 COMMANDS", "Command1", std::string(1 << 20, 'c'));
        ini.save();
        ::_exit(0); // not reached: the write past the limit ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not cut short";
    EXPECT_EQ(ReadFile(path), original);
    ASSERT_NE(folder.listing(), "Domira.INI ") << "no temporary file was left to clean up";

    ProfileFile ini(path);
    ini.write("Domira", "CommPort", "4");
    ASSERT_TRUE(ini.save()) << ini.lastError();
    EXPECT_EQ(folder.listing(), "Domira.INI ");
}

TEST_F(ProfileFileTest, TextGivenDirectlyReadsAsTheFileWould) {
    const std::string content = "[s]\r\nk = v \r\n[t]\nj=w";
    ProfileFile fromDisk = load(content);
    ProfileFile inMemory(folder.file("absent.INI"), content);
    EXPECT_EQ(inMemory.loadState(), ProfileFile::LoadState::Loaded);
    EXPECT_EQ(inMemory.text(), fromDisk.text());
    EXPECT_EQ(inMemory.read("s", "k"), "v");
    EXPECT_EQ(inMemory.read("t", "j"), "w");
}

TEST_F(ProfileFileTest, BadInputNeverBreaksReading) {
    std::string garbage;
    uint32_t x = 12345;
    for (int i = 0; i < 200000; ++i) {
        x = x * 1103515245u + 12345u;
        garbage += static_cast<char>(x >> 24);
    }
    const std::string hugeLine(1 << 20, '[');
    const std::vector<std::string> contents = {
        garbage,
        std::string(5000, '\0'),
        hugeLine,
        hugeLine + "\n[s]\nk=v\n",
        "[s]\n" + std::string(1 << 20, '=') + "\nk=v\n",
        "]]]]\n[\n[]\n=\n==\n[s]]\n",
    };
    for (const auto& content : contents) {
        ProfileFile ini = load(content);
        ini.read("s", "k");
        ini.write("s", "k", "w");
        EXPECT_EQ(ini.read("s", "k"), "w");
        ASSERT_TRUE(ini.save());
        EXPECT_EQ(ProfileFile(path).read("s", "k"), "w");
    }
}

} // namespace
} // namespace domira

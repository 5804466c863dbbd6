// Wherever users read which interfaces there are, every row of the interface table is named:
// both programs' --help, x10sim's --interface (its list and what it accepts), the help page and
// the man pages. A new model that one of them forgets fails here, naming the place.
#include "core/drivers/interface_traits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace domira {
namespace {

// What a command prints on standard output and standard error, and its exit status.
struct Ran {
    std::string output;
    int status = -1;
};
Ran RunCommand(const std::string& command) {
    Ran r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        r.output.append(buf, n);
    r.status = ::pclose(p);
    return r;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// x10sim names its models in small letters.
std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

void ExpectEveryName(const std::string& text, const std::string& where, bool lower = false) {
    for (const InterfaceTraits& t : AllInterfaceTraits()) {
        const std::string name = lower ? Lower(t.name) : t.name;
        EXPECT_NE(text.find(name), std::string::npos) << where << " does not name the " << name;
    }
}

TEST(InterfaceNames, TheProgramsHelpNamesEveryModel) {
    ExpectEveryName(RunCommand(DOMIRA_PATH " --help").output, "domira --help");
    ExpectEveryName(RunCommand(DOMIRAD_PATH " --help").output, "domirad --help");
}

TEST(InterfaceNames, X10simListsAndAcceptsEveryModel) {
    const Ran refused = RunCommand(X10SIM_PATH " --interface nosuchmodel");
    EXPECT_NE(refused.status, 0);
    ExpectEveryName(refused.output, "x10sim's --interface error", true);
    ExpectEveryName(RunCommand(X10SIM_PATH " --help").output, "x10sim --help", true);
    for (const InterfaceTraits& t : AllInterfaceTraits())
        EXPECT_EQ(RunCommand(X10SIM_PATH " --interface " + Lower(t.name) + " --help").status, 0)
            << "x10sim does not take --interface " << Lower(t.name);
}

TEST(InterfaceNames, TheHelpPageAndTheManPagesNameEveryModel) {
    ExpectEveryName(FileText(DOMIRA_SOURCE_DIR "/docs/Domira.html"), "docs/Domira.html");
    for (const char* page : {"domira.1", "domirad.8"})
        ExpectEveryName(FileText(std::string(DOMIRA_SOURCE_DIR "/packaging/man/") + page), page);
    ExpectEveryName(FileText(DOMIRA_SOURCE_DIR "/packaging/man/x10sim.1"), "x10sim.1", true);
}

} // namespace
} // namespace domira

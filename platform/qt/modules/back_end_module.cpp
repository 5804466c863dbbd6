#include "platform/qt/modules/back_end_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <vector>

namespace domira::backend {

namespace {

// The folders the program's own libraries are looked for in (LD_LIBRARY_PATH, its run path, the
// system's), asked of the dynamic linker for the program itself: a bare name given to dlopen
// would be looked up for whoever calls it, which a sanitizer's interceptor changes.
std::vector<std::string> ProgramSearchPath() {
    std::vector<std::string> folders;
    void* self = dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size;
    if (!self || dlinfo(self, RTLD_DI_SERINFOSIZE, &size) != 0)
        return folders;
    std::vector<char> buffer(size.dls_size);
    auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
    *info = size;
    if (dlinfo(self, RTLD_DI_SERINFOSIZE, info) != 0 || dlinfo(self, RTLD_DI_SERINFO, info) != 0)
        return folders;
    for (unsigned i = 0; i < info->dls_cnt; ++i)
        folders.emplace_back(info->dls_serpath[i].dls_name);
    return folders;
}

// Where the program's libraries are first (a program in its build tree finds the modules beside
// it through its run path, which installing removes); then in the folder the packages put them.
void* Open(const char* module, std::string& problem) {
    std::vector<std::string> folders = ProgramSearchPath();
    folders.emplace_back(DOMIRA_MODULE_DIR);
    for (const std::string& folder : folders) {
        std::string file = folder + "/" + module;
        if (::access(file.c_str(), F_OK) != 0)
            continue;
        if (void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL))
            return handle;
        const char* why = dlerror();
        problem = why ? why : file + " cannot be loaded";
        return nullptr;
    }
    problem = std::string(module) + " is in none of " + DOMIRA_MODULE_DIR +
              " and the program's library folders";
    return nullptr;
}

Loaded<void*> Find(const char* module) {
    Loaded<void*> result;
    void* handle = Open(module, result.problem);
    if (!handle)
        return result;
    auto* build = static_cast<const char*>(dlsym(handle, "domira_build"));
    if (!build || std::strcmp(build, DOMIRA_VERSION) != 0) {
        result.problem = std::string(module) + " is from another build of Domira (" +
                         (build ? build : "none") + ", this is " + DOMIRA_VERSION + ")";
        return result;
    }
    result.make = dlsym(handle, "domira_make");
    if (!result.make)
        result.problem = std::string(module) + " has no factory";
    return result;
}

} // namespace

Loaded<void*> LoadFactory(const char* module) {
    // One thread loads; a module that failed is not tried again, so a user sees one reason.
    static std::map<std::string, Loaded<void*>> loaded;
    auto it = loaded.find(module);
    if (it == loaded.end())
        it = loaded.emplace(module, Find(module)).first;
    return it->second;
}

} // namespace domira::backend

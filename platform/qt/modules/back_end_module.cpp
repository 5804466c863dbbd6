#include "platform/qt/modules/back_end_module.h"

#include <dlfcn.h>

#include <cstring>
#include <map>

namespace domira::backend {

namespace {

// By its bare name first: a program in its build tree finds the modules beside it through its
// run path, which installing removes; then in the folder where the packages put them.
void* Open(const char* module, std::string& problem) {
    if (void* handle = dlopen(module, RTLD_NOW | RTLD_LOCAL))
        return handle;
    std::string installed = std::string(DOMIRA_MODULE_DIR) + "/" + module;
    if (void* handle = dlopen(installed.c_str(), RTLD_NOW | RTLD_LOCAL))
        return handle;
    const char* why = dlerror();
    problem = why ? why : installed + " cannot be loaded";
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

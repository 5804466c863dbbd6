// A web module left from another build of Domira: same name and factory, another build tag.
extern "C" __attribute__((visibility("default"))) const char domira_build[] = "0.0";
extern "C" __attribute__((visibility("default"))) void* domira_make() {
    return nullptr;
}

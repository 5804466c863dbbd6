#pragma once

#include <string_view>

namespace domira::web {

// A file of the page, built into the program from core/web/page/.
struct PageFile {
    std::string_view path; // "/", "/app.js", ...
    std::string_view contentType;
    std::string_view body;
};

// The file served at path, or nullptr.
const PageFile* FindPageFile(std::string_view path);

} // namespace domira::web

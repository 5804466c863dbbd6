#pragma once

#include "core/web/web_page.h"
#include "core/web/web_settings.h"
#include "platform/http_server.h"

#include <map>
#include <memory>
#include <string>

namespace domira {

struct Domira;
struct Module;
struct RfDeviceState;

namespace web {

// The page bound to the application: [Web] read from the settings file, the module table, the
// status label and the transmission log out to every open page, the page's commands into the
// same screening and queue as bus commands. Made once the start sequence has read the settings;
// does nothing when [Web] Listen is empty.
class ApplicationPage : public House {
public:
    ApplicationPage(Domira& app, HttpServer& server);
    ApplicationPage(const ApplicationPage&) = delete;
    ApplicationPage& operator=(const ApplicationPage&) = delete;

    bool enabled() const { return settings_.enabled(); }
    // Starts listening; a failure is a log line and the program goes on without the page.
    void start();

    // House
    std::vector<PageModule> modules() override;
    std::string label() override;
    std::string interfaceState() override;
    std::vector<std::string> logTail(size_t lines) override;
    bool execute(const std::string& command) override;
    std::string setModule(const ModuleRequest& request) override;
    std::string password() override;
    int64_t nowMs() override;
    std::vector<PageScheduleEntry> schedule() override;

private:
    struct Heard {
        std::string at;
        std::string function;
    };
    PageModule view(const Module& module) const;
    PageModule view(const RfDeviceState& device) const;
    void log(const std::string& line);
    // The password file's first line; says once why it gives none (until it gives one again).
    std::string readPassword(bool atStart);

    Domira& app_;
    HttpServer& server_;
    WebSettings settings_;
    std::unique_ptr<WebPage> page_;
    std::map<std::string, Heard> heard_; // by address
    bool passwordProblemSaid_ = false;
};

} // namespace web
} // namespace domira

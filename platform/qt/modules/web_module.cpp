/*
 * Exports the build tag and a factory whose libmicrohttpd server the caller owns.
 */
#include "platform/qt/microhttpd_server.h"
#include "platform/qt/modules/back_end_module.h"

DOMIRA_BACK_END_MODULE

DOMIRA_FACTORY domira::HttpServer* domira_make() {
    return new domira::MicrohttpdServer();
}

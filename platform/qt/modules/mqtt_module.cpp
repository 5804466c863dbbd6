/*
 * Exports the build tag and a factory whose Mosquitto client the caller owns.
 */
#include "platform/qt/modules/back_end_module.h"
#include "platform/qt/mosquitto_client.h"

DOMIRA_BACK_END_MODULE

DOMIRA_FACTORY domira::MqttClient* domira_make() {
    return new domira::MosquittoClient();
}

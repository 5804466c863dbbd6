#pragma once

#include "platform/http_server.h"
#include "platform/mqtt_client.h"
#include "platform/usb_device.h"

#include <string>

namespace domira {

// The back ends that bring libraries of their own (libmosquitto with OpenSSL, libmicrohttpd with
// GnuTLS, libusb and Qt Network) are modules, loaded the first time their feature is used: a
// service that talks to a serial interface and nothing else maps none of them. A module is a
// shared object with one factory; the program and its modules come from one build, which the
// module's build tag shows.

// A USB device back end: the real one (libusb) or the simulated one (a socket).
class UsbBackEnd : public UsbDevice {
public:
    // The real one: empty for the first device of the model, a bus path ("1-2.3") or a serial
    // number; the simulated one: "sim:PATH" or PATH, the socket.
    virtual void setWhere(const std::string& where) = 0;
};

namespace backend {

// What each module's factory, domira_make, makes. The caller owns the object and never unloads
// the module.
using MakeMqttClient = MqttClient* (*)();
using MakeHttpServer = HttpServer* (*)();
using MakeUsbDevice = UsbBackEnd* (*)(bool simulated);

inline constexpr const char* MqttModule = "libdomira-mqtt.so";
inline constexpr const char* WebModule = "libdomira-web.so";
inline constexpr const char* UsbModule = "libdomira-usb.so";

template <typename Factory> struct Loaded {
    Factory make = nullptr; // nullptr when the module is missing, cannot be loaded or comes
    std::string problem;    // from another build, and then why, for a user
};

// The factory of a module, loaded once and kept.
Loaded<void*> LoadFactory(const char* module);

template <typename Factory> Loaded<Factory> Load(const char* module) {
    Loaded<void*> found = LoadFactory(module);
    return {reinterpret_cast<Factory>(found.make), found.problem};
}

} // namespace backend

} // namespace domira

// Opens a module's source file: its build tag, beside the factory it defines.
#define DOMIRA_BACK_END_MODULE                                                                     \
    extern "C" __attribute__((visibility("default"))) const char domira_build[] = DOMIRA_VERSION;
#define DOMIRA_FACTORY extern "C" __attribute__((visibility("default")))

#pragma once

#include "core/drivers/serial/serial_session.h"
#include "core/drivers/x10_interface.h"
#include "core/x10/code_tables.h"

#include <string>

namespace domira {

// What the serial models show while they serve an upload or a report, and when one is cut short.
inline const std::string IncompleteText = "Incomplete Transmission";
inline const std::string ProcessingText = "Processing incoming transmission...";

// What every interface on a serial port shares: the session on its port, the house codes, and
// the link half of X10Interface.
class SerialInterface : public X10Interface {
public:
    SerialInterface(const InterfaceTraits& traits, SerialPort& port, const DriverContext& context);
    ~SerialInterface() override;

    void open() override { session_.open(); }
    void close() override { session_.close(); }
    bool isOpen() override { return session_.isOpen(); }
    int waitingCount() override { return session_.waitingCount(); }
    int portError() const override { return session_.memory().portError; }
    void clearPortError() override { session_.memory().portError = 0; }

    SerialSession& session() { return session_; }

protected:
    SerialSession session_;
    HouseCodeTableT houseCodes_{};
};

} // namespace domira

#pragma once

#include <cstdint>

namespace domira {

// The outcome of an interface operation or a queue line. A result is one of these or the number
// of a run-time error (an error of the serial port, say), so results travel as int16_t.
enum ResultCode : int16_t {
    Ok = 0,
    SyntaxError = -1,
    // A failure that is no numbered run-time error: out of memory, a fault of the program.
    Internal = 51,
    // The interface's status has not been read yet, so nothing valid can be sent back to it.
    StatusUnknown = 95,
    InterfacePowerfail = 96,
    ChecksumMismatch = 97,
    // The reply came short, or the interface did not report itself ready.
    ReplyIncomplete = 98,
    NoResponse = 99,
    // The port could not be opened; nothing is sent until the port setting changes.
    PortProblem = 100,
};

} // namespace domira

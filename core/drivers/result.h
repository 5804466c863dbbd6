#pragma once

#include "platform/run_error.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>

namespace domira {

// How an interface operation or a queue line ended, when it was not a run-time error. The
// values are the numbers users see in the status panel (" completed rc=N").
enum ResultCode : int {
    Ok = 0,
    SyntaxError = -1,
    // A failure that is no numbered run-time error: out of memory, a fault of the program.
    Internal = 51,
    // A stored program (the schedule an interface runs by its own clock) larger than the
    // interface's memory: nothing of it was written.
    ProgramTooBig = 93,
    // The interface has no such feature (a stored program on a model that keeps none).
    NotSupported = 94,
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

// The outcome of an interface operation or a queue line: one of the codes, or a run-time error
// (of the serial port, the clock, a number out of range) with its number and description. The
// two stay apart: a port error numbered 99 is no NoResponse.
class Result {
public:
    constexpr Result(ResultCode code = Ok) : code_(code), number_(code) {}
    static Result RunTimeError(int number, std::string text = {}) {
        Result r(Ok);
        r.runTimeError_ = true;
        r.number_ = number;
        r.text_ = std::move(text);
        return r;
    }
    static Result RunTimeError(const RunError& e) { return RunTimeError(e.number(), e.what()); }

    // The code; none for a run-time error.
    std::optional<ResultCode> code() const {
        return runTimeError_ ? std::nullopt : std::optional<ResultCode>(code_);
    }
    // The number users see: the code's value, or the run-time error's number.
    int number() const { return number_; }
    // A run-time error's description; empty for a code.
    const std::string& text() const { return text_; }

    // The same outcome: the same code, or a run-time error of the same number (the
    // description only tells it).
    friend bool operator==(const Result& a, const Result& b) {
        return a.runTimeError_ == b.runTimeError_ && a.number_ == b.number_;
    }

private:
    ResultCode code_;
    bool runTimeError_ = false;
    int number_;
    std::string text_;
};

// "NoResponse", "run-time error 13 (description)": for test failures and diagnostics.
std::ostream& operator<<(std::ostream& os, const Result& result);

} // namespace domira

#include "core/drivers/result.h"

#include <ostream>

namespace domira {

namespace {

const char* CodeName(ResultCode code) {
    switch (code) {
    case Ok:
        return "Ok";
    case SyntaxError:
        return "SyntaxError";
    case Internal:
        return "Internal";
    case ProgramTooBig:
        return "ProgramTooBig";
    case NotSupported:
        return "NotSupported";
    case StatusUnknown:
        return "StatusUnknown";
    case InterfacePowerfail:
        return "InterfacePowerfail";
    case ChecksumMismatch:
        return "ChecksumMismatch";
    case ReplyIncomplete:
        return "ReplyIncomplete";
    case NoResponse:
        return "NoResponse";
    case PortProblem:
        return "PortProblem";
    }
    return "an unnamed code";
}

} // namespace

std::ostream& operator<<(std::ostream& os, const Result& result) {
    if (std::optional<ResultCode> code = result.code())
        return os << CodeName(*code);
    os << "run-time error " << result.number();
    if (!result.text().empty())
        os << " (" << result.text() << ")";
    return os;
}

} // namespace domira

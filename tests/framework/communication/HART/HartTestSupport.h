// Helpers of the HART tests: HART status values by field in failure messages,
// and the outcome of an operation that may raise.
//
//   const Outcome outcome = OutcomeOf([&] { access.DataExchange(data, 3, status, u""); });
//   EXPECT_EQ(outcome.code, 568);
#pragma once

#include "framework/communication/HART/HartStatus.h"

#include "tests/framework/foundation/XMLTestSupport.h"

#include "framework/foundation/BaseException.h"

#include "platform/com/Bstr.h"

#include <optional>
#include <ostream>
#include <string>

/// A copy of the text.
inline std::u16string Text(const _bstr_t& text)
{
    return std::u16string(text.view());
}

/// How an operation ended: the code and details of its CBaseException, 0 when none.
struct Outcome
{
    int code = 0;
    std::u16string details;
};

template <class Call>
Outcome OutcomeOf(Call&& call)
{
    const std::optional<CBaseException> error = xmltest::Raised(call);
    return error ? Outcome{error->GetErrorCode(), Text(error->GetDetails())} : Outcome{};
}

/// Prints a status as {deviceStatus, kind, value}.
inline void PrintTo(const HartStatus& status, std::ostream* out)
{
    *out << "{" << int{status.deviceStatus} << ", "
         << (status.kind == HartStatusKind::CommandResponse ? "CommandResponse" : "CommunicationStatus") << ", "
         << int{status.value} << "}";
}

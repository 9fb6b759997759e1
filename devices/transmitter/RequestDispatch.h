// RequestDispatch: the tables that lead a user-interface request's group number
// to its operation on the device part's reader (reads) or writer (writes)
// object, and the dispatcher that runs one request by them under the library's
// device lock and answers it exactly once.
//
// A table is data: per group number the operation and how many of the
// request's attributes it takes (Attribute1 first), known from the operation's
// own parameter list. Tables and dispatcher are templates over the access
// class, so that the converter adds its own tables and tests run them on a
// recording object with the same operation names. Called on the device part's
// request thread.
//
//   RequestDispatch::Run(DeviceLock(), TransmitterReadOperations<CTransmitterHartAccess>(), m_reader, site,
//                        request);
#pragma once

#include "devices/transmitter/TransmitterHartAccess.h"
#include "devices/transmitter/UIRequest.h"

#include "framework/foundation/AutoLock.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"
#include "platform/win32/CriticalSection.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

/// What one operation call gets besides its attributes.
struct RequestCall
{
    _bstr_t tag;
    BYTE address = 0;
    LONG& reason;
    _bstr_t& answer;
};

/// The shape every request operation has: tag, address, reason and answer,
/// then its attribute texts.
template <class Operation>
struct RequestOperationTraits;

template <class Owner, class... Attributes>
struct RequestOperationTraits<int (Owner::*)(_bstr_t, BYTE, LONG&, _bstr_t&, Attributes...)>
{
    static_assert((std::is_same_v<Attributes, const _bstr_t&> && ...), "attributes are passed as const _bstr_t&");
    static constexpr std::size_t attributeCount = sizeof...(Attributes);
};

/// One table row: a group number, its operation on an `Access` object and the
/// number of attributes the operation takes.
template <class Access>
struct RequestOperation
{
    std::int32_t id = 0;
    std::size_t attributeCount = 0;
    int (*invoke)(Access& access, const RequestCall& call, const std::vector<_bstr_t>& attributes) = nullptr;
};

namespace RequestDispatch {

/// Calls `Operation` (a member of `Access` or of a base) with the first
/// attributes it takes. The caller has checked that there are enough.
template <class Access, auto Operation>
int Invoke(Access& access, const RequestCall& call, const std::vector<_bstr_t>& attributes)
{
    constexpr std::size_t count = RequestOperationTraits<decltype(Operation)>::attributeCount;
    return [&]<std::size_t... Index>(std::index_sequence<Index...>)
    {
        return (access.*Operation)(call.tag, call.address, call.reason, call.answer, attributes[Index]...);
    }
    (std::make_index_sequence<count>{});
}

/// The row of group `id` leading to `Operation`.
template <class Access, auto Operation, class Id>
constexpr RequestOperation<Access> Row(Id id)
{
    return {static_cast<std::int32_t>(id), RequestOperationTraits<decltype(Operation)>::attributeCount,
            &Invoke<Access, Operation>};
}

/// The row of `number` in `table`, or null when the table names no such group.
template <class Access>
const RequestOperation<Access>* Find(std::span<const RequestOperation<Access>> table, std::int32_t number)
{
    for (const RequestOperation<Access>& row : table)
    {
        if (row.id == number)
            return &row;
    }
    return nullptr;
}

} // namespace RequestDispatch

/// What the dispatcher needs of the device class that runs the request, on the
/// request thread with the device lock held.
class IRequestSite
{
public:
    /// The DTM's tag.
    virtual _bstr_t RequestTag() = 0;
    /// The slave address the operation gets: the cached address, refreshed first
    /// where the device class does so.
    virtual BYTE RequestAddress() = 0;
    /// Hands the answer to every registered control.
    virtual void NotifyControls(LONG reason, const _bstr_t& answer) = 0;

protected:
    ~IRequestSite() = default;
};

namespace RequestDispatch {

/// Runs `request` on `access` by `table`: with `deviceLock` held from before the
/// tag is taken until after the answer is handed on, reason 0 and an empty
/// answer unless the operation completes, the operation of the request's number
/// (none for a number the table does not hold, or a request with fewer
/// attributes than the operation takes), every exception caught and nothing
/// logged, then exactly one NotifyControls with the reason and the answer.
template <class Access>
void Run(CRITICAL_SECTION& deviceLock, std::span<const RequestOperation<Access>> table, Access& access,
         IRequestSite& site, const UIRequest& request)
{
    CAutoLock lock(&deviceLock);
    LONG reason = 0;
    _bstr_t answer(u"");
    try
    {
        const RequestCall call{site.RequestTag(), site.RequestAddress(), reason, answer};
        const RequestOperation<Access>* row = Find(table, request.groupNumber);
        if (row && row->attributeCount <= request.attributes.size())
            static_cast<void>(row->invoke(access, call, request.attributes));
    }
    catch (...)
    {
        // The operation's own failures leave reason and answer as they were: the
        // controls get what it set, 0 and "" unless it completed.
    }
    try
    {
        site.NotifyControls(reason, answer);
    }
    catch (...)
    {
        // The request thread outlives a failed notification; the lock is left below.
    }
}

} // namespace RequestDispatch

/// The transmitter's read groups 1 to 18: no attributes reach a read.
template <class Access>
std::span<const RequestOperation<Access>> TransmitterReadOperations()
{
    using A = Access;
    using G = TransmitterReadGroup;
    using RequestDispatch::Row;
    static constexpr RequestOperation<A> table[] = {
        Row<A, &A::ReadInformation>(G::ReadInformation),
        Row<A, &A::ReadHartInformation>(G::ReadHartInformation),
        Row<A, &A::ReadSensorInformation>(G::ReadSensorInformation),
        Row<A, &A::ReadSensorConfiguration>(G::ReadSensorConfiguration),
        Row<A, &A::ReadCallendarVanDusen>(G::ReadCallendarVanDusen),
        Row<A, &A::ReadWorkingRange>(G::ReadWorkingRange),
        Row<A, &A::ReadTable>(G::ReadTable),
        Row<A, &A::ReadDisplay>(G::ReadDisplay),
        Row<A, &A::ReadOutputRelay>(G::ReadOutputRelay),
        Row<A, &A::ReadDeviceIdAndWriteProtect>(G::ReadDeviceIdAndWriteProtect),
        Row<A, &A::ReadDiagnosis>(G::ReadDiagnosis),
        Row<A, &A::ReadObserve>(G::ReadObserve),
        Row<A, &A::ReadChangeCounters>(G::ReadChangeCounters),
        Row<A, &A::ReadTemperature>(G::ReadTemperature),
        Row<A, &A::ReadCalTemperature>(G::ReadCalTemperature),
        Row<A, &A::ReadCurrent>(G::ReadCurrent),
        Row<A, &A::ReadMaxMin>(G::ReadMaxMin),
        Row<A, &A::ReadHartConfiguration>(G::ReadHartConfiguration),
    };
    static_assert(std::size(table) == 18);
    return table;
}

/// The transmitter's write and command requests 1 to 23; 15 runs the operation
/// of 14 and 20 that of 16.
template <class Access>
std::span<const RequestOperation<Access>> TransmitterWriteOperations()
{
    using A = Access;
    using W = TransmitterWriteRequest;
    using RequestDispatch::Row;
    static constexpr RequestOperation<A> table[] = {
        Row<A, &A::WriteInformation>(W::WriteInformation),
        Row<A, &A::WriteSensorConfiguration>(W::WriteSensorConfiguration),
        Row<A, &A::WriteCallendarVanDusen>(W::WriteCallendarVanDusen),
        Row<A, &A::WriteWorkingRange>(W::WriteWorkingRange),
        Row<A, &A::WriteTable>(W::WriteTable),
        Row<A, &A::WriteDisplay>(W::WriteDisplay),
        Row<A, &A::WriteOutputRelay>(W::WriteOutputRelay),
        Row<A, &A::SetWriteProtect>(W::SetWriteProtect),
        Row<A, &A::ResetChangeCounters>(W::ResetChangeCounters),
        Row<A, &A::SetUpperRangeWithReference>(W::SetUpperRangeWithReference),
        Row<A, &A::SetLowerRangeWithReference>(W::SetLowerRangeWithReference),
        Row<A, &A::TrimSensorHighPoint>(W::TrimSensorHighPoint),
        Row<A, &A::TrimSensorLowPoint>(W::TrimSensorLowPoint),
        Row<A, &A::TrimTemperature>(W::TrimTemperature),
        Row<A, &A::TrimTemperature>(W::TrimTemperatureAlt),
        Row<A, &A::SetFixedCurrent>(W::SetFixedCurrent),
        Row<A, &A::TrimCurrentZero>(W::TrimCurrentZero),
        Row<A, &A::TrimCurrentGain>(W::TrimCurrentGain),
        Row<A, &A::ResetDevice>(W::ResetDevice),
        Row<A, &A::SetFixedCurrent>(W::LoopTest),
        Row<A, &A::RestoreFactoryTrim>(W::RestoreFactoryTrim),
        Row<A, &A::WritePvUnit>(W::WritePvUnit),
        Row<A, &A::WriteHartConfiguration>(W::WriteHartConfiguration),
    };
    static_assert(std::size(table) == 23);
    return table;
}

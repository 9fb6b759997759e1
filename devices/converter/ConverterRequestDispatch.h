// The converter's dispatch tables: its read groups 1 to 6 and its write and
// command requests 1 to 10 as rows of the request dispatcher
// (devices/transmitter/RequestDispatch.h), over the access class, so that
// tests run them on a recording object with the same operation names.
//
//   RequestDispatch::Run(DeviceLock(), ConverterReadOperations<CConverterHartAccess>(), reader, site, request);
#pragma once

#include "devices/converter/ConverterHartAccess.h"
#include "devices/transmitter/RequestDispatch.h"

#include <iterator>
#include <span>

/// The converter's read groups 1 to 6: no attributes reach a read.
template <class Access>
std::span<const RequestOperation<Access>> ConverterReadOperations()
{
    using A = Access;
    using G = ConverterReadGroup;
    using RequestDispatch::Row;
    static constexpr RequestOperation<A> table[] = {
        Row<A, &A::ReadInformation>(G::ReadInformation),
        Row<A, &A::ReadHartInformation>(G::ReadHartInformation),
        Row<A, &A::ReadHartConfiguration>(G::ReadHartConfiguration),
        Row<A, &A::ReadSubDevice>(G::ReadSubDevice),
        Row<A, &A::ReadChangeCounters>(G::ReadChangeCounters),
        Row<A, &A::ReadCurrent>(G::ReadCurrent),
    };
    static_assert(std::size(table) == 6);
    return table;
}

/// The converter's write and command requests 1 to 10; 10 runs the operation of 4.
template <class Access>
std::span<const RequestOperation<Access>> ConverterWriteOperations()
{
    using A = Access;
    using W = ConverterWriteRequest;
    using RequestDispatch::Row;
    static constexpr RequestOperation<A> table[] = {
        Row<A, &A::WriteInformation>(W::WriteInformation),
        Row<A, &A::WriteHartConfiguration>(W::WriteHartConfiguration),
        Row<A, &A::WriteSubDevice>(W::WriteSubDevice),
        Row<A, &A::SetFixedCurrent>(W::SetFixedCurrent),
        Row<A, &A::TrimCurrentZero>(W::TrimCurrentZero),
        Row<A, &A::TrimCurrentGain>(W::TrimCurrentGain),
        Row<A, &A::ResetDevice>(W::ResetDevice),
        Row<A, &A::EnableMaster>(W::EnableMaster),
        Row<A, &A::ResetChangeCounters>(W::ResetChangeCounters),
        Row<A, &A::SetFixedCurrent>(W::LoopTest),
    };
    static_assert(std::size(table) == 10);
    return table;
}

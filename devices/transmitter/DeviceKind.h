// DeviceKind: what tells the two kinds of device class apart, kept as data: the
// access class its reader and writer objects are of, with the dispatch tables
// that lead a request's group number to an operation on them, and whether the
// business object offers the online parameters (upload and download).
//
// The device class and the COM class take the kind once, as a library
// constant beside the model's identity, and name no kind themselves. Each kind
// writes its record once, in its own folder (TransmitterKind.h and the
// converter's ConverterKind.h). A record is constant data, safe from any
// thread; the access objects it makes belong to one device class and are used
// as CHartDeviceAccess documents (reader on the reads, writer on the writes).
//
//   std::unique_ptr<CDeviceKindAccess> access = kind.makeAccess();
//   access->Reader().SetProvider(&provider);
//   access->RunRead(DeviceLock(), site, request);   // on the request thread
#pragma once

#include "devices/common/HartDeviceAccess.h"
#include "devices/transmitter/RequestDispatch.h"
#include "devices/transmitter/UIRequest.h"

#include "platform/win32/CriticalSection.h"

#include <memory>
#include <span>

/// The reader and the writer object of one device class, of its kind's access
/// class, and the requests run on them by the kind's tables.
class CDeviceKindAccess
{
public:
    virtual ~CDeviceKindAccess() = default;

    virtual CHartDeviceAccess& Reader() noexcept = 0;
    virtual CHartDeviceAccess& Writer() noexcept = 0;

    /// A read request by the kind's read table on the reader, a write request by
    /// its write table on the writer (RequestDispatch::Run: under `deviceLock`,
    /// answered exactly once through `site`).
    virtual void RunRead(CRITICAL_SECTION& deviceLock, IRequestSite& site, const UIRequest& request) = 0;
    virtual void RunWrite(CRITICAL_SECTION& deviceLock, IRequestSite& site, const UIRequest& request) = 0;
};

/// The access objects of the access class `Access` with the tables `ReadTable`
/// and `WriteTable` (functions answering the rows over `Access`).
template <class Access, std::span<const RequestOperation<Access>> (*ReadTable)(),
          std::span<const RequestOperation<Access>> (*WriteTable)()>
class CDeviceKindAccessOf final : public CDeviceKindAccess
{
public:
    CHartDeviceAccess& Reader() noexcept override { return m_reader; }
    CHartDeviceAccess& Writer() noexcept override { return m_writer; }
    void RunRead(CRITICAL_SECTION& deviceLock, IRequestSite& site, const UIRequest& request) override
    {
        RequestDispatch::Run(deviceLock, ReadTable(), m_reader, site, request);
    }
    void RunWrite(CRITICAL_SECTION& deviceLock, IRequestSite& site, const UIRequest& request) override
    {
        RequestDispatch::Run(deviceLock, WriteTable(), m_writer, site, request);
    }

private:
    Access m_reader;
    Access m_writer;
};

struct DeviceKind
{
    /// False: the business object answers no IDtmOnlineParameter, so its command
    /// worker only ever runs connects.
    bool hasOnlineParameter = true;
    /// A new pair of access objects of the kind, with no provider and no time-outs.
    std::unique_ptr<CDeviceKindAccess> (*makeAccess)() = nullptr;
};

/// The `makeAccess` of a kind whose access objects are `KindAccess`.
template <class KindAccess>
std::unique_ptr<CDeviceKindAccess> MakeDeviceKindAccess()
{
    return std::make_unique<KindAccess>();
}

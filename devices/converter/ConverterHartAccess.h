// CConverterHartAccess: the read groups and write requests of the converter
// user interface, one operation per group or request of its own (their ids and
// reasons are devices/ConverterRequestIds.h, which the control shares).
//
// Each read operation runs its group of ConverterReadGroups.cpp through
// CReadEngine, and each of its four own writes runs its request of
// ConverterWriteRequests.cpp through CWriteEngine; the other six write requests
// are CHartDeviceAccess's, shared with the transmitter. Every operation takes
// the DTM's tag and the device's slave address (used only by writes, to
// connect), the reason and the answer (in and out: the caller presets 0 and
// ""), then a write's attribute texts, Attribute1 first, and returns 0; it sets
// reason and answer only when it completed, catches everything and logs nothing.
// The class adds no data. Both converter variants share all of it. Called on
// the device part's request thread, under the library's device lock: reads on
// the reader object, writes on the writer.
//
//   LONG reason = 0;
//   _bstr_t answer(u"");
//   reader.ReadSubDevice(tag, address, reason, answer);   // reason 400, or 0 and "" on failure
//   writer.EnableMaster(tag, address, reason, answer);    // reason 3000, "Response Code"
#pragma once

#include "devices/ConverterRequestIds.h"
#include "devices/common/HartDeviceAccess.h"
#include "devices/common/ReadEngine.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

/// The table of read group `group` (ConverterReadGroups.cpp).
const ReadGroup& ConverterReadGroupTable(ConverterReadGroup group);
/// The table of write request `request` (ConverterWriteRequests.cpp), the shared
/// ones included; 10 has the table of 4.
const WriteRequest& ConverterWriteRequestTable(ConverterWriteRequest request);

class CConverterHartAccess : public CHartDeviceAccess
{
public:
    CConverterHartAccess() = default;

    // Read groups.
    /// Sends 146 with 0x00 first; its exchange must succeed, its answer is not used.
    int ReadInformation(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadHartInformation(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    /// Sends 15 twice: the out-safe point from the first answer, the write protection from the second.
    int ReadHartConfiguration(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadSubDevice(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadChangeCounters(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    int ReadCurrent(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);

    // Write and command requests of the converter's own. Requests 1 and 4 to 7 are
    // CHartDeviceAccess's (10 is SetFixedCurrent too).
    /// 59 with A1, 144 with A2, 133 with A3 (the code and its guard byte, as given),
    /// then 6 with A5 (polling address) and A4 (loop current mode).
    int WriteHartConfiguration(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1,
                               const _bstr_t& attribute2, const _bstr_t& attribute3, const _bstr_t& attribute4,
                               const _bstr_t& attribute5);
    /// 129 with A1, 131 with A2, 44 with A3, then 35 with A3 A4 A5: the unit goes out twice.
    int WriteSubDevice(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1,
                       const _bstr_t& attribute2, const _bstr_t& attribute3, const _bstr_t& attribute4,
                       const _bstr_t& attribute5);
    /// 146 with 0x01.
    int EnableMaster(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);
    /// 141 with the confirmation byte of the devices' command set.
    int ResetChangeCounters(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);

private:
    /// Runs the group on this object; answers 0.
    int Read(ConverterReadGroup group, LONG& reason, _bstr_t& answer);
};

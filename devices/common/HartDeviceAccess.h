// CHartDeviceAccess: the HART access object a device part's requests run on,
// with the write requests both device kinds share.
//
// A device part owns a reader and a writer of its own kind's class derived from
// this one; every read group runs on the reader and every write on the writer.
// The class adds no data and no virtual operations to CHartAccessSynchron: a new
// object has no provider and its time-outs are not set. Each write takes the
// DTM's tag and the device's slave address (to connect when the DTM is not
// online), the reason and the answer (in and out: the caller presets 0 and ""),
// then its attribute texts, Attribute1 first; it runs its request through
// CWriteEngine and returns 0. One object serves one thread at a time (the device
// part's request thread, under the library's device lock).
//
//   CTransmitterHartAccess writer;          // derived from CHartDeviceAccess
//   writer.SetProvider(&provider);
//   writer.SetTimeouts(50000, 20000, 20000);
//   writer.WriteInformation(tag, address, reason, answer, a1, a2, a3, a4, a5, a6);   // reason 3000
#pragma once

#include "devices/common/WriteEngine.h"

#include "framework/communication/HART/HartAccessSynchron.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

#include <initializer_list>
#include <string_view>

/// The tables of the shared writes, which the device kinds' request tables name too.
namespace DeviceWriteRequests {
/// 18 with A1 A2 A3 (tag, descriptor, date), 17 with A4 (message), 22 with A5 (long
/// tag), 19 with A6 (final assembly number).
extern const WriteRequest WriteInformation;
/// 40 with A1, the loop current in mA (IEEE-754 single; 0 leaves fixed-current mode).
extern const WriteRequest SetFixedCurrent;
/// 45 with A1, the current measured while the device drives 4 mA.
extern const WriteRequest TrimCurrentZero;
/// 46 with A1, the current measured while the device drives 20 mA.
extern const WriteRequest TrimCurrentGain;
/// 42 without data.
extern const WriteRequest ResetDevice;
} // namespace DeviceWriteRequests

class CHartDeviceAccess : public CHartAccessSynchron
{
public:
    CHartDeviceAccess() = default;

    int WriteInformation(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1,
                         const _bstr_t& attribute2, const _bstr_t& attribute3, const _bstr_t& attribute4,
                         const _bstr_t& attribute5, const _bstr_t& attribute6);
    int SetFixedCurrent(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1);
    int TrimCurrentZero(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1);
    int TrimCurrentGain(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer, const _bstr_t& attribute1);
    int ResetDevice(_bstr_t tag, BYTE address, LONG& reason, _bstr_t& answer);

protected:
    /// Runs `request` on this object with `attributes` (Attribute1 first); answers 0.
    int Write(const WriteRequest& request, const _bstr_t& tag, BYTE address, LONG& reason, _bstr_t& answer,
              std::initializer_list<std::u16string_view> attributes);
};

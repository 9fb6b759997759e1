// CIdGenerator hands out numeric ids from one counter of this library;
// CreateGuidString makes new GUID texts (the invoke ids of HART requests).
//
// The counter is 1 when the library is loaded and is incremented before each id
// is returned, so the first id is 2; after 0xFFFFFFFF it starts again at 1 (with a
// level-2 log entry "Id overflow -> 0"), and 0 is never returned. Any thread may ask.
//
//   DWORD observer = CIdGenerator().GetId();
//   _bstr_t invokeId = CreateGuidString();   // "1b4e28ba-2fa1-4d2c-883f-0016d3cca427"
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Uuid.h"

class CIdGenerator
{
public:
    CIdGenerator() = default;
    virtual ~CIdGenerator() = default;

    /// The next id of the library-wide counter.
    DWORD GetId();

    /// Test seam: places the counter, so that the next id is `value` + 1 (or 1 after 0xFFFFFFFF).
    static void SetCounterForTest(DWORD value);
};

/// Makes a UUID for CreateGuidString; the platform's UuidCreate by default.
using UuidSource = RPC_STATUS (*)(UUID* uuid);

/// A new GUID as 36 lower-case characters in groups of 8, 4, 4, 4 and 12, without
/// braces; the empty text when no UUID could be created or formatted.
_bstr_t CreateGuidString(UuidSource create = &UuidCreate);

// Version-4 UUIDs from std::random_device and their lower-case text form.
#include "platform/com/Uuid.h"

#include <new>
#include <random>

// Builds random identifiers and turns them into text the caller owns. UuidCreate sets the result
// to GUID_NULL before it draws sixteen bytes, so a failing source leaves that value behind, and it
// stamps the version and variant bits before the bytes go into the fields. UuidToStringW writes
// the fields into a new array, which has to come back through RpcStringFreeW.
RPC_STATUS UuidCreate(UUID* uuid)
{
    if (!uuid)
        return RPC_S_INVALID_ARG;
    *uuid = GUID_NULL;
    BYTE bytes[16];
    try
    {
        std::random_device random;
        for (int i = 0; i < 16; i += 4)
        {
            const unsigned value = random();
            for (int j = 0; j < 4; ++j)
                bytes[i + j] = static_cast<BYTE>(value >> (8 * j));
        }
    }
    catch (...)
    {
        return RPC_S_UUID_NO_ADDRESS;
    }
    bytes[6] = static_cast<BYTE>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<BYTE>((bytes[8] & 0x3F) | 0x80); // variant 1
    // Packed high byte first, so the text shows the bytes in the order of the array.
    uuid->Data1 = (DWORD{bytes[0]} << 24) | (DWORD{bytes[1]} << 16) | (DWORD{bytes[2]} << 8) | bytes[3];
    uuid->Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    uuid->Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        uuid->Data4[i] = bytes[8 + i];
    return RPC_S_OK;
}

RPC_STATUS UuidToStringW(const UUID* uuid, RPC_WSTR* text)
{
    if (!text)
        return RPC_S_INVALID_ARG;
    *text = nullptr;
    if (!uuid)
        return RPC_S_INVALID_ARG;
    // 32 digits, 4 hyphens and the final null make 37 units.
    auto* out = new (std::nothrow) OLECHAR[37];
    if (!out)
        return RPC_S_OUT_OF_MEMORY;
    constexpr char16_t kDigits[] = u"0123456789abcdef";
    int at = 0;
    const auto put = [&](std::uint32_t value, int digits) {
        // Highest digit first with leading zeros kept: 0x1F over 4 digits gives 001f.
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            out[at++] = kDigits[(value >> shift) & 0xF];
    };
    put(uuid->Data1, 8);
    out[at++] = u'-';
    put(uuid->Data2, 4);
    out[at++] = u'-';
    put(uuid->Data3, 4);
    out[at++] = u'-';
    put(uuid->Data4[0], 2);
    put(uuid->Data4[1], 2);
    out[at++] = u'-';
    for (int i = 2; i < 8; ++i)
        put(uuid->Data4[i], 2);
    out[at] = u'\0';
    *text = out;
    return RPC_S_OK;
}

RPC_STATUS RpcStringFreeW(RPC_WSTR* text)
{
    if (text)
    {
        // Pairs with the new[] in UuidToStringW.
        delete[] * text;
        *text = nullptr;
    }
    return RPC_S_OK;
}

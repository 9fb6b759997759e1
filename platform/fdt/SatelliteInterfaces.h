// The interfaces of the frame-side satellite library PelvaneSatellite_01 (their
// ids, those of its channel dictionary class and type library: FdtInterfaceIds.h).
//
// The channel dictionary keeps a DTM's channels under their names, in the
// order they were added. Its main interface looks up and counts; the second,
// obtained by QueryInterface, adds and removes. Both are dual interfaces.
//
//   IChannelDictionaryPtr dictionary;
//   dictionary.CreateInstance(CLSID_ChannelDictionary);
//   IChannelDictionaryAdminPtr admin = dictionary;   // QueryInterface
//   admin->Add(name, channel);
#pragma once

#include "platform/fdt/FdtChannel.h"
#include "platform/fdt/FdtInterfaceIds.h"

#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

struct IChannelDictionary : IDispatch
{
    /// The channel under `key`: a VT_BSTR name (exact) or a VT_I4 / VT_I2 position
    /// counted from 1 in the order of adding. E_INVALIDARG (and null) when there is
    /// no such entry or the key has another type; E_POINTER for a null `item`.
    virtual HRESULT Item(VARIANT key, IFdtChannel** item) = 0;
    /// The number of channels; E_POINTER for a null `count`.
    virtual HRESULT Count(LONG* count) = 0;

protected:
    ~IChannelDictionary() = default;
};

struct IChannelDictionaryAdmin : IDispatch
{
    /// Keeps `channel` (one reference) under `name`. A present name keeps its place
    /// and gets the new channel; E_INVALIDARG for a null channel.
    virtual HRESULT Add(BSTR name, IFdtChannel* channel) = 0;
    /// Releases every channel.
    virtual HRESULT RemoveAll() = 0;

protected:
    ~IChannelDictionaryAdmin() = default;
};

DTM_SMARTPTR_TYPEDEF(IChannelDictionary);
DTM_SMARTPTR_TYPEDEF(IChannelDictionaryAdmin);

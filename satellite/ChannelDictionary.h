// CChannelDictionary: the satellite library's channel dictionary, a COM class
// that keeps a DTM's channels under their names.
//
// Entries keep the order in which their names were first added; each holds one
// reference on its channel, released when the entry is replaced, removed or the
// dictionary destroyed. Lives in the apartment that created it ("Apartment"):
// it takes no lock.
//
//   IChannelDictionaryPtr dictionary(u"PelvaneSatellite_01.ChannelDictionary");
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComCoClass.h"
#include "platform/com/ComObjectRoot.h"
#include "platform/com/DispatchImpl.h"
#include "platform/fdt/SatelliteInterfaces.h"

#include <vector>

class CChannelDictionary
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CChannelDictionary, &CLSID_ChannelDictionary>,
      public IDispatchImpl<IChannelDictionary, &IID_IChannelDictionary, &LIBID_PELVANESATELLITE_01Lib, 1, 0>,
      public IDispatchImpl<IChannelDictionaryAdmin, &IID_IChannelDictionaryAdmin, &LIBID_PELVANESATELLITE_01Lib, 1, 0>
{
public:
    DECLARE_REGISTRY_DATA(u"ChannelDictionary Class", u"PelvaneSatellite_01.ChannelDictionary.1",
                          u"PelvaneSatellite_01.ChannelDictionary", u"Apartment")

    BEGIN_COM_MAP(CChannelDictionary)
    COM_INTERFACE_ENTRY(IChannelDictionary)
    COM_INTERFACE_ENTRY2(IDispatch, IChannelDictionary)
    COM_INTERFACE_ENTRY(IChannelDictionaryAdmin)
    END_COM_MAP()

    /// Releases every channel (as RemoveAll).
    void FinalRelease();

    HRESULT Item(VARIANT key, IFdtChannel** item) override;
    HRESULT Count(LONG* count) override;
    HRESULT Add(BSTR name, IFdtChannel* channel) override;
    HRESULT RemoveAll() override;

private:
    struct Entry
    {
        _bstr_t name;
        IFdtChannelPtr channel;
    };

    /// The entry of `key`; null when there is none or the key has another type.
    const Entry* Find(const VARIANT& key) const;

    std::vector<Entry> m_entries; // in the order names were first added
};

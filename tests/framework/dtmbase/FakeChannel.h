// FakeChannel: a DTM channel as the channel dictionary and the frame's topology
// calls see it: IFdtChannel and the satellite's IChannelConfiguration.
//
// It keeps the id given through SetChannelId and answers GetChannelPath with a
// path and an HRESULT the test sets (S_OK and "" at first), GetChannelModes and
// GetSupportedProtocolsXML with the flags and text set (E_NOTIMPL until set);
// the other operations answer E_NOTIMPL. Made with Create and used on the thread that
// made it (a plain apartment object, no proxy of its own).
//
//   IFdtChannelPtr channel = FakeChannel::Create();
//   impl.AddChannel(u"ch", channel);
//   EXPECT_EQ(FakeChannel::From(channel)->ChannelId(), u"ch");
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/ComObjectRoot.h"
#include "platform/com/DispatchImpl.h"
#include "platform/fdt/FdtChannel.h"
#include "platform/fdt/FdtChannelInterfaces.h"

#include <string>

class FakeChannel : public CComObjectRootEx<CComSingleThreadModel>,
                    public IDispatchImpl<IFdtChannel>,
                    public IDispatchImpl<IChannelConfiguration>
{
public:
    BEGIN_COM_MAP(FakeChannel)
    COM_INTERFACE_ENTRY2(IDispatch, IFdtChannel)
    COM_INTERFACE_ENTRY(IFdtChannel)
    COM_INTERFACE_ENTRY(IChannelConfiguration)
    END_COM_MAP()

    /// A new channel with one reference, held by the answer.
    static IFdtChannelPtr Create()
    {
        CComObject<FakeChannel>* channel = nullptr;
        if (FAILED(CComObject<FakeChannel>::CreateInstance(&channel)))
            return nullptr;
        return IFdtChannelPtr(channel);
    }
    /// The object behind a channel made by Create.
    static FakeChannel* From(IFdtChannel* channel) { return static_cast<FakeChannel*>(channel); }

    const std::u16string& ChannelId() const { return m_id; }
    void SetChannelPath(std::u16string path, HRESULT hr = S_OK)
    {
        m_path = std::move(path);
        m_pathResult = hr;
    }

    void SetChannelModes(LONG flags)
    {
        m_modes = flags;
        m_modesResult = S_OK;
    }
    void SetSupportedProtocols(std::u16string protocols)
    {
        m_protocols = std::move(protocols);
        m_protocolsResult = S_OK;
    }

    // IFdtChannel
    HRESULT GetChannelPath(BSTR* path) override
    {
        if (!path)
            return E_POINTER;
        *path = SysAllocStringLen(m_path.data(), static_cast<UINT>(m_path.size()));
        return m_pathResult;
    }
    HRESULT GetChannelParameters(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT SetChannelParameters(BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }

    // IChannelConfiguration
    HRESULT SetChannelId(BSTR id) override
    {
        m_id = BstrView(id);
        return S_OK;
    }
    HRESULT GetChannelId(BSTR* id) override
    {
        if (!id)
            return E_POINTER;
        *id = SysAllocStringLen(m_id.data(), static_cast<UINT>(m_id.size()));
        return S_OK;
    }
    HRESULT SetParameterXML(BSTR) override { return E_NOTIMPL; }
    HRESULT GetParameterXML(BSTR*) override { return E_NOTIMPL; }
    HRESULT IsChannelProtected(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT GetChannelModes(LONG* flags) override
    {
        if (!flags)
            return E_POINTER;
        *flags = m_modes;
        return m_modesResult;
    }
    HRESULT GetChannelTag(BSTR*) override { return E_NOTIMPL; }
    HRESULT SetChannelTag(BSTR) override { return E_NOTIMPL; }
    HRESULT GetSupportedProtocolsXML(BSTR* protocols) override
    {
        if (!protocols)
            return E_POINTER;
        *protocols = SysAllocStringLen(m_protocols.data(), static_cast<UINT>(m_protocols.size()));
        return m_protocolsResult;
    }
    HRESULT AddSupportedProtocol(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT EleventhOperation(BSTR, BSTR, BSTR, BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT TwelfthOperation(BSTR, BSTR) override { return E_NOTIMPL; }

private:
    std::u16string m_id;
    std::u16string m_path;
    HRESULT m_pathResult = S_OK;
    LONG m_modes = 0;
    HRESULT m_modesResult = E_NOTIMPL;
    std::u16string m_protocols;
    HRESULT m_protocolsResult = E_NOTIMPL;
};

// The interfaces of a DTM's own channel besides IFdtChannel (included): child DTMs below
// it (IFdtChannelSubTopology, IFdtChannelSubTopology2), scans, function-block
// data and the satellite library's configuration interface.
//
// All are dual (own methods from slot 7, listed in slot order). A channel lives
// in its DTM's apartment and is called there by the frame and child DTMs.
//
//   VARIANT_BOOL allowed = VARIANT_FALSE;
//   subTopology->ValidateAddChild(childSystemTag, &allowed);
#pragma once

#include "platform/fdt/FdtChannel.h"
#include "platform/fdt/FdtInterfaceIds.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"

struct IFdtChannelSubTopology : IDispatch
{
    virtual HRESULT ScanRequest(BSTR scanDocument, VARIANT_BOOL* accepted) = 0;
    virtual HRESULT ValidateAddChild(BSTR childSystemTag, VARIANT_BOOL* allowed) = 0;
    virtual HRESULT ValidateRemoveChild(BSTR childSystemTag, VARIANT_BOOL* allowed) = 0;
    virtual HRESULT OnAddChild(BSTR childSystemTag) = 0;
    virtual HRESULT OnRemoveChild(BSTR childSystemTag) = 0;

protected:
    ~IFdtChannelSubTopology() = default;
};

struct IFdtChannelSubTopology2 : IDispatch
{
    /// The device list with the children's addresses changed.
    virtual HRESULT SetChildrenAddresses(BSTR deviceList, BSTR* changedDeviceList) = 0;

protected:
    ~IFdtChannelSubTopology2() = default;
};

struct IFdtChannelScan : IDispatch
{
    virtual HRESULT ScanRequest(BSTR first, BSTR second, VARIANT_BOOL* accepted) = 0;
    virtual HRESULT CancelAction(BSTR text, VARIANT_BOOL* accepted) = 0;

protected:
    ~IFdtChannelScan() = default;
};

struct IFdtFunctionBlockData : IDispatch
{
    virtual HRESULT FirstOperation(BSTR text, VARIANT_BOOL* result) = 0;
    virtual HRESULT SecondOperation(BSTR text, BSTR* document) = 0;

protected:
    ~IFdtFunctionBlockData() = default;
};

/// The configuration of a channel, from the satellite library.
struct IChannelConfiguration : IDispatch
{
    virtual HRESULT SetParameterXML(BSTR parameterDocument) = 0;
    virtual HRESULT GetParameterXML(BSTR* parameterDocument) = 0;
    virtual HRESULT IsChannelProtected(VARIANT_BOOL* isProtected) = 0;
    /// The channel's mode bits (communication 1, module slot 2, process value 4).
    virtual HRESULT GetChannelModes(LONG* modes) = 0;
    virtual HRESULT GetChannelId(BSTR* id) = 0;
    virtual HRESULT SetChannelId(BSTR id) = 0;
    virtual HRESULT GetChannelTag(BSTR* tag) = 0;
    virtual HRESULT SetChannelTag(BSTR tag) = 0;
    virtual HRESULT GetSupportedProtocolsXML(BSTR* protocolsDocument) = 0;
    virtual HRESULT AddSupportedProtocol(BSTR protocolId, BSTR protocolName) = 0;
    virtual HRESULT EleventhOperation(BSTR first, BSTR second, BSTR third, BSTR fourth, BSTR fifth) = 0;
    virtual HRESULT TwelfthOperation(BSTR first, BSTR second) = 0;

protected:
    ~IChannelConfiguration() = default;
};

DTM_SMARTPTR_TYPEDEF(IFdtChannelSubTopology);
DTM_SMARTPTR_TYPEDEF(IFdtChannelSubTopology2);
DTM_SMARTPTR_TYPEDEF(IFdtChannelScan);
DTM_SMARTPTR_TYPEDEF(IFdtFunctionBlockData);
DTM_SMARTPTR_TYPEDEF(IChannelConfiguration);

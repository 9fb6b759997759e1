// CChannel: a channel of the DTM's own, below which the frame places child
// DTMs: its configuration (id, tag, protection, modes, protocols), its channel
// parameter document and the FDT operations whose answer rests on them.
//
// The channel keeps a parameter document (the basic-channel template until a
// caller's replaces it) and a protocols document, and stores its properties
// in the DTM's persisted repository under "ChannelProperty::<id>::<name>".
// Its modes decide which of the FDT channel interfaces a caller obtains (the
// gate); each FDT operation checks one state-machine condition of the owning
// DTM and hands its work to the handlers the creator gave, and after any
// failure it answers its preset. It is a single-threaded
// COM object made only as CComObject<CChannel> (which holds the module lock
// while it lives), called on the frame's apartment thread; it takes no lock.
//
//   IFdtChannelPtr channel = CChannel::Create(ChannelMode::Communication, owner, &handler, &subTopology, cookie);
//   if (channel) channels->AddChannel(u"Channel1", channel);
#pragma once

#include "framework/communication/ChannelHandlers.h"
#include "framework/documents/DTMParameterDocument.h"
#include "framework/dtmbase/DTMStateTypes.h"
#include "framework/foundation/StandardCatchSet.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComObjectRoot.h"
#include "platform/com/DispatchImpl.h"
#include "platform/fdt/FdtChannelInterfaces.h"
#include "platform/fdt/FdtCommunicationInterfaces.h"
#include "platform/xml/MsXml.h"

#include <functional>

class CPersistenceManager;
class IContainerServices;
class IDTMNotification;
class IDTMStatus;

/// What a channel uses of the DTM that publishes it; every pointer borrowed
/// for as long as the channel can be called.
struct ChannelOwner
{
    IDTMStatus* status = nullptr;             ///< conditions and the tag of log entries
    IDTMNotification* notification = nullptr; ///< save requests and errors
    IContainerServices* services = nullptr;   ///< the child DTMs
    /// The persistence manager (the data-set lock and the repository), asked
    /// for at the time of use; empty or null: none.
    std::function<CPersistenceManager*()> persistence;
    ParameterDocumentFactory newDocument; ///< documents a child's parameters are read into
};

class CChannel : public CComObjectRootEx<CComSingleThreadModel>,
                 public IDispatchImpl<IChannelConfiguration>,
                 public IDispatchImpl<IFdtChannel>,
                 public IDispatchImpl<IFdtChannelSubTopology>,
                 public IDispatchImpl<IFdtChannelSubTopology2>,
                 public IDispatchImpl<IFdtCommunication>,
                 public IDispatchImpl<IFdtFunctionBlockData>,
                 public IDispatchImpl<IFdtChannelScan>
{
public:
    BEGIN_COM_MAP(CChannel)
    COM_INTERFACE_ENTRY2(IDispatch, IChannelConfiguration)
    COM_INTERFACE_ENTRY(IChannelConfiguration)
    COM_INTERFACE_ENTRY(IFdtChannel)
    COM_INTERFACE_ENTRY_FUNC(uuidof<IFdtChannelSubTopology>(), 0, &CChannel::QueryGatedInterface)
    COM_INTERFACE_ENTRY_FUNC(uuidof<IFdtChannelSubTopology2>(), 0, &CChannel::QueryGatedInterface)
    COM_INTERFACE_ENTRY_FUNC(uuidof<IFdtCommunication>(), 0, &CChannel::QueryGatedInterface)
    COM_INTERFACE_ENTRY_FUNC(uuidof<IFdtFunctionBlockData>(), 0, &CChannel::QueryGatedInterface)
    COM_INTERFACE_ENTRY_FUNC(uuidof<IFdtChannelScan>(), 0, &CChannel::QueryGatedInterface)
    END_COM_MAP()

    CChannel();
    ~CChannel();

    /// Loads the two templates; a failure is the creation's failed HRESULT
    /// (0x8004020E for a template that does not load, 0x80040216 without a document).
    HRESULT FinalConstruct();

    /// A new channel initialised with the five values, as its IFdtChannel; null
    /// when the object cannot be made. A failed query other than E_NOINTERFACE
    /// raises its COM error.
    static IFdtChannelPtr Create(LONG modes, ChannelOwner owner, IChannelCommunicationHandler* communication,
                                 IChannelSubTopologyHandler* subTopology, LONG cookie);

    /// Stores the five values, unchecked.
    void Init(LONG modes, ChannelOwner owner, IChannelCommunicationHandler* communication,
              IChannelSubTopologyHandler* subTopology, LONG cookie);

    // IChannelConfiguration
    HRESULT SetParameterXML(BSTR parameterDocument) override;
    HRESULT GetParameterXML(BSTR* parameterDocument) override;
    HRESULT IsChannelProtected(VARIANT_BOOL* isProtected) override;
    HRESULT GetChannelModes(LONG* modes) override;
    HRESULT GetChannelId(BSTR* id) override;
    HRESULT SetChannelId(BSTR id) override;
    HRESULT GetChannelTag(BSTR* tag) override;
    HRESULT SetChannelTag(BSTR tag) override;
    HRESULT GetSupportedProtocolsXML(BSTR* protocolsDocument) override;
    HRESULT AddSupportedProtocol(BSTR protocolId, BSTR protocolName) override;
    HRESULT EleventhOperation(BSTR, BSTR, BSTR, BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT TwelfthOperation(BSTR, BSTR) override { return E_NOTIMPL; }

    // IFdtChannel
    HRESULT GetChannelPath(BSTR* path) override;
    HRESULT GetChannelParameters(BSTR reserved, BSTR protocolId, BSTR* document) override;
    HRESULT SetChannelParameters(BSTR reserved, BSTR protocolId, BSTR document, VARIANT_BOOL* accepted) override;

    // IFdtChannelSubTopology
    HRESULT ScanRequest(BSTR scanDocument, VARIANT_BOOL* accepted) override;
    HRESULT ValidateAddChild(BSTR childSystemTag, VARIANT_BOOL* allowed) override;
    HRESULT ValidateRemoveChild(BSTR childSystemTag, VARIANT_BOOL* allowed) override;
    HRESULT OnAddChild(BSTR childSystemTag) override;
    HRESULT OnRemoveChild(BSTR childSystemTag) override;

    // IFdtChannelSubTopology2
    HRESULT SetChildrenAddresses(BSTR deviceList, BSTR* changedDeviceList) override;

    // IFdtCommunication
    HRESULT Abort(BSTR document) override;
    HRESULT ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId, BSTR document,
                           VARIANT_BOOL* accepted) override;
    HRESULT DisconnectRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* accepted) override;
    HRESULT TransactionRequest(BSTR invokeId, BSTR document, VARIANT_BOOL* accepted) override;
    HRESULT GetSupportedProtocols(BSTR* protocols) override;
    HRESULT SequenceBegin(BSTR document, VARIANT_BOOL* accepted) override;
    HRESULT SequenceStart(BSTR document, VARIANT_BOOL* accepted) override;
    HRESULT SequenceEnd(BSTR document, VARIANT_BOOL* accepted) override;

    // IFdtFunctionBlockData
    HRESULT FirstOperation(BSTR text, VARIANT_BOOL* result) override;
    HRESULT SecondOperation(BSTR text, BSTR* document) override;

    // IFdtChannelScan
    HRESULT ScanRequest(BSTR first, BSTR second, VARIANT_BOOL* accepted) override;
    HRESULT CancelAction(BSTR text, VARIANT_BOOL* accepted) override;

    /// "ChannelProperty::" + id + "::" + name, with the id of the moment.
    _bstr_t BuildPropertyKey(const _bstr_t& name) const;
    bool IsProtocolSupported(const _bstr_t& protocolId);

private:
    /// The gate of the five interfaces the modes decide on: communication and
    /// function-block data with modes AND 3, the sub-topologies and the scan
    /// with modes AND 1; E_NOINTERFACE and a null result otherwise.
    static HRESULT QueryGatedInterface(void* self, REFIID riid, void** object, DWORD_PTR data);

    /// The common course of an operation with a truth-value result: E_POINTER,
    /// VARIANT_FALSE, the condition, the work, all in the logging catch set;
    /// VARIANT_FALSE again after a caught failure.
    HRESULT RunFlagOperation(const CHandlerLocation& location, VARIANT_BOOL* result, IncomingCondition condition,
                             const std::function<void()>& work);
    /// The same for an operation without a result.
    void RunNotice(const CHandlerLocation& location, IncomingCondition condition, const std::function<void()>& work);
    /// The communication handler; 528 at `location` without one.
    IChannelCommunicationHandler& CommunicationHandler(const _bstr_t& location) const;
    /// The three sequence operations: no check, VARIANT_FALSE.
    static HRESULT Sequence(VARIANT_BOOL* accepted);
    /// The device list with the children's addresses as the sub-topology
    /// handler set them; "" after any failure.
    _bstr_t SetChildrenAdresses(const _bstr_t& deviceList);

    /// The channel properties a parameter document gives; read in full before
    /// any is written.
    struct Properties
    {
        _bstr_t tag;
        _bstr_t protection;          ///< "1", "0" or empty: not written
        _bstr_t frameApplicationTag; ///< empty: not written
    };

    bool HasMode(LONG mode) const noexcept { return (m_modes & mode) != 0; }
    _bstr_t LogPrefix() const;
    void Verify(IncomingCondition condition) const;

    static _bstr_t GetIdFromDocument(IXMLDOMDocument2* document);
    static _bstr_t GetTagFromDocument(IXMLDOMDocument2* document);
    static _bstr_t GetProtectionFromDocument(IXMLDOMDocument2* document);
    static _bstr_t GetFrameApplicationTagFromDocument(IXMLDOMDocument2* document);
    static void SetIdInDocument(IXMLDOMDocument2* document, const _bstr_t& id);
    static void SetTagInDocument(IXMLDOMDocument2* document, const _bstr_t& tag);
    static void SetProtectionInDocument(IXMLDOMDocument2* document, const _bstr_t& protection);
    static void SetFrameApplicationTagInDocument(IXMLDOMDocument2* document, const _bstr_t& tag);

    static IXMLDOMDocument2Ptr CreateParameterDocument();
    /// The document's tag, protection and frame application's tag; a
    /// protection that is no truth value throws.
    Properties ReadProperties(IXMLDOMDocument2* document) const;
    void WriteProperties(const Properties& properties);
    void FillParameterDocument(IXMLDOMDocument2* document);
    void StoreParameterDocument(IXMLDOMDocument2* document);
    void UpdateParameterDocument();
    static IXMLDOMDocument2Ptr ValidateChannelParameters(const _bstr_t& text, bool validate);
    /// False without a protocol; else `text` becomes the protocols document's
    /// text, then validated (a failure throws with `text` already set).
    bool ReadSupportedProtocols(_bstr_t& text);
    /// The owner's persistence manager; 528 at `location` without one.
    CPersistenceManager& Persistence(const OLECHAR* location) const;
    _bstr_t GetProperty(const OLECHAR* name) const;
    void SetProperty(const OLECHAR* name, const _bstr_t& value);

    LONG m_modes = ChannelMode::Communication;
    _bstr_t m_id;
    ChannelOwner m_owner;
    IChannelCommunicationHandler* m_communication = nullptr; // borrowed
    IChannelSubTopologyHandler* m_subTopology = nullptr;     // borrowed
    LONG m_cookie = 0;
    IXMLDOMDocument2Ptr m_parameters;
    IXMLDOMDocument2Ptr m_protocols;
};

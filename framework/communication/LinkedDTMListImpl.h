// CLinkedDTMList and CLinkedDTM: the DTMs the frame has placed below one of
// the DTM's channels, each with its system tag, tag, device-type name and bus
// information; CLinkedDTMListImpl and CLinkedDTMImpl implement them.
//
// Refresh rebuilds the list from the frame's topology through the DTM's own
// container services; every entry reads its DTM through a fresh CDTMProxy and
// gives it back before the operation ends, so an entry holds no DTM between
// operations. The framework implementation owns one list for the life of the
// DTM instance. Used on the frame's apartment thread; no lock.
//
//   CLinkedDTMListImpl list(newDocument);
//   list.SetContainerServices(services);
//   list.Refresh(parentSystemTag, channelPath, protocolId);
//   for (int i = 0; i < list.GetCount(); ++i) list.GetAt(i)->GetTag();
#pragma once

#include "framework/documents/DTMParameterDocument.h"

#include "platform/com/Bstr.h"

#include <memory>
#include <vector>

class CBusInformation;
class IContainerServices;

/// One linked DTM. Abstract; the slot order is part of the contract.
class CLinkedDTM
{
public:
    virtual ~CLinkedDTM() = default;
    /// Keeps the three (taking over `busInformation`) and reads the DTM;
    /// false when it could not be read (logged).
    virtual bool Init(const _bstr_t& systemTag, std::unique_ptr<CBusInformation> busInformation,
                      IContainerServices* services) = 0;
    /// Writes the bus information of `xml` into the linked DTM and reads the
    /// DTM again; a failure (of the parse, 539, 540, 541) throws and leaves
    /// the kept values as they were.
    virtual void SetBusInformation(const _bstr_t& xml) = 0;
    virtual _bstr_t GetBusInformationXML() const = 0;
    virtual _bstr_t GetTag() const = 0;
    virtual _bstr_t GetDeviceTypeName() const = 0;

protected:
    CLinkedDTM() = default;
    CLinkedDTM(const CLinkedDTM&) = delete;
    CLinkedDTM& operator=(const CLinkedDTM&) = delete;
};

/// The list. Abstract; the slot order is part of the contract.
class CLinkedDTMList
{
public:
    virtual int GetCount() const = 0;
    /// The entry at `index`, still owned by the list; 513 at or beyond the
    /// count, std::out_of_range below 0.
    virtual CLinkedDTM* GetAt(int index) const = 0;
    virtual void Clear() = 0;
    /// Rebuilds the list from the DTMs below `channelPath`. 528 without
    /// container services (the list unchanged); 557 (the protocol id) when the
    /// protocol has no bus information and a DTM was found.
    virtual void Refresh(const _bstr_t& parentSystemTag, const _bstr_t& channelPath, const _bstr_t& protocolId) = 0;
    virtual ~CLinkedDTMList() = default;
    /// Borrowed until replaced.
    virtual void SetContainerServices(IContainerServices* services) = 0;

protected:
    CLinkedDTMList() = default;
    CLinkedDTMList(const CLinkedDTMList&) = delete;
    CLinkedDTMList& operator=(const CLinkedDTMList&) = delete;
};

class CLinkedDTMImpl final : public CLinkedDTM
{
public:
    /// `newDocument` makes the documents the DTM's parameters are read into.
    explicit CLinkedDTMImpl(ParameterDocumentFactory newDocument);
    ~CLinkedDTMImpl() override;

    bool Init(const _bstr_t& systemTag, std::unique_ptr<CBusInformation> busInformation,
              IContainerServices* services) override;
    void SetBusInformation(const _bstr_t& xml) override;
    _bstr_t GetBusInformationXML() const override;
    _bstr_t GetTag() const override { return m_tag; }
    _bstr_t GetDeviceTypeName() const override { return m_deviceTypeName; }

private:
    /// Reads tag, device-type name and bus information from the DTM; false
    /// (logged) on failure, with the values read so far kept.
    bool Reload();

    ParameterDocumentFactory m_newDocument;
    IContainerServices* m_services = nullptr; // borrowed
    _bstr_t m_systemTag;
    std::unique_ptr<CBusInformation> m_busInformation;
    _bstr_t m_tag;
    _bstr_t m_deviceTypeName;
};

class CLinkedDTMListImpl final : public CLinkedDTMList
{
public:
    explicit CLinkedDTMListImpl(ParameterDocumentFactory newDocument);
    ~CLinkedDTMListImpl() override;

    int GetCount() const override;
    CLinkedDTM* GetAt(int index) const override;
    void Clear() override;
    void Refresh(const _bstr_t& parentSystemTag, const _bstr_t& channelPath, const _bstr_t& protocolId) override;
    void SetContainerServices(IContainerServices* services) override { m_services = services; }

private:
    ParameterDocumentFactory m_newDocument;
    std::vector<std::unique_ptr<CLinkedDTM>> m_entries;
    IContainerServices* m_services = nullptr; // borrowed
};

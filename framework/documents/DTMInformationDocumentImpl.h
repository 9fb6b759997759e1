// CDTMInformationDocumentImpl: the DTM information document over one DOM
// document.
//
// The DTM base makes one on its stack while it answers the frame's request
// for the DTM information, gives it the DTM's status, lets the device part
// fill it and takes its text. The status tells which FDT version the frame
// runs (FdtVersion 0: FDT 1.2, 1 or more: FDT 1.2.1); it is borrowed and must
// outlive the object. Queries match names as the template writes them, with
// the FDT-common prefixes, and count positions from 0.
//
//   CDTMInformationDocumentImpl info;
//   info.SetStatus(this);
//   callback->FillInformationDocument(&info);
//   _bstr_t text = info.GetXML();
#pragma once

#include "framework/documents/DTMInformationDocument.h"

#include "platform/com/Bstr.h"
#include "platform/xml/MsXml.h"

class IDTMStatus;

/// Every operation but GetXML, GetDocument, ContainsDeviceType and SetStatus
/// leaves through the rethrow catch set with the location
/// "CDTMInformationDocumentImpl::" + its name. Without a document the
/// operations fail in the XML utilities (551) or in the DOM calls (549).
class CDTMInformationDocumentImpl final : public CDTMInformationDocument
{
public:
    /// No document, no status.
    CDTMInformationDocumentImpl();
    /// Releases the document.
    ~CDTMInformationDocumentImpl() override;

    CDTMInformationDocumentImpl(const CDTMInformationDocumentImpl&) = delete;
    CDTMInformationDocumentImpl& operator=(const CDTMInformationDocumentImpl&) = delete;

    /// Keeps the DTM's status (borrowed). Needed before SetFdtVersion and
    /// GetFdtVersion, which raise 528 without it, and passed on by
    /// GetDeviceType (null allowed there).
    void SetStatus(IDTMStatus* status);
    /// Replaces every attribute value "{key}" of the document by the current
    /// language's text of key.
    void Translate();

    /// Without a status: 528.
    void SetFdtVersion(unsigned int major, unsigned int minor, unsigned int release, unsigned int build) override;
    /// Without a status: 528.
    void GetFdtVersion(unsigned int& major, unsigned int& minor, unsigned int& release, unsigned int& build) override;
    void SetVersionInformation(const _bstr_t& name, const _bstr_t& vendor, const _bstr_t& version,
                               const _bstr_t& date) override;
    /// 526 when the created "DtmSchemaPaths" cannot be found again.
    void AddSchemaPath(const _bstr_t& busCategory, const _bstr_t& path) override;
    void AddDeviceType(const CDeviceType* deviceType) override;
    _bstr_t GetXML() override;
    void LoadTemplate(const _bstr_t& xml) override;
    void LoadTemplateFromFile(const _bstr_t& filePath) override;
    IXMLDOMDocument2Ptr GetDocument() override;
    int GetDeviceTypeCount() override;
    /// A null `out` raises 551.
    bool GetDeviceType(int index, CDeviceType* out) override;
    /// A null candidate raises 551; without a document 549 at
    /// "CDTMInformationDocumentImpl::ContainsDeviceType". Errors of the device
    /// types pass unchanged.
    bool ContainsDeviceType(const CDeviceType* candidate) override;

private:
    /// The status; 528 at `location` when none was given.
    IDTMStatus& RequireStatus(const _bstr_t& location) const;
    /// GetDeviceTypeCount without its catch set.
    int CountDeviceTypes() const;
    /// A new detached element `name` in the namespace of the document element.
    IXMLDOMNodePtr CreateRootNamespaceElement(const _bstr_t& name) const;

    IXMLDOMDocument2Ptr m_document; // empty until a template is loaded
    IDTMStatus* m_status = nullptr; // borrowed from the DTM; may be null
};

// CDeviceType: a typed view of one "fdt:DtmDeviceType" element.
//
// Every read and every change goes straight to the DOM element; nothing is
// cached except the dirty flag. A device type either owns a small document
// parsed from text (LoadFromXML, the constructor from text) or is bound to an
// element inside another document (SetElement), whose owner sees each change
// at once. Besides the identity attributes and the version information it
// edits the element's lists: bus categories, icons, documents, bitmaps and
// data-set formats, and extracts the protocols documents of its categories.
// New elements are created in "x-schema:FDTDataTypesSchema.xml" with the
// prefix "fdt" and put into the schema's child order. A device type belongs
// to the thread of its document.
//
//   CDeviceType received(initNewText, status);            // throws when no device type is in it
//   if (received.GetVerInfo_Name() == _bstr_t(u"TMX330"))
//       received.CopyTo(m_deviceType);                    // both share one element now
//
//   deviceType.SetVersionInfo(u"TMX330", u"Korvalent Instrumentation", u"1.00", u"2016-03-14");
//   deviceType.AddBusCategory(u"036D1498-387B-11D4-86E1-00E0987270B9", u"HART",
//                             FdtCommunicationType::Required);
#pragma once

#include "framework/documents/IPersistence.h"
#include "framework/foundation/FdtEnums.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"
#include "platform/xml/MsXml.h"

#include <cstdint>
#include <vector>

class IDTMStatus;

/// Where a DTM document is found.
enum class DtmDocumentLocation : int32_t
{
    File = 0,    ///< "fdt:DocumentFile" with "file"
    Url = 1,     ///< "fdt:DocumentUrl" with "url"
    Program = 2, ///< "fdt:DocumentExe" with "file" and "parameters"
};

/// The graphic state of an icon that has none (AddDeviceIcon, GetDeviceIcon).
inline constexpr FdtDeviceGraphicState DeviceGraphicStateNone = static_cast<FdtDeviceGraphicState>(3);

/// A bus category that is supported and required at once (AddBusCategory).
inline constexpr FdtCommunicationType CommunicationTypeSupportedAndRequired = static_cast<FdtCommunicationType>(2);

/// Failures leave as CBaseException, as the COM error of a DOM call or as the
/// conversion errors of CConversions, unless an operation says it logs them.
/// Every operation that needs the element throws 528 ("Class is not
/// initialized") with its own location while the object is unbound; only
/// construction, SetElement, LoadFromXML, CopyTo, GetElement, IsDirty and
/// ClearDirty work then. The slot order of the virtual operations is part of
/// the contract.
class CDeviceType : public IPersistence
{
public:
    /// Unbound, no status, dirty.
    CDeviceType();
    /// Keeps `status` (may be null) and loads `xml` (LoadFromXML); a failing
    /// load throws out of the constructor. Dirty afterwards.
    CDeviceType(const _bstr_t& xml, IDTMStatus* status);
    /// Releases the element, then the document.
    ~CDeviceType() override;

    CDeviceType(const CDeviceType&) = delete;
    CDeviceType& operator=(const CDeviceType&) = delete;

    /// Parses `xml` into a new document (no validation, the FDT-common
    /// prefixes) and binds the first "fdt:DtmDeviceType" in document order;
    /// none: 526 with the text as details. Clean afterwards. A failure leaves
    /// element, document and dirty flag as they were; its trace carries
    /// "CDeviceType::ReadFromXML".
    void LoadFromXML(const _bstr_t& xml) override;
    /// The element's XML text, carrying the namespace declarations its
    /// subtree uses, so it loads on its own.
    _bstr_t WriteToXML() override;
    bool IsDirty() const override;
    void ClearDirty() override;

    /// Binds to `element` of `document` (both shared, not checked) and keeps
    /// `status`. Clean afterwards.
    virtual void SetElement(IXMLDOMDocument2* document, IXMLDOMNode* element, IDTMStatus* status);
    /// A deep copy of the element, owned by the same document but not
    /// inserted anywhere.
    virtual IXMLDOMNodePtr GetNode() const;
    /// The "date" of the version information; empty when missing. With
    /// `localized` the stored "yyyy-mm-dd" or "yyyy-mm-ddThh:mm:ss" is
    /// formatted in the user's short-date form; another text raises the
    /// _com_error DISP_E_TYPEMISMATCH.
    virtual _bstr_t GetVerInfo_Date(bool localized) const;
    /// The "version" of the version information; empty when missing.
    virtual _bstr_t GetVerInfo_Version() const;
    /// The "name" of the version information; missing: 558 with the XPath.
    virtual _bstr_t GetVerInfo_Name() const;
    /// The "vendor" of the version information; empty when missing.
    virtual _bstr_t GetVerInfo_Vendor() const;
    /// "deviceTypeInformation"; empty when missing.
    virtual _bstr_t GetDeviceTypeInformation() const;
    /// "subDeviceType"; empty when missing.
    virtual _bstr_t GetSubDeviceType() const;
    /// Writes "subDeviceType"; dirty.
    virtual void SetSubDeviceType(const _bstr_t& subDeviceType);
    /// "manufacturerId" as unsigned decimal; a missing, signed, malformed or
    /// too large value raises the conversion's error.
    virtual ULONG GetManufacturerId() const;
    /// "deviceTypeId", read as GetManufacturerId reads its attribute.
    virtual ULONG GetDeviceTypeId() const;
    /// Writes "deviceTypeId" in unsigned decimal; dirty.
    virtual void SetDeviceTypeId(ULONG deviceTypeId);
    /// The protocols document of the categories with a "supported" entry, in
    /// document order; none: 536. Changes nothing.
    virtual _bstr_t ExtractSupportedProtocols() const;
    /// The protocols document of the categories with a "required" entry, then
    /// of those without any entry, which get a "required" entry first (the
    /// element keeps it; the dirty flag stays). None: 536. The document is
    /// validated by the process-wide loader (526 when it fails).
    virtual _bstr_t ExtractRequiredProtocols();
    /// `target` shares this object's element and document and takes its
    /// status and dirty flag; this object is unchanged.
    virtual void CopyTo(CDeviceType& target) const;
    /// Whether both elements carry the same attribute data (CXMLComparer). An
    /// unbound side raises the COM error E_POINTER.
    virtual bool IsEqual(const CDeviceType& other) const;
    /// "deviceTypeInformationPath"; empty when missing.
    virtual _bstr_t GetDeviceTypeInformationPath() const;
    /// "dtmDevTypeID"; empty when missing.
    virtual _bstr_t GetDtmDevTypeID() const;
    /// "dtmDevTypeIDVersion", read as GetManufacturerId reads its attribute.
    virtual ULONG GetDtmDevTypeIDVersion() const;
    /// The path of the icon for `state`: a single icon answers when it has no
    /// state or that state; of several, the first whose state text matches
    /// (DeviceGraphicStateNone finds the one without state). Empty when none
    /// matches. Failures are logged and answer the empty text.
    virtual _bstr_t GetDeviceIcon(FdtDeviceGraphicState state) const;
    /// The path of the first bitmap whose state text is that of `state`;
    /// empty when none. Failures are logged and answer the empty text.
    virtual _bstr_t GetDeviceBitmap(FdtDeviceGraphicState state) const;
    /// Finds the first document of `classification`; when `languageId` is not
    /// 0 and some document carries a language, only one of that language.
    /// True when it has a location child: the four outputs are written (the
    /// parameters only for a program). False when nothing matched (outputs
    /// untouched) or the match has no location (only the label written).
    /// Failures are logged and answer false.
    virtual bool GetDtmDocument(FdtDocumentType classification, ULONG languageId, DtmDocumentLocation& kind,
                                _bstr_t& label, _bstr_t& location, _bstr_t& parameters) const;
    /// The "dataSetID" of the current data-set format; empty when missing.
    /// Failures are logged and answer the empty text.
    virtual _bstr_t GetCurrentDataSetFormat() const;
    /// Writes the file's bytes, decoded as Windows-1252 up to the first zero
    /// byte, into "deviceTypeInformation" (an empty file writes nothing);
    /// under FDT 1.2.1 also writes "deviceTypeInformationPath". Each write
    /// makes the object dirty. A missing file (572) and every other failure
    /// are logged, not thrown.
    virtual void SetDeviceTypeInformationFromFile(const _bstr_t& path);
    /// Writes "deviceTypeInformation"; dirty. Failures are logged.
    virtual void SetDeviceTypeInformationFromString(const _bstr_t& information);
    /// Writes "dtmDevTypeID"; dirty. Failures are logged.
    virtual void SetDtmDevTypeID(const _bstr_t& id);
    /// Writes "dtmDevTypeIDVersion" in signed decimal; dirty. Failures are
    /// logged. A negative version is written as it is, and the getter then
    /// refuses it.
    virtual void SetDtmDevTypeIDVersion(LONG version);
    /// Creates "fdt:VersionInformation" as first child when missing and sets
    /// its "name", "vendor", "version" and "date" (unchanged); dirty.
    virtual void SetVersionInfo(const _bstr_t& name, const _bstr_t& vendor, const _bstr_t& version,
                                const _bstr_t& date);
    /// With DeviceGraphicStateNone: sets the path of the icon without state,
    /// or adds one. Any other state adds an icon with that state's text
    /// (empty outside 0 to 2). New icons stand before older ones. Dirty.
    virtual void AddDeviceIcon(FdtDeviceGraphicState state, const _bstr_t& path);
    /// Adds a bitmap with the state's text (empty outside 0 to 2) before the
    /// older ones. Dirty.
    virtual void AddDeviceBitmap(FdtDeviceGraphicState state, const _bstr_t& path);
    /// Adds a document as the first of "fdt:DtmDocuments" ("documentLanguageId"
    /// only when `languageId` is not 0; "parameters" only for a program). A
    /// kind outside 0 to 2 raises the _com_error E_INVALIDARG and adds nothing.
    /// Dirty.
    virtual void AddDtmDocument(FdtDocumentType classification, ULONG languageId, DtmDocumentLocation kind,
                                const _bstr_t& label, const _bstr_t& location, const _bstr_t& parameters);
    /// Adds a category as the first of "fdt:BusCategories" with "busCategory",
    /// "busCategoryName" (only when not empty) and its communication-type
    /// entries: "supported", "required", both for
    /// CommunicationTypeSupportedAndRequired, none for any other value. Dirty.
    virtual void AddBusCategory(const _bstr_t& protocolId, const _bstr_t& protocolName,
                                FdtCommunicationType communicationType);
    /// Sets the existing "fdt:Current" (its "description" also when empty),
    /// or creates it as first child of "fdt:DataSetFormats" ("description"
    /// only when not empty). Dirty.
    virtual void AddCurrentDataSetFormat(const _bstr_t& dataSetId, const _bstr_t& description);
    /// Appends an "fdt:Supported" to "fdt:DataSetFormats"; dirty. Without
    /// data-set formats it logs a level-1 hint and changes nothing.
    virtual void AddSupportedDataSetFormat(const _bstr_t& dataSetId, FdtLevelOfSupport level,
                                           const _bstr_t& description);

    /// The bound element itself (shared); null when unbound.
    IXMLDOMNodePtr GetElement() const;

private:
    /// Throws 528 at FormatLocation(operation, this file, line) while unbound.
    void CheckInitialized(const OLECHAR* operation, int line) const;
    /// A new detached "fdt:" element of the element's document; 515 at
    /// `operation` when the document gives no node.
    IXMLDOMNodePtr CreateElement(const OLECHAR* qualifiedName, const OLECHAR* operation) const;
    /// The list container `xpath` selects below the element, created and put
    /// after `precedingNames` when missing; 515 at `operation` when it cannot
    /// be selected again.
    IXMLDOMNodePtr EnsureContainer(const OLECHAR* xpath, const OLECHAR* qualifiedName,
                                   const std::vector<_bstr_t>& precedingNames, const OLECHAR* operation);
    /// Writes one attribute of the element; dirty.
    void SetOwnAttribute(const OLECHAR* name, const _bstr_t& value);

    IXMLDOMNodePtr m_element;       // empty: not initialised
    IXMLDOMDocument2Ptr m_document; // the element's document; new nodes come from it
    bool m_dirty = true;
    IDTMStatus* m_status = nullptr; // borrowed from the owning DTM; may be null
};

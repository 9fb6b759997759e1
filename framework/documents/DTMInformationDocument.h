// CDTMInformationDocument: the DTM information document through which a
// device part describes its DTM to the frame application.
//
// The document comes from a template the device part loads; the operations
// then write the FDT version, the DTM's own version information, schema paths
// per bus category and the device types, and read the device types back as
// CDeviceType objects bound into this document. Failures leave as
// CBaseException with the operation's own location. An object lives inside
// one frame call on the frame's apartment thread.
//
//   info.LoadTemplate(informationTemplate);
//   info.SetFdtVersion(1, 2, 0, 0);
//   info.SetVersionInformation(u"TMX330 DTM", u"Korvalent Instrumentation", u"1.03", u"2017-02-13");
//   CDeviceType deviceType;
//   if (info.GetDeviceTypeCount() > 0 && info.GetDeviceType(0, &deviceType))
//       deviceType.SetVersionInfo(u"TMX330", u"Korvalent Instrumentation", u"1.00", u"2016-03-14");
#pragma once

#include "platform/com/Bstr.h"
#include "platform/xml/MsXml.h"

class CDeviceType;

/// Abstract; the slot order below is part of the contract.
class CDTMInformationDocument
{
public:
    virtual ~CDTMInformationDocument() = default;

    /// Writes "major" and "minor" of "//FDTVersion" in decimal, and under FDT
    /// 1.2.1 also "release" and "build". Nothing without that element.
    virtual void SetFdtVersion(unsigned int major, unsigned int minor, unsigned int release, unsigned int build) = 0;
    /// Reads the four numbers of "//FDTVersion"; under FDT 1.2 release and
    /// build are 0 without being read. A missing or non-numeric attribute
    /// raises 550. The outputs are written only on success.
    virtual void GetFdtVersion(unsigned int& major, unsigned int& minor, unsigned int& release,
                               unsigned int& build) = 0;
    /// Sets "name", "vendor", "version" and "date" of the DTM's own
    /// "fdt:VersionInformation" under "DtmInfo"; nothing without that element.
    virtual void SetVersionInformation(const _bstr_t& name, const _bstr_t& vendor, const _bstr_t& version,
                                       const _bstr_t& date) = 0;
    /// Adds a "DtmSchemaPath" as the first of "DtmSchemaPaths", which is
    /// created under "DtmInfo" when missing. Without "DtmInfo": 549.
    virtual void AddSchemaPath(const _bstr_t& busCategory, const _bstr_t& path) = 0;
    /// Appends a copy of the device type's element to "DtmDeviceTypes";
    /// nothing for null. Without "DtmDeviceTypes": 549.
    virtual void AddDeviceType(const CDeviceType* deviceType) = 0;
    /// The document's text. Without a document: 528.
    virtual _bstr_t GetXML() = 0;
    /// Replaces the document by the template text (translated); a text that
    /// does not load raises 526 and leaves no document.
    virtual void LoadTemplate(const _bstr_t& xml) = 0;
    /// As LoadTemplate for the template file at `filePath`.
    virtual void LoadTemplateFromFile(const _bstr_t& filePath) = 0;
    /// The document (shared); null when none is loaded.
    virtual IXMLDOMDocument2Ptr GetDocument() = 0;
    /// The number of "fdt:DtmDeviceType" elements anywhere in the document.
    virtual int GetDeviceTypeCount() = 0;
    /// Binds `out` to the device type at `index` (from 0) of "DtmDeviceTypes";
    /// changes through `out` then change this document. False, with `out`
    /// untouched, when there is none.
    virtual bool GetDeviceType(int index, CDeviceType* out) = 0;
    /// Whether a listed device type has the candidate's "dtmDevTypeID" and
    /// version-information name (exact texts). Errors of the device types
    /// reach the caller unchanged.
    virtual bool ContainsDeviceType(const CDeviceType* candidate) = 0;
};

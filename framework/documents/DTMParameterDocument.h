// CDTMParameterDocument: the FDT parameter document of a DTM (root "FDT" in
// "x-schema:DTMParameterSchema.xml"): storage and data-set state, device type,
// tag, channels, bus address and the modified-in-device flag.
//
// The DTM base keeps one and fills it for the frame; the parameter entry point
// builds one from the frame's text; the DTM proxy and the linked-DTM list build
// one to read and write another DTM's bus information. The class takes no
// lock: it is used on the thread of the call that holds it.
//
//   std::unique_ptr<CDTMParameterDocument> document = newDocument();   // default template
//   proxy.GetBusInformation(*document);                                // the other DTM's text
//   document->SetBusInformation(&address);
#pragma once

#include "framework/foundation/FdtEnums.h"

#include "platform/com/Bstr.h"
#include "platform/xml/MsXml.h"

#include <functional>
#include <memory>

class CBusInformation;

/// Abstract; the slot order below is part of the contract.
class CDTMParameterDocument
{
public:
    /// The document filled from the DTM's current state, as text.
    virtual _bstr_t GetParameters() = 0;
    virtual ~CDTMParameterDocument() = default;
    virtual void SetDataSetState(FdtDataSetState state) = 0;
    /// "default" when the attribute is missing or unknown.
    virtual FdtDataSetState GetDataSetState() = 0;
    virtual _bstr_t GetTag() = 0;
    virtual void SetTag(const _bstr_t& tag) = 0;
    /// The document's text; empty without a document.
    virtual _bstr_t GetXML() = 0;
    /// Replaces the document's "BusInformation" element by the object's. Not null.
    virtual void SetBusInformation(CBusInformation* busInformation) = 0;
    /// Parses the document's text into the object. Not null.
    virtual void GetBusInformation(CBusInformation* busInformation) = 0;
    /// Replaces the document by `xml`, loaded without validation.
    virtual void LoadTemplate(const _bstr_t& xml) = 0;
    virtual void LoadTemplateFromFile(const _bstr_t& filePath) = 0;
    /// A new reference to the document; null when none is loaded.
    virtual IXMLDOMDocument2Ptr GetDocument() = 0;
    virtual bool HasExportedVariables() = 0;
    virtual void SetModifiedInDevice(bool modified) = 0;
    virtual bool GetModifiedInDevice() = 0;

protected:
    CDTMParameterDocument() = default;
    CDTMParameterDocument(const CDTMParameterDocument&) = delete;
    CDTMParameterDocument& operator=(const CDTMParameterDocument&) = delete;
};

/// Makes a new parameter document without owner holding the framework's
/// default template: what the DTM proxy and the linked-DTM list read and
/// write another DTM's parameters with.
using ParameterDocumentFactory = std::function<std::unique_ptr<CDTMParameterDocument>()>;

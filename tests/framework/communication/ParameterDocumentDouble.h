// CParameterDocumentDouble: a parameter document holding only what the DTM
// proxy and the linked-DTM list use of one (the text, the DOM document, the
// bus information put in and read out); the filled slots count calls only.
//
//   ParameterDocumentFactory newDocument = CParameterDocumentDouble::Factory();
//   std::unique_ptr<CDTMParameterDocument> document = newDocument();   // the default template
#pragma once

#include "framework/communication/BusInformation.h"
#include "framework/documents/DTMParameterDocument.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

#include <memory>

class CParameterDocumentDouble final : public CDTMParameterDocument
{
public:
    /// The framework's default parameter template.
    static constexpr const char16_t* kDefaultTemplate =
        u"<?xml version='1.0' ?>\n"
        u"<FDT xmlns='x-schema:DTMParameterSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'\n"
        u" fdt:storageState='persistent' fdt:dataSetState='default' >\n"
        u"<fdt:DtmDeviceType>\n"
        u"</fdt:DtmDeviceType>\n"
        u"<DtmDevice fdt:tag=''>\n"
        u"</DtmDevice>\n"
        u"</FDT>\n";

    /// New documents holding the default template.
    static ParameterDocumentFactory Factory()
    {
        return [] {
            auto document = std::make_unique<CParameterDocumentDouble>();
            document->LoadTemplate(kDefaultTemplate);
            return document;
        };
    }

    _bstr_t GetParameters() override { return GetXML(); }
    void SetDataSetState(FdtDataSetState) override {}
    FdtDataSetState GetDataSetState() override { return FdtDataSetState{}; }
    _bstr_t GetTag() override { return CXMLUtilities::GetNodeValue(m_document, u"//FDT/DtmDevice/@fdt:tag", false); }
    void SetTag(const _bstr_t&) override {}
    _bstr_t GetXML() override { return m_document ? XMLDomCalls::NodeXml(m_document) : _bstr_t(); }
    void SetBusInformation(CBusInformation* busInformation) override
    {
        const IXMLDOMNodePtr element = busInformation->GetNode();
        if (const IXMLDOMNodePtr old = XMLDomCalls::SelectFirst(m_document, u"//BusInformation"))
            CXMLUtilities::RemoveXMLElement(old);
        CXMLUtilities::InsertChildBefore(XMLDomCalls::SelectFirst(m_document, u"//DtmDevice"), element,
                                         {u"fdt:ChannelReferences"});
    }
    void GetBusInformation(CBusInformation* busInformation) override { busInformation->Parse(GetXML()); }
    void LoadTemplate(const _bstr_t& xml) override
    {
        m_document = nullptr;
        GetXMLLoader()->LoadFromString(m_document, xml, false, GetNullNamespaceManager());
    }
    void LoadTemplateFromFile(const _bstr_t&) override {}
    IXMLDOMDocument2Ptr GetDocument() override { return m_document; }
    bool HasExportedVariables() override { return false; }
    void SetModifiedInDevice(bool) override {}
    bool GetModifiedInDevice() override { return false; }

private:
    IXMLDOMDocument2Ptr m_document;
};

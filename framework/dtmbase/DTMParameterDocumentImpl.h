// CDTMParameterDocumentImpl: the DTM parameter document over one DOM document
// and the DTM base that owns the DTM.
//
// The framework implementation keeps one, initialised with the default
// template, and fills it from the DTM for every parameter request; the
// parameter entry point builds one without owner from the frame's text; the
// DTM proxy builds one without owner to carry another DTM's parameters. A
// document without owner is never filled. Only the default template is
// translated: a received text is kept as it was given. Used on the thread of
// the call that holds it (no lock).
//
//   CDTMParameterDocumentImpl document;
//   document.Initialize(dtm, u"");                    // the default template
//   _bstr_t text = document.GetParameters();          // filled from the DTM
#pragma once

#include "framework/documents/DTMParameterDocument.h"

#include "platform/com/Bstr.h"
#include "platform/fdt/FdtChannel.h"
#include "platform/xml/MsXml.h"

class CDTMBase;

class CDTMParameterDocumentImpl final : public CDTMParameterDocument
{
public:
    CDTMParameterDocumentImpl();
    ~CDTMParameterDocumentImpl() override;

    /// Keeps `owner` (not owned; may be null) and loads `xml`, or the default
    /// template (translated) when it is empty.
    void Initialize(CDTMBase* owner, const _bstr_t& xml);

    _bstr_t GetParameters() override;
    void SetDataSetState(FdtDataSetState state) override;
    FdtDataSetState GetDataSetState() override;
    _bstr_t GetTag() override;
    void SetTag(const _bstr_t& tag) override;
    _bstr_t GetXML() override;
    void SetBusInformation(CBusInformation* busInformation) override;
    void GetBusInformation(CBusInformation* busInformation) override;
    void LoadTemplate(const _bstr_t& xml) override;
    void LoadTemplateFromFile(const _bstr_t& filePath) override;
    IXMLDOMDocument2Ptr GetDocument() override;
    bool HasExportedVariables() override;
    void SetModifiedInDevice(bool modified) override;
    bool GetModifiedInDevice() override;

    /// The default template as it is loaded for an empty text.
    static const OLECHAR* DefaultTemplate();

private:
    /// "{key}" attribute values become the language's texts (default template only).
    void Translate();
    void FillTemplate();
    void FillTag();
    void FillStorageState();
    void FillDataSetState();
    void FillDeviceType();
    void FillChannels();
    void FillChannelInformation(IFdtChannel* channel, IXMLDOMNode* reference);
    void FillModifiedInDevice();

    IXMLDOMDocument2Ptr m_document;
    CDTMBase* m_owner = nullptr; // not owned
};

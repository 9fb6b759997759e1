// CHartXMLExtractor: reads the HART response data and status out of an FDT
// HART response document.
//
// LoadXML makes a response the current document (a text that does not load
// leaves the previous one current); the reads then query it, with the prefixes
// of the FDT communication schemas declared. Unprefixed names in the queries
// match the response's own names as written, whatever default namespace it
// declares. Status values are unsigned decimal texts from 0 to 255: any other
// text raises the COM conversion error, never a truncated byte. Reads catch
// nothing. One object serves one thread at a time.
//
//   CHartXMLExtractor extractor;
//   extractor.LoadXML(response);
//   HartStatus status = extractor.GetStatus();        // 545 when the response has none
//   _bstr_t data = extractor.GetResponseData();       // "" when it carries no data
#pragma once

#include "framework/communication/HART/HartStatus.h"

#include "framework/foundation/NamespaceManager.h"

#include "platform/com/Bstr.h"
#include "platform/xml/MsXml.h"

class CHartXMLExtractor
{
public:
    /// No document; the seven FDT prefixes declared.
    CHartXMLExtractor();
    virtual ~CHartXMLExtractor() = default;

    /// Makes `response` the current document (no validation). 526 for a text that
    /// does not load, which keeps the previous document.
    void LoadXML(const _bstr_t& response);
    /// True when the current document holds an fdt:CommunicationError element
    /// (a parent's communication error in place of a response). 528 without a document.
    bool HasCommunicationError();
    /// The first "byteArray" attribute's text; "" when there is none.
    _bstr_t GetResponseData();
    /// The device status, the kind of status element (a communication status
    /// wins over a command response) and that element's value. 545 with the
    /// query for a missing part.
    HartStatus GetStatus();

private:
    /// The first node `query` selects in the current document; null when none.
    /// 528 without a document; 545 with the query when `required` and none.
    IXMLDOMNodePtr GetNode(const _bstr_t& query, bool required);
    /// The byte of the status datum `query` selects (required).
    BYTE GetStatusByte(const _bstr_t& query);

    IXMLDOMDocument2Ptr m_document;
    CNamespaceManager m_namespaces;
};

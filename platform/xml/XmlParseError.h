// XmlParseError: the parseError object of a document, a fixed record of how
// its last load ended.
//
// A document makes a new one at every load and hands out references to it,
// so a reference taken before a later load still tells about the earlier one.
#pragma once

#include "platform/xml/MsXml.h"
#include "platform/com/RefCountedObject.h"

#include <string>

/// How a load ended; `code` 0 is a success.
struct XmlParseErrorInfo
{
    HRESULT code = S_OK;
    std::u16string reason;
    std::u16string srcText;
    std::u16string url;
    LONG line = 0;
    LONG linepos = 0;
    LONG filepos = 0;
};

class XmlParseError final : public CRefCountedObject<IXMLDOMParseError>
{
public:
    explicit XmlParseError(XmlParseErrorInfo info) : m_info(std::move(info)) {}

    HRESULT get_errorCode(LONG* code) override;
    HRESULT get_url(BSTR* url) override;
    HRESULT get_reason(BSTR* reason) override;
    HRESULT get_srcText(BSTR* text) override;
    HRESULT get_line(LONG* line) override;
    HRESULT get_linepos(LONG* position) override;
    HRESULT get_filepos(LONG* position) override;

private:
    const XmlParseErrorInfo m_info;
};

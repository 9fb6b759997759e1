// XmlParseError: the read-only parse error record.
#include "platform/xml/XmlParseError.h"

#include "platform/xml/XmlComOut.h"

namespace {

// Answers the property reads of a parse error from its constant m_info. Numeric properties go
// through Number, which refuses a null out pointer with E_POINTER, and string properties are
// passed to XmlComOut::Text. No getter changes the record, so they can be called in whatever
// order.
HRESULT Number(LONG value, LONG* out)
{
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

} // namespace

HRESULT XmlParseError::get_errorCode(LONG* code)
{
    return Number(m_info.code, code);
}

HRESULT XmlParseError::get_url(BSTR* url)
{
    return XmlComOut::Text(m_info.url, url);
}

HRESULT XmlParseError::get_reason(BSTR* reason)
{
    return XmlComOut::Text(m_info.reason, reason);
}

HRESULT XmlParseError::get_srcText(BSTR* text)
{
    return XmlComOut::Text(m_info.srcText, text);
}

HRESULT XmlParseError::get_line(LONG* line)
{
    return Number(m_info.line, line);
}

HRESULT XmlParseError::get_linepos(LONG* position)
{
    return Number(m_info.linepos, position);
}

HRESULT XmlParseError::get_filepos(LONG* position)
{
    return Number(m_info.filepos, position);
}

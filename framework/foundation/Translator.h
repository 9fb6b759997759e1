// CTranslator: puts the current language's texts into the attribute values
// of an XML document.
//
// An attribute whose whole value is a key in braces ("{IDS_NAME}") gets the
// text of that key from the process-wide language support; a key without a
// text becomes the missing-text form ("##IDS_NAME"). Every attribute of the
// node's whole document is visited, not only those below the node.
//
//   CTranslator().TranslateAttributeValues(functionsDocument);
#pragma once

#include "platform/xml/MsXml.h"

/// Stateless; construct one where it is needed.
class CTranslator
{
public:
    /// Translates every placeholder attribute of `node`'s document. A null
    /// node raises CBaseException 551; DOM failures raise _com_error.
    void TranslateAttributeValues(IXMLDOMNode* node) const;
};

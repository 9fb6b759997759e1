// The FDT communication-error document: building one and recognising one.
//
// A communication error travels as an FDT document whose root "FDT" holds an
// element "fdt:CommunicationError" in the FDT data-types namespace, carrying
// the error's FDT text, the DTM's tag and optionally an error code and a
// descriptor. The HART communication builds it for an aborted connection and
// checks every response of the parent channel for one.
//
//   _bstr_t xml;
//   BuildCommunicationErrorDocument(xml, FdtCommunicationError::Abort, tag, u"", u"", u"");
//   if (ContainsCommunicationError(response)) ...   // raises 526 for a text that is not XML
#pragma once

#include "framework/foundation/FdtEnums.h"

#include "platform/com/Bstr.h"

/// Sets `xml` to the document of `error`: root "FDT" in `rootNamespace` (in
/// none when it is empty) with one "fdt:CommunicationError" element whose
/// attributes are communicationError and tag (also when empty), then
/// errorCode and descriptor when they are not empty. DOM failures raise
/// _com_error.
void BuildCommunicationErrorDocument(_bstr_t& xml, FdtCommunicationError error, const _bstr_t& tag,
                                     const _bstr_t& errorCode, const _bstr_t& descriptor, const _bstr_t& rootNamespace);

/// True when "//fdt:CommunicationError" selects a node of the document `xml`
/// (loaded without validation, fdt bound to "x-schema:FDTDataTypesSchema.xml").
/// A text that is not XML raises CBaseException 526.
bool ContainsCommunicationError(const _bstr_t& xml);

// Expat with no-op handlers.
#include "ExpatFloor.h"

#include <expat.h>

namespace {

extern "C" {
// Measures nothing itself: it runs expat over a text with empty handlers, so the caller's time
// holds parsing and callback dispatch alone. Each call makes and frees its own parser and shares
// no state.
void NoStart(void*, const XML_Char*, const XML_Char**) {}
void NoEnd(void*, const XML_Char*) {}
void NoText(void*, const XML_Char*, int) {}
void NoInstruction(void*, const XML_Char*, const XML_Char*) {}
void NoComment(void*, const XML_Char*) {}
void NoCdata(void*) {}
void NoDeclaration(void*, const XML_Char*, const XML_Char*, int) {}
}

} // namespace

namespace ExpatFloor {

bool Parse(std::string_view utf8)
{
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetElementHandler(parser, &NoStart, &NoEnd);
    XML_SetCharacterDataHandler(parser, &NoText);
    XML_SetProcessingInstructionHandler(parser, &NoInstruction);
    XML_SetCommentHandler(parser, &NoComment);
    XML_SetCdataSectionHandler(parser, &NoCdata, &NoCdata);
    XML_SetXmlDeclHandler(parser, &NoDeclaration);
    // The final 1 marks the text as complete, so an element left open counts as an error.
    const bool parsed = XML_Parse(parser, utf8.data(), static_cast<int>(utf8.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed;
}

} // namespace ExpatFloor

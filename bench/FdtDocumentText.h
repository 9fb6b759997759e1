// FdtDocumentText: the FDT-like documents the XML benchmarks load, serialise and query.
//
// Each document is an information part (device types with version, bus category
// and document entries) followed by a parameter part (a device with its bus
// information and parameter blocks: an element with five attributes and three
// children, one of them a text). Both use the default namespace and the "fdt"
// prefix, are indented by two blanks per level, and repeat their blocks with
// changing ids and values until the text reaches the size asked for.
//
//   std::u16string text = FdtDocumentText::Make(200 * 1024);
//   FdtDocumentText::ParameterId(17);   // u"P00017", the id of block 17
#pragma once

#include <cstddef>
#include <string>

class FdtDocumentText
{
public:
    /// A document whose UTF-8 text is at least `bytes` long (and not much longer).
    static std::u16string Make(std::size_t bytes);
    /// The id attribute of the parameter block `index`.
    static std::u16string ParameterId(std::size_t index);
};

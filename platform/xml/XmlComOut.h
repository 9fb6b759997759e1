// XmlComOut: how the XML stand-in's COM methods fill their out parameters.
//
// Texts become new BSTRs the caller frees; nodes and objects get one new
// reference the caller releases; a missing node is S_FALSE and null.
//
//   return XmlComOut::Text(node.NodeName(), name);
//   return XmlComOut::Node(node.Parent(), parent);
#pragma once

#include "platform/xml/XmlNode.h"

#include "platform/com/Bstr.h"

#include <string_view>

class XmlComOut
{
public:
    /// E_POINTER for a null `out`, E_OUTOFMEMORY when the text cannot be allocated.
    [[nodiscard]] static HRESULT Text(std::u16string_view text, BSTR* out) noexcept
    {
        if (!out)
            return E_POINTER;
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    /// The node's face with a new reference; S_FALSE and null for a null node.
    template <class I = IXMLDOMNode>
    [[nodiscard]] static HRESULT Node(XmlNode* node, I** out) noexcept
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!node)
            return S_FALSE;
        return node->Interface()->QueryInterface(uuidof<I>(), reinterpret_cast<void**>(out));
    }

    /// Hands over a new object's first reference (E_POINTER, and the object released, for a null `out`).
    template <class I>
    [[nodiscard]] static HRESULT Object(I* created, I** out) noexcept
    {
        if (!out)
        {
            created->Release();
            return E_POINTER;
        }
        *out = created;
        return S_OK;
    }

    /// VARIANT_TRUE or VARIANT_FALSE.
    [[nodiscard]] static HRESULT Bool(bool value, VARIANT_BOOL* out) noexcept
    {
        if (!out)
            return E_POINTER;
        *out = value ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
};

// XmlRef<T>: the owning reference to a DOM node used inside the XML stand-in.
//
// It counts on the node's own reference count (XmlNode::AddReference and
// DropReference), the same count the node's COM face uses, so a node held
// here is kept alive exactly like one held by a COM caller.
//
//   XmlRef<XmlElement> element = document.NewElement(u"a", u"");
//   parent.InsertChild(*element, nullptr);
#pragma once

#include <cstddef>
#include <utility>

template <class T>
class XmlRef
{
public:
    XmlRef() noexcept = default;
    XmlRef(std::nullptr_t) noexcept {}
    /// Takes a reference of its own.
    XmlRef(T* node) noexcept : m_p(node)
    {
        if (m_p)
            m_p->AddReference();
    }
    XmlRef(const XmlRef& other) noexcept : XmlRef(other.m_p) {}
    XmlRef(XmlRef&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <class U>
    XmlRef(const XmlRef<U>& other) noexcept : XmlRef(other.get())
    {}
    template <class U>
    XmlRef(XmlRef<U>&& other) noexcept : m_p(other.Detach())
    {}
    ~XmlRef()
    {
        if (m_p)
            m_p->DropReference();
    }

    XmlRef& operator=(XmlRef other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }

    /// Takes over a reference the caller already counted.
    static XmlRef Adopt(T* node) noexcept
    {
        XmlRef ref;
        ref.m_p = node;
        return ref;
    }
    /// Hands the reference to the caller and leaves this null.
    T* Detach() noexcept { return std::exchange(m_p, nullptr); }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

private:
    T* m_p = nullptr; // owned reference, may be null
};

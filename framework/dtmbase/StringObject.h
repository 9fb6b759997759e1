// CStringObject: one persisted text with a dirty flag.
//
// The simplest object a DTM registers with its persistence manager: the device
// parts keep the DTM's tag in one. The text is stored in the data set as it
// stands, with no XML around it; a stored text of the form
// <StringObject>...</StringObject> (older data sets) reads back as its content.
// A text that would itself read as such a wrapped text is stored wrapped, so
// every text reads back as it was set.
//
//   CStringObject tag;
//   tag.SetValue(u"TMX330");                       // dirty
//   manager.AddPersistentObject(&tag);
//   _bstr_t prefix = tag.GetString();
#pragma once

#include "framework/documents/IPersistence.h"

#include "platform/com/Bstr.h"
#include "platform/win32/CriticalSection.h"

/// Any thread may call any operation: the tag is read for the log prefix of
/// every thread while the frame's thread sets it.
class CStringObject : public IPersistence
{
public:
    /// An empty text, dirty.
    CStringObject();
    ~CStringObject() override;
    CStringObject(const CStringObject&) = delete;
    CStringObject& operator=(const CStringObject&) = delete;

    /// The content of the first "StringObject" element when `xml` is an XML text
    /// that holds one, else `xml` as given. Never fails; clean afterwards.
    void LoadFromXML(const _bstr_t& xml) override;
    /// The text unchanged, unless LoadFromXML would unwrap it: then the text in a
    /// "StringObject" element, which LoadFromXML reads back as the text.
    _bstr_t WriteToXML() override;
    bool IsDirty() const override;
    void ClearDirty() override;

    /// Replaces the text and marks the object dirty, unless the text is the same
    /// (compared exactly; a null text is the empty one).
    void SetValue(const _bstr_t& value);
    _bstr_t GetString() const;

private:
    mutable CRITICAL_SECTION m_cs;
    _bstr_t m_value;     // guarded by m_cs
    bool m_dirty = true; // guarded by m_cs
};

// IPersistence: an object whose state is stored and restored as XML text.
//
// The persistence manager keeps a list of such objects and writes each one's
// text into the persisted data set, in the order of registration; on a load it
// hands every object its text back. The dirty flag tells the manager whether
// anything changed since the last load or save. Texts are _bstr_t values, so
// a null and an empty text are the same text.
//
//   _bstr_t text = object.WriteToXML();
//   ...
//   restored.LoadFromXML(text);          // restored.IsDirty() is false now
#pragma once

#include "platform/com/Bstr.h"

/// Abstract; the slot order below is part of the contract.
class IPersistence
{
public:
    virtual ~IPersistence() = default;

    /// Replaces the object's state with the state read from `xml`. A failure
    /// throws and leaves the previous state in place.
    virtual void LoadFromXML(const _bstr_t& xml) = 0;
    /// The object's state as XML text that LoadFromXML accepts back.
    virtual _bstr_t WriteToXML() = 0;
    /// True after a change; loading and ClearDirty clear it.
    virtual bool IsDirty() const = 0;
    /// Forgets the change.
    virtual void ClearDirty() = 0;
};

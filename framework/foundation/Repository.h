// IRepository and CRepository: the persisted table of named VARIANT values in a
// DTM's data set (the channel object keeps its channel properties there).
//
// Items are ordered by name in ordinal order of UTF-16 code units (a proper prefix
// comes first; a null and an empty name are the same name) and saved in that order
// as a block: DWORD item count, then per item its name as a String and its value as
// a VARIANT (CStreamWrapper). A repository is used on the frame's apartment thread
// and takes no lock.
//
//   repository.SetItem(u"ChannelProperty::Address", _variant_t(u"3"));
//   repository.Save(stream);                  // 01 00 00 00, the String, the VARIANT
//   _variant_t value = repository.GetItem(u"ChannelProperty::Address");
#pragma once

#include "framework/foundation/StreamWrapper.h"

#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"

#include <map>
#include <string>

class IRepository
{
public:
    virtual ~IRepository() = default;

    /// Stores a copy of `value` under `name`, replacing an earlier value, and marks the
    /// repository dirty (also when the value is the same). A value that cannot be copied
    /// raises _com_error.
    virtual void SetItem(const _bstr_t& name, const VARIANT& value) = 0;
    /// A copy of the value stored under `name`; std::runtime_error "CRepository: Item not
    /// found" for a name never stored.
    virtual _variant_t GetItem(const _bstr_t& name) const = 0;
    /// Writes the repository block; the dirty flag stays as it is.
    virtual void Save(CStreamWrapper& stream) const = 0;
    /// Merges a repository block into the items (same names are replaced, others stay)
    /// and clears the dirty flag. A failure stops the load with the items read so far
    /// stored and the repository dirty.
    virtual void Load(CStreamWrapper& stream) = 0;
    virtual bool IsDirty() const = 0;
    virtual void ClearDirty() = 0;
};

class CRepository final : public IRepository
{
public:
    CRepository() = default;

    void SetItem(const _bstr_t& name, const VARIANT& value) override;
    _variant_t GetItem(const _bstr_t& name) const override;
    void Save(CStreamWrapper& stream) const override;
    void Load(CStreamWrapper& stream) override;
    bool IsDirty() const override { return m_dirty; }
    void ClearDirty() override { m_dirty = false; }

private:
    // std::u16string compares code unit by code unit: the ordinal order of the block.
    std::map<std::u16string, _variant_t> m_items;
    bool m_dirty = true;
};

// Test objects that count their live instances and references, so a test can
// show that every AddRef was paired with a Release.
//
//   TearDown: EXPECT_EQ(CountingThing::Live(), 0);
#pragma once

#include "platform/com/ComPtr.h"

#include <atomic>

struct ITestThing : IUnknown
{
    virtual int Value() = 0;

protected:
    ~ITestThing() = default;
};
DTM_DECLARE_INTERFACE_ID(ITestThing, "6E3A61C2-1D0B-4C57-9E0A-2F4B7C1A0D01")

// Implemented by no test object: a query for it answers E_NOINTERFACE.
struct ITestMissing : IUnknown
{
protected:
    ~ITestMissing() = default;
};
DTM_DECLARE_INTERFACE_ID(ITestMissing, "6E3A61C2-1D0B-4C57-9E0A-2F4B7C1A0D02")

// A query for it fails with E_UNEXPECTED: a failure other than a missing interface.
struct ITestBroken : IUnknown
{
protected:
    ~ITestBroken() = default;
};
DTM_DECLARE_INTERFACE_ID(ITestBroken, "6E3A61C2-1D0B-4C57-9E0A-2F4B7C1A0D03")

DTM_SMARTPTR_TYPEDEF(ITestThing);
DTM_SMARTPTR_TYPEDEF(ITestMissing);
DTM_SMARTPTR_TYPEDEF(ITestBroken);

/// Implements ITestThing and, optionally, ISupportErrorInfo. Starts with one
/// reference, which the creator owns.
class CountingThing final : public ITestThing, public ISupportErrorInfo
{
public:
    explicit CountingThing(int value = 0, HRESULT supportsErrorInfo = E_NOINTERFACE)
        : m_value(value), m_supportsErrorInfo(supportsErrorInfo)
    {
        s_live.fetch_add(1);
    }

    static int Live() { return s_live.load(); }
    ULONG Refs() const { return m_refs.load(); }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        *object = nullptr;
        if (riid == IID_IUnknown || riid == IID_ITestThing)
            *object = static_cast<ITestThing*>(this);
        else if (riid == IID_ISupportErrorInfo && m_supportsErrorInfo != E_NOINTERFACE)
            *object = static_cast<ISupportErrorInfo*>(this);
        else if (riid == IID_ITestBroken)
            return E_UNEXPECTED;
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    int Value() override { return m_value; }
    HRESULT InterfaceSupportsErrorInfo(REFIID) override { return m_supportsErrorInfo; }

private:
    ~CountingThing() { s_live.fetch_sub(1); }

    static inline std::atomic<int> s_live{0};
    std::atomic<ULONG> m_refs{1};
    int m_value;
    HRESULT m_supportsErrorInfo; // E_NOINTERFACE: no ISupportErrorInfo at all
};

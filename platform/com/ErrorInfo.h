// Error objects: the rich error description that travels beside a failing HRESULT.
//
// SetErrorInfo(0, p) leaves an error object in the calling thread's slot;
// GetErrorInfo(0, &p) takes it out again (S_FALSE and null when there is none),
// so an error object is read once, on the thread that set it.
#pragma once

#include "platform/com/Bstr.h"

struct IErrorInfo : IUnknown
{
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;

protected:
    ~IErrorInfo() = default;
};
DTM_DECLARE_INTERFACE_ID(IErrorInfo, "1CF2B120-547D-101B-8E65-08002B2BD119")

struct ICreateErrorInfo : IUnknown
{
    virtual HRESULT SetGUID(REFGUID guid) = 0;
    virtual HRESULT SetSource(LPOLESTR source) = 0;
    virtual HRESULT SetDescription(LPOLESTR description) = 0;
    virtual HRESULT SetHelpFile(LPOLESTR helpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD helpContext) = 0;

protected:
    ~ICreateErrorInfo() = default;
};
DTM_DECLARE_INTERFACE_ID(ICreateErrorInfo, "22F03340-547D-101B-8E65-08002B2BD119")

// Tells whether an object leaves an error object behind when a method of one
// of its interfaces fails.
struct ISupportErrorInfo : IUnknown
{
    /// S_OK when failures of `riid` leave an error object, S_FALSE otherwise.
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};
DTM_DECLARE_INTERFACE_ID(ISupportErrorInfo, "DF0B3D60-548F-101B-8E65-08002B2BD119")

/// A new, empty error object; query it for IErrorInfo to pass it to SetErrorInfo.
DTM_PLATFORM_API HRESULT CreateErrorInfo(ICreateErrorInfo** created);
/// Replaces the calling thread's error object (null clears it). `reserved` must be 0.
DTM_PLATFORM_API HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
/// Takes the calling thread's error object out of its slot; S_FALSE and null when none.
DTM_PLATFORM_API HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);

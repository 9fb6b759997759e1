// IBaseExceptionAdapter: the exception interface for code outside the framework.
//
// A module linked against a business-object library may derive from this
// class and throw the derived object through framework code; the catch sets
// turn it into a CBaseException with the adapter's code and details (or log
// its location, code and details). The class is exported with default
// visibility: constructors, destructor, assignment and virtual table. Nothing
// in the system itself implements or throws it.
//
//   class CMyFailure : public IBaseExceptionAdapter { ... };
//   throw CMyFailure(...);   // reaches StandardCatchSet's fifth handler
#pragma once

#include "framework/foundation/FoundationApi.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"

class DTM_FOUNDATION_EXPORT IBaseExceptionAdapter
{
public:
    IBaseExceptionAdapter();
    IBaseExceptionAdapter(const IBaseExceptionAdapter& other);
    virtual ~IBaseExceptionAdapter();
    /// Copies nothing (the interface has no state) and returns this object.
    IBaseExceptionAdapter& operator=(const IBaseExceptionAdapter& other);

    /// The 16-bit error code the framework exception takes over.
    virtual WORD GetErrorCode() const = 0;
    /// Where the outside code failed; used only when the failure is logged.
    virtual _bstr_t GetLocation() const = 0;
    virtual _bstr_t GetDetails() const = 0;
};

// The exported, out-of-line members of IBaseExceptionAdapter: defining them in
// one unit gives the class one virtual table and one type identity.
#include "framework/foundation/BaseExceptionAdapter.h"

IBaseExceptionAdapter::IBaseExceptionAdapter() = default;

IBaseExceptionAdapter::IBaseExceptionAdapter(const IBaseExceptionAdapter&) = default;

IBaseExceptionAdapter::~IBaseExceptionAdapter() = default;

IBaseExceptionAdapter& IBaseExceptionAdapter::operator=(const IBaseExceptionAdapter&)
{
    return *this;
}

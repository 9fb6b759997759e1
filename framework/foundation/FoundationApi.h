// Visibility of the few foundation types a business-object library exports.
//
// The foundation is compiled into every business-object library with hidden
// visibility, so each library keeps its own process-wide objects. The one
// class that outside modules derive from and throw through framework code
// (IBaseExceptionAdapter) is marked with DTM_FOUNDATION_EXPORT so that its
// virtual table and type identity are visible to them.
#pragma once

#define DTM_FOUNDATION_EXPORT __attribute__((visibility("default")))

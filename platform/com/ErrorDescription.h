// Error objects made from a text: how the class registry and the module cache
// say why a registration or a creation failed, beside the HRESULT.
//
//   SetErrorDescription(u"CoGetClassObject", u"/opt/dtm/libX.so is writable by its group or by others");
//   ... GetErrorInfo(0, &info) on the same thread reads it ...
#pragma once

#include "platform/com/ComTypes.h"

#include <string>

/// Makes an error object with `source` and `description` the calling thread's current one.
DTM_PLATFORM_API void SetErrorDescription(const std::u16string& source, const std::u16string& description);
/// The description of the calling thread's error object, which is taken out of
/// its slot; empty when there is none.
DTM_PLATFORM_API std::u16string TakeErrorDescription();

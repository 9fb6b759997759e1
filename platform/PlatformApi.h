// Visibility of the platform stand-in's API.
//
// libdtmplatform.so is one shared library used by every deliverable. Its
// functions and classes keep default visibility even when a client library is
// compiled with -fvisibility=hidden, so that types thrown across libraries
// (_com_error, _bstr_t) have one identity in the whole process.
#pragma once

#define DTM_PLATFORM_API __attribute__((visibility("default")))

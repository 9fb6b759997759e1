// The process-wide objects of a business-object library: their load order,
// the constant empty text and the test hooks of the order.
//
// Every framework service that exists once per library (XML loader, the two
// process-wide namespace managers, language support, logger, default error
// texts, Global Interface Table wrapper, bus-information prototypes) is
// defined in ProcessServices.cpp, in this order, and reached through its
// accessor (GetXMLLoader, GetLanguageSupport, GetLogger, ...). They are
// constructed at load before every ordinary static object of the library and
// destroyed at unload in reverse order after them, so no constructor depends
// on a later object and every destructor may still log.
//
//   [[gnu::init_priority(DTM_MODULE_INIT_PRIORITY)]] CTMX330Module g_module;   // first in, last out
#pragma once

#include "platform/com/Bstr.h"

#include <string>
#include <vector>

/// The construction priority of the process-wide objects (smaller numbers
/// come first); every object without one comes after them.
#define DTM_PROCESS_SERVICES_INIT_PRIORITY 200
/// For a library's module object, which is constructed before the
/// process-wide objects and destroyed after them.
#define DTM_MODULE_INIT_PRIORITY 150

/// The constant empty text, for arguments that need one (the details of an
/// entry or an exception that has none).
extern const _bstr_t g_emptyText;

namespace ProcessServicesTesting {

/// The names of the process-wide objects in the order they were constructed.
std::vector<std::u16string> ConstructionOrder();

/// Called with an object's name just before the object is destroyed.
using TeardownObserver = void (*)(const char16_t* name);
/// Installs the observer of the destruction at unload; null removes it.
void SetTeardownObserver(TeardownObserver observer);

} // namespace ProcessServicesTesting

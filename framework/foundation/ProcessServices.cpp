// The process-wide objects of a business-object library, defined in one place.
//
// They are members of one object, built at load or on first use, so they are
// constructed in the order the library relies on (no constructor depends on a
// later object) and destroyed in exactly the reverse order at unload (no
// destructor uses an object destroyed before it):
//   language support (empty table, prefix "##"),
//   logger (off, level 2),
//   default error texts (the 74 English texts).
// The free accessors below are the only way to reach them.
#include "framework/foundation/DefaultErrorTexts.h"
#include "framework/foundation/DefaultLogger.h"
#include "framework/foundation/LanguageSupportImpl.h"
#include "framework/foundation/Logger.h"

namespace {

/// Members in construction order; the compiler destroys them in reverse.
struct ProcessServices
{
    CLanguageSupportImpl languageSupport;
    CDefaultLogger logger;
    CDefaultErrorTextsImpl defaultErrorTexts;
};

ProcessServices& Services()
{
    static ProcessServices services;
    return services;
}

// Builds them when the library is loaded, so they exist before any DTM
// instance and outlive the static objects constructed after them; a use from
// an earlier static initialiser builds them on the spot.
[[maybe_unused]] const bool g_builtAtLoad = (Services(), true);

} // namespace

CLanguageSupport* GetLanguageSupport()
{
    return &Services().languageSupport;
}

CLogger* GetLogger()
{
    return &Services().logger;
}

CDefaultErrorTexts* GetDefaultErrorTexts()
{
    return &Services().defaultErrorTexts;
}

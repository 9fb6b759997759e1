// The process-wide objects of a business-object library, defined in one unit
// in the order the library relies on:
//   XML loader (no schema cache),
//   null namespace manager,
//   FDT-common namespace manager (its five declarations),
//   language support (empty table, prefix "##"),
//   logger (off, level 2),
//   default error texts (the 74 English texts),
//   Global Interface Table wrapper (creates the table),
//   bus-information prototype map.
// Within one unit C++ constructs namespace-scope objects in the order of their
// definitions and destroys them in reverse; their init priority puts them
// before the library's other static objects. Each object records its name
// when it is built and reports it to a test observer before it goes.
#include "framework/foundation/ProcessServices.h"

#include "framework/foundation/BusInformationPrototypeMap.h"
#include "framework/foundation/DefaultErrorTexts.h"
#include "framework/foundation/DefaultLogger.h"
#include "framework/foundation/GIT.h"
#include "framework/foundation/LanguageSupportImpl.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/XMLLoaderImpl.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace {

/// The names of the constructed objects; constant-initialised, so it is ready
/// before the first object and never destroyed.
struct ConstructionTrace
{
    std::array<const char16_t*, 16> names{};
    std::size_t count = 0;
};
constinit ConstructionTrace g_constructed;
constinit std::atomic<ProcessServicesTesting::TeardownObserver> g_teardownObserver{nullptr};

/// One process-wide object with its place in the load order. The object is
/// complete before the constructor body notes the name, and the destructor
/// body reports the name while the object still exists.
template <class T>
class ProcessObject
{
public:
    explicit ProcessObject(const char16_t* name) : m_name(name)
    {
        if (g_constructed.count < g_constructed.names.size())
            g_constructed.names[g_constructed.count++] = name;
    }
    ~ProcessObject()
    {
        if (const auto observer = g_teardownObserver.load())
            observer(m_name);
    }
    ProcessObject(const ProcessObject&) = delete;
    ProcessObject& operator=(const ProcessObject&) = delete;

    T& Get() { return m_object; }

private:
    T m_object;
    const char16_t* const m_name;
};

#define DTM_PROCESS_OBJECT [[gnu::init_priority(DTM_PROCESS_SERVICES_INIT_PRIORITY)]]

DTM_PROCESS_OBJECT ProcessObject<CXMLLoaderImpl> g_xmlLoader(u"XML loader");
DTM_PROCESS_OBJECT ProcessObject<CNullNamespaceManager> g_nullNamespaceManager(u"null namespace manager");
DTM_PROCESS_OBJECT ProcessObject<CFdtCommonNamespaceManager>
    g_fdtCommonNamespaceManager(u"FDT-common namespace manager");
DTM_PROCESS_OBJECT ProcessObject<CLanguageSupportImpl> g_languageSupport(u"language support");
DTM_PROCESS_OBJECT ProcessObject<CDefaultLogger> g_logger(u"logger");
DTM_PROCESS_OBJECT ProcessObject<CDefaultErrorTextsImpl> g_defaultErrorTexts(u"default error texts");
DTM_PROCESS_OBJECT ProcessObject<CGIT> g_git(u"Global Interface Table wrapper");
DTM_PROCESS_OBJECT ProcessObject<BusInformationPrototypeMap>
    g_busInformationPrototypes(u"bus-information prototype map");

} // namespace

constinit const _bstr_t g_emptyText;

CXMLLoader* GetXMLLoader()
{
    return &g_xmlLoader.Get();
}

const CNullNamespaceManager& GetNullNamespaceManager()
{
    return g_nullNamespaceManager.Get();
}

const CFdtCommonNamespaceManager& GetFdtCommonNamespaceManager()
{
    return g_fdtCommonNamespaceManager.Get();
}

CLanguageSupport* GetLanguageSupport()
{
    return &g_languageSupport.Get();
}

CLogger* GetLogger()
{
    return &g_logger.Get();
}

CDefaultErrorTexts* GetDefaultErrorTexts()
{
    return &g_defaultErrorTexts.Get();
}

CGIT& GetGIT()
{
    return g_git.Get();
}

BusInformationPrototypeMap& GetBusInformationPrototypeMap()
{
    return g_busInformationPrototypes.Get();
}

namespace ProcessServicesTesting {

std::vector<std::u16string> ConstructionOrder()
{
    return std::vector<std::u16string>(g_constructed.names.begin(), g_constructed.names.begin() + g_constructed.count);
}

void SetTeardownObserver(TeardownObserver observer)
{
    g_teardownObserver.store(observer);
}

} // namespace ProcessServicesTesting

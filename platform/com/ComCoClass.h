// CComCoClass<T, &CLSID>: what makes a class creatable by class id: its CLSID,
// its creator for the class factory, its registration data and its category map.
//
// Creation: a new CComObject<T> (E_OUTOFMEMORY when memory is short), final
// construction (its failure destroys the object and is the result), then the
// query for the requested interface, whose failure destroys the object too.
// The module object lists the class with OBJECT_ENTRY (DllModule.h); the
// module supplies the AppID and type library of its classes.
//
//   class CDTMCore : public CComObjectRootEx<CComSingleThreadModel>,
//                    public CComCoClass<CDTMCore, &CLSID_DTMCore>, public IDTMCore, ...
//   {
//   public:
//       DECLARE_REGISTRY_DATA(u"DTMCore Class", u"TMX330.DTMCore.1", u"TMX330.DTMCore", u"Apartment")
//       BEGIN_CATEGORY_MAP(CDTMCore)
//           IMPLEMENTED_CATEGORY(CATID_FdtDtmFirst)
//           IMPLEMENTED_CATEGORY(CATID_FdtDtmSecond)
//       END_CATEGORY_MAP()
//       BEGIN_COM_MAP(CDTMCore) ... END_COM_MAP()
//   };
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/RegistrationData.h"

/// One entry of a category map; the last entry has a null id.
struct CategoryMapEntry
{
    const CATID* catid;
};

template <class T, const CLSID* pclsid>
class CComCoClass
{
public:
    static const CLSID& GetObjectCLSID() noexcept { return *pclsid; }

    /// No categories unless the class declares a category map.
    static const CategoryMapEntry* GetCategoryMap() noexcept
    {
        static constexpr CategoryMapEntry none[] = {{nullptr}};
        return none;
    }

    /// The creator a class factory calls (see the file comment). E_POINTER for a null `object`.
    static HRESULT CreateObject(REFIID riid, void** object)
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        CComObject<T>* created = nullptr;
        HRESULT hr = CComObject<T>::CreateInstance(&created);
        if (FAILED(hr))
            return hr;
        created->AddRef();
        hr = created->QueryInterface(riid, object);
        created->Release(); // destroys the object when the query failed
        return hr;
    }

    /// Creates an object of this class and answers its interface Q.
    template <class Q>
    static HRESULT CreateInstance(Q** object)
    {
        return CreateObject(uuidof<Q>(), reinterpret_cast<void**>(object));
    }

protected:
    ~CComCoClass() = default;
};

/// The class's registration; AppID and type library are the module's.
#define DECLARE_REGISTRY_DATA(nameText, progIdText, versionIndependentProgIdText, threadingModelText)                  \
    static ClassRegistration GetClassRegistration()                                                                    \
    {                                                                                                                  \
        ClassRegistration registration;                                                                                \
        registration.clsid = GetObjectCLSID();                                                                         \
        registration.name = (nameText);                                                                                \
        registration.progId = (progIdText);                                                                            \
        registration.versionIndependentProgId = (versionIndependentProgIdText);                                        \
        registration.threadingModel = (threadingModelText);                                                            \
        for (const CategoryMapEntry* entry = GetCategoryMap(); entry->catid; ++entry)                                  \
            registration.implementedCategories.push_back(*entry->catid);                                               \
        return registration;                                                                                           \
    }

/// The component categories the class implements, in order.
#define BEGIN_CATEGORY_MAP(Class)                                                                                      \
    static const CategoryMapEntry* GetCategoryMap() noexcept                                                           \
    {                                                                                                                  \
        static constexpr CategoryMapEntry entries[] = {
#define IMPLEMENTED_CATEGORY(catid) {&(catid)},

#define END_CATEGORY_MAP()                                                                                             \
    {                                                                                                                  \
        nullptr                                                                                                        \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    return entries;                                                                                                    \
    }

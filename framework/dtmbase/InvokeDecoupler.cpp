// The invoke decoupler's thread start and its thread function.
#include "framework/dtmbase/InvokeDecoupler.h"

#include "framework/foundation/StandardCatchSet.h"

#include "platform/com/Apartment.h"
#include "platform/win32/KernelObjects.h"
#include "platform/win32/Threads.h"

bool CInvokeDecoupler::Invoke(std::unique_ptr<IDecoupledFunctionObject> function)
{
    if (!function)
        return false;
    const std::uintptr_t thread =
        _beginthreadex(nullptr, 0, &CInvokeDecoupler::ThreadFunction, function.get(), 0, nullptr);
    if (thread == 0)
        return false; // `function` is deleted on the way out

    // The thread owns the object now; nobody waits for the thread.
    function.release();
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
}

unsigned CInvokeDecoupler::ThreadFunction(void* function)
{
    const std::unique_ptr<IDecoupledFunctionObject> owned(static_cast<IDecoupledFunctionObject*>(function));
    const HRESULT entered = CoInitialize(nullptr);
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CInvokeDecoupler::ThreadFunction"), _bstr_t(),
                          [&] { owned->Execute(); });
    if (SUCCEEDED(entered))
        CoUninitialize();
    return 0; // the object is deleted after the apartment is left
}

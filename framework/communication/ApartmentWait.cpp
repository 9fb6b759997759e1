// ApartmentWait: pumping on a single-threaded apartment, plain elsewhere.
#include "framework/communication/ApartmentWait.h"

#include "framework/foundation/Threading.h"

#include "platform/com/Apartment.h"
#include "platform/win32/KernelObjects.h"

namespace {

bool InSingleThreadedApartment()
{
    APTTYPE type = APTTYPE_MTA;
    APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
    return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && type == APTTYPE_STA;
}

} // namespace

DWORD ApartmentWait(DWORD count, const HANDLE* handles, DWORD milliseconds)
{
    if (InSingleThreadedApartment())
        return Threading::WaitWithMessagePump(count, handles, FALSE, milliseconds);
    return WaitForMultipleObjects(count, handles, FALSE, milliseconds);
}

void ApartmentEnterCriticalSection(CRITICAL_SECTION* section)
{
    if (!InSingleThreadedApartment())
    {
        EnterCriticalSection(section);
        return;
    }
    // Contention is short and rare: try again each millisecond, serving the
    // apartment's calls in between.
    while (!TryEnterCriticalSection(section))
        Threading::WaitWithMessagePump(0, nullptr, FALSE, 1);
}

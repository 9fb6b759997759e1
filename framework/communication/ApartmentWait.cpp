// ApartmentWait: pumping on a single-threaded apartment, plain elsewhere.
#include "framework/communication/ApartmentWait.h"

#include "framework/foundation/Threading.h"

#include "platform/com/Apartment.h"
#include "platform/win32/KernelObjects.h"

DWORD ApartmentWait(DWORD count, const HANDLE* handles, DWORD milliseconds)
{
    APTTYPE type = APTTYPE_MTA;
    APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
    if (SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && type == APTTYPE_STA)
        return Threading::WaitWithMessagePump(count, handles, FALSE, milliseconds);
    return WaitForMultipleObjects(count, handles, FALSE, milliseconds);
}

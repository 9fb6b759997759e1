// Error objects from texts, over CreateErrorInfo, SetErrorInfo and GetErrorInfo.
#include "platform/com/ErrorDescription.h"

#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"

// Carries an error text from the code that fails to its caller through the calling thread's error
// slot. Taking the text empties the slot, so a second take without a new set returns an empty
// string. When no error object can be created, the slot keeps what it held.
void SetErrorDescription(const std::u16string& source, const std::u16string& description)
{
    ICreateErrorInfoPtr created;
    if (FAILED(CreateErrorInfo(&created)) || !created)
        return;
    std::u16string sourceText = source;
    std::u16string descriptionText = description;
    (void)created->SetSource(sourceText.data());
    (void)created->SetDescription(descriptionText.data());
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))))
    {
        (void)SetErrorInfo(0, info);
        // SetErrorInfo added its own reference, so the one from QueryInterface is given back here.
        info->Release();
    }
}

std::u16string TakeErrorDescription()
{
    IErrorInfoPtr info;
    if (GetErrorInfo(0, &info) != S_OK || !info)
        return {};
    BSTR description = nullptr;
    std::u16string text;
    if (SUCCEEDED(info->GetDescription(&description)))
        text = BstrView(description);
    SysFreeString(description);
    return text;
}

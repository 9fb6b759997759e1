// The stand-in child DTM's parameter document.
#include "host/StandInChildDtm.h"

// A new IDtmParameter method needs its name here as well as in its Handle call, spelled the same.
std::span<const std::string_view> CStandInChildDtm::AnsweredMethods()
{
    static constexpr std::string_view kMethods[] = {
        "IDtmParameter::GetParameters",
        "IDtmParameter::SetParameters",
    };
    return kMethods;
}

void CStandInChildDtm::SetDocument(std::optional<std::u16string> document)
{
    std::lock_guard lock(m_lock);
    m_document = std::move(document);
}

std::optional<std::u16string> CStandInChildDtm::Document() const
{
    std::lock_guard lock(m_lock);
    return m_document;
}

// Both settings change under one lock. Leaving out `rewrite` clears an earlier one.
void CStandInChildDtm::SetWriteMode(ParameterWrite mode, std::u16string rewrite)
{
    std::lock_guard lock(m_lock);
    m_mode = mode;
    m_rewrite = std::move(rewrite);
}

// `parameterPath` is recorded but selects nothing. The document is copied before Handle runs, so a
// change made during the call shows only in the next answer.
HRESULT CStandInChildDtm::GetParameters(BSTR parameterPath, BSTR* parameterDocument)
{
    return WriteText(m_calls.Handle("IDtmParameter::GetParameters", {CCallArgument::Text(parameterPath)},
                                    CAnswer{.text = Document()}),
                     parameterDocument);
}

HRESULT CStandInChildDtm::SetParameters(BSTR parameterPath, BSTR parameterDocument, VARIANT_BOOL* result)
{
    // The mode is read once and the lock released before Handle, because a script's action may
    // call SetDocument, and std::mutex cannot be locked twice by one thread.
    ParameterWrite mode;
    {
        std::lock_guard lock(m_lock);
        mode = m_mode;
    }
    const VARIANT_BOOL own = mode == ParameterWrite::Refuse ? VARIANT_FALSE : VARIANT_TRUE;
    const CAnswer answer = m_calls.Handle("IDtmParameter::SetParameters",
                                          {CCallArgument::Text(parameterPath), CCallArgument::Text(parameterDocument)},
                                          CAnswer{.flag = own});
    // The answer after scripting decides. In Accept mode a scripted VARIANT_FALSE leaves the old
    // document; in Refuse mode a scripted VARIANT_TRUE reaches the switch but still changes
    // nothing.
    if (SUCCEEDED(answer.hr) && answer.flag == VARIANT_TRUE)
    {
        std::lock_guard lock(m_lock);
        switch (mode)
        {
        case ParameterWrite::Accept:
            // A null BSTR is kept as nullopt, apart from an empty document.
            if (parameterDocument)
                m_document = std::u16string(BstrView(parameterDocument));
            else
                m_document = std::nullopt;
            break;
        // Copied, not moved, so that the next SetParameters can keep the same rewrite again.
        case ParameterWrite::Rewrite: m_document = m_rewrite; break;
        case ParameterWrite::Refuse:
        case ParameterWrite::KeepOld: break;
        }
    }
    return WriteFlag(answer, result);
}

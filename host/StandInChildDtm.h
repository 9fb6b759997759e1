// CStandInChildDtm: another DTM of the project as a DTM reaches it through the
// frame's topology: IDtmParameter over a document it keeps.
//
// GetParameters answers the kept document (empty until set). SetParameters
// answers as its write mode says: Accept keeps the new document, Refuse answers
// VARIANT_FALSE and keeps the old one, KeepOld answers VARIANT_TRUE but keeps the
// old one, Rewrite answers VARIANT_TRUE and keeps a given rewrite instead. The
// document changes only with a success answer of VARIANT_TRUE (a script may
// answer otherwise). Calls are recorded and scripted like the frame's.
//
//   auto child = CStandInChildDtm::Create(frameThread);
//   child->SetDocument(u"<FDT>...</FDT>");
//   frame->RegisterDtm(u"child", child->GetUnknown());
#pragma once

#include "host/KitObject.h"
#include "host/ScriptedCalls.h"

#include "platform/com/DispatchImpl.h"
#include "platform/fdt/FdtDtmInterfaces.h"

#include <mutex>
#include <optional>
#include <string>

enum class ParameterWrite
{
    Accept,
    Refuse,
    KeepOld,
    Rewrite,
};

class CStandInChildDtm : public CComObjectRootEx<CComSingleThreadModel>,
                         public CKitObject,
                         public IDispatchImpl<IDtmParameter>
{
public:
    static CFrameObjectRef<CStandInChildDtm> Create(CFrameThread& home)
    {
        return CFrameObjectRef<CStandInChildDtm>::Create(&home);
    }

    BEGIN_COM_MAP(CStandInChildDtm)
    COM_INTERFACE_ENTRY2(IDispatch, IDtmParameter)
    KIT_GATED_INTERFACE_ENTRY(IDtmParameter)
    END_COM_MAP()

    void Bind(CFrameThread& home) { m_calls.SetHome(home); }

    CCallLog& Log() noexcept { return m_calls.Log(); }
    CCallScript& Script() noexcept { return m_calls.Script(); }
    CQueryGate& Gate() noexcept { return m_gate; }

    /// The kept document; nullopt keeps a null text.
    void SetDocument(std::optional<std::u16string> document);
    std::optional<std::u16string> Document() const;
    /// How SetParameters answers; `rewrite` is the document Rewrite keeps.
    void SetWriteMode(ParameterWrite mode, std::u16string rewrite = {});

    // IDtmParameter
    HRESULT GetParameters(BSTR parameterPath, BSTR* parameterDocument) override;
    HRESULT SetParameters(BSTR parameterPath, BSTR parameterDocument, VARIANT_BOOL* result) override;

private:
    /// The methods the object records and answers (and so may be scripted).
    static std::span<const std::string_view> AnsweredMethods();

    CScriptedCalls m_calls{AnsweredMethods()};
    CQueryGate m_gate;
    mutable std::mutex m_lock;
    std::optional<std::u16string> m_document = std::u16string(); // guarded by m_lock
    ParameterWrite m_mode = ParameterWrite::Accept;              // guarded by m_lock
    std::u16string m_rewrite;                                    // guarded by m_lock
};

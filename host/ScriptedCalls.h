// CScriptedCalls: the recording and scripting every stand-in object of the kit
// shares, and the helpers that hand an answer's out values to the caller.
//
// A method body records its call, takes its answer and returns it in one line:
//
//   HRESULT LockDataSet(BSTR systemTag, VARIANT_BOOL* granted) override
//   {
//       return WriteFlag(m_calls.Handle("IFdtContainer::LockDataSet", {CCallArgument::Text(systemTag)}), granted);
//   }
#pragma once

#include "host/CallLog.h"
#include "host/CallScript.h"

#include "platform/com/Bstr.h"

#include <span>
#include <string_view>
#include <vector>

class CFrameThread;

class CScriptedCalls
{
public:
    /// `methods`: every method ("Interface::Method") the object records and answers,
    /// kept for the object's lifetime.
    explicit CScriptedCalls(std::span<const std::string_view> methods) : m_script(methods) {}
    CScriptedCalls(const CScriptedCalls&) = delete;
    CScriptedCalls& operator=(const CScriptedCalls&) = delete;

    /// The thread the object lives on, which runs posted actions (set once, before
    /// the first call; without it posted actions run inside the call).
    void SetHome(CFrameThread& home) noexcept { m_home = &home; }
    CFrameThread* Home() const noexcept { return m_home; }
    CCallLog& Log() noexcept { return m_log; }
    CCallScript& Script() noexcept { return m_script; }

    /// Records the call, runs its action (inside the call or posted) and answers the
    /// scripted answer, else `ownAnswer`.
    CAnswer Handle(std::string_view method, std::vector<CCallArgument> arguments, const CAnswer& ownAnswer = {});
    /// The two halves of Handle, for a method that does its own work in between.
    CCall Record(std::string_view method, std::vector<CCallArgument> arguments);
    CAnswer Answer(const CCall& call, const CAnswer& ownAnswer = {});

private:
    CFrameThread* m_home = nullptr;
    CCallLog m_log;
    CCallScript m_script;
};

/// The answer's HRESULT, with its flag in `*out`; E_POINTER for a null `out`.
[[nodiscard]] HRESULT WriteFlag(const CAnswer& answer, VARIANT_BOOL* out);
/// The answer's HRESULT, with a new copy of its text (null for none) in `*out`, which
/// the caller frees; E_POINTER for a null `out`.
[[nodiscard]] HRESULT WriteText(const CAnswer& answer, BSTR* out);
/// A new BSTR of `text`, or null.
BSTR AllocText(const std::optional<std::u16string>& text);

// CFunctionManager: the FDT functions of one DTM instance, as the frame sees
// them in the functions document and as it invokes them.
//
// The manager holds the functions document (a DTMFunctionsSchema document of
// Function and StandardFunction elements, each carrying a functionId) and one
// function object per id. On every functions request it writes each object's
// current status for the requested operation phase into the elements of its
// id; it checks and dispatches the frame's function calls, names the control
// of a function that has a user interface, and builds function-call
// documents. The framework implementation owns the one implementation
// (CFunctionManagerImpl); the FDT entry points and the device part reach it
// through this interface.
//
//   manager.Initialize(status, notification, uiManager, owner);
//   manager.LoadTemplate(functionsDocument);                 // the device part, on each language change
//   manager.RegisterFunction(std::make_unique<CFunctionActiveX>(2, progId, uiManager));
//   _bstr_t functions = manager.GetXML(operationPhaseDocument);
//   manager.ExecuteFunction(invokeId, functionCallDocument);   // throws 530 when refused
#pragma once

#include "framework/dtmbase/IFunction.h"
#include "framework/foundation/FdtEnums.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"
#include "platform/xml/MsXml.h"

#include <cstdint>
#include <memory>

class CFunctionActiveX;
class CFunctionBase;
class CUIManager;
class IDTMBaseCallback;
class IDTMNotification;
class IDTMStatus;

/// In which DTM states a function may be enabled. Any other value counts as Always.
enum class FunctionAvailability : int32_t
{
    WhileCommunicating = 0,    // GoingOffline, Online, GoingOnline, CommunicationSet
    WhileNotCommunicating = 1, // every other state
    Always = 2,
};

/// The standard-function argument of the call builders that names none.
inline constexpr FdtStandardFunction kNoStandardFunction = static_cast<FdtStandardFunction>(0);

/// A function with a user interface: the frame opens its control, it is never invoked.
class IFunctionActiveXInfo
{
public:
    virtual ~IFunctionActiveXInfo() = default;
    /// The ProgID of the function's control.
    virtual _bstr_t GetProgId() = 0;
};

/// A function that runs itself when the frame invokes it and reports its end.
class IFunctionCommand
{
public:
    virtual ~IFunctionCommand() = default;
    /// Runs the function invoked under `invokeId`; `notification` (may be null)
    /// receives the end.
    virtual void Execute(const _bstr_t& invokeId, IDTMNotification* notification) = 0;
};

/// Abstract; the slot order below is part of the contract. The manager takes no
/// lock: every caller runs on the frame's thread (the FDT entry points, the device
/// part's language and device-type hooks, IDTMNotification::SignalPrint).
class CFunctionManager
{
public:
    /// Deletes the registered functions and releases the document.
    virtual ~CFunctionManager() = default;

    /// Keeps the four pointers (borrowed; `owner` may be null) and loads the initial
    /// document: one empty Functions element.
    virtual void Initialize(IDTMStatus* status, IDTMNotification* notification, CUIManager* uiManager,
                            IDTMBaseCallback* owner) = 0;
    /// The class id of the control FindActiveXProgId names, in registry form without
    /// braces (36 characters). 535 with the ProgID when COM knows no such class.
    virtual _bstr_t FindActiveXClassId(const _bstr_t& functionCall) = 0;
    /// The ProgID of the called function's control; 530 with the call text as
    /// details when the id has no registered function with a user interface.
    virtual _bstr_t FindActiveXProgId(const _bstr_t& functionCall) = 0;
    /// Checks the call and runs it: a command runs itself, a function without an
    /// object of its own goes to the owner's OnInvokeFunction. Throws 530 for a
    /// function that is missing, disabled or has a user interface.
    virtual void ExecuteFunction(const _bstr_t& invokeId, const _bstr_t& functionCall) = 0;
    /// The phase of an operation-phase document (526 without its namespace);
    /// NotSupported for a missing or unknown word.
    virtual FdtOperationPhase GetOperationPhase(const _bstr_t& operationPhase) = 0;
    /// Writes each registered function's status for `phase` into the attributes its
    /// elements have; creates no attribute. The COM error E_POINTER without a document.
    virtual void UpdateFunctionStatus(FdtOperationPhase phase) = 0;
    /// Takes `function` (moved from) under its id. An id already taken throws 523
    /// and leaves `function` with the caller.
    virtual void RegisterFunction(std::unique_ptr<IFunction>&& function) = 0;
    /// The functions document with the status of `operationPhase`, after the owner's
    /// UpdateFunctionsDocument. 528 before Initialize.
    virtual _bstr_t GetXML(const _bstr_t& operationPhase) = 0;
    /// Replaces the document with `functions` and translates its "{key}" attribute
    /// values. The registrations stay; a text that does not load (526) keeps the old one.
    virtual void LoadTemplate(const _bstr_t& functions) = 0;
    /// LoadTemplate with the text of the file at `path`.
    virtual void LoadTemplateFromFile(const _bstr_t& path) = 0;
    /// The document itself (a new reference); null before Initialize. Edits reach the frame.
    virtual IXMLDOMDocument2Ptr GetDocument() = 0;
    /// True when the first element of `functionId` is enabled, or printable with
    /// `print`; otherwise, and after any failure (logged), throws 530 with the id.
    virtual bool CheckFunctionAvailable(LONG functionId, bool print) = 0;
    /// A function-call document of `functionId` for `phase`, with the standard
    /// function's application id unless it is kNoStandardFunction; with `check`
    /// the function must be available first.
    virtual _bstr_t CreateFunctionCall(LONG functionId, bool check, FdtOperationPhase phase,
                                       FdtStandardFunction standardFunction) = 0;
    /// As CreateFunctionCall, the check asking for a printable function.
    virtual _bstr_t CreatePrintFunctionCall(LONG functionId, bool check, FdtOperationPhase phase,
                                            FdtStandardFunction standardFunction) = 0;
    /// Appends a Function element for a new plain function and registers it. 523
    /// for a taken id, before anything changes. The function stays the manager's.
    virtual CFunctionBase* AddFunction(LONG functionId, const _bstr_t& label, FunctionAvailability availability,
                                       bool printable) = 0;
    /// As AddFunction, for a resizable function with the user interface `progId`.
    virtual CFunctionActiveX* AddResizableFunction(LONG functionId, const _bstr_t& label, const _bstr_t& progId,
                                                   FunctionAvailability availability, bool printable) = 0;
    /// As AddFunction, a StandardFunction element with its application id and the
    /// user interface `progId`.
    virtual CFunctionActiveX* AddStandardFunction(LONG functionId, FdtStandardFunction standardFunction,
                                                  const _bstr_t& progId, FunctionAvailability availability,
                                                  bool printable) = 0;
};

// CFunctionManagerImpl: the function manager of a DTM instance (see
// FunctionManager.h), over one functions document and the registered
// function objects.
//
// Elements and objects meet by id only: every element whose functionId is a
// registered id shows that object's status, so a document reloaded on a
// language change keeps its functions, and two elements of one id show the
// same status. Elements of ids without an object keep what the document says;
// a call of such a function goes to the owner's OnInvokeFunction.
//
//   CFunctionManagerImpl manager;   // a member of the framework implementation
//   manager.Initialize(status, notification, uiManager, owner);
#pragma once

#include "framework/dtmbase/FunctionManager.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComTypes.h"
#include "platform/xml/MsXml.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <utility>

class CFunctionManagerImpl final : public CFunctionManager
{
public:
    /// No document, no functions.
    CFunctionManagerImpl();
    ~CFunctionManagerImpl() override;
    CFunctionManagerImpl(const CFunctionManagerImpl&) = delete;
    CFunctionManagerImpl& operator=(const CFunctionManagerImpl&) = delete;

    void Initialize(IDTMStatus* status, IDTMNotification* notification, CUIManager* uiManager,
                    IDTMBaseCallback* owner) override;
    _bstr_t FindActiveXClassId(const _bstr_t& functionCall) override;
    _bstr_t FindActiveXProgId(const _bstr_t& functionCall) override;
    void ExecuteFunction(const _bstr_t& invokeId, const _bstr_t& functionCall) override;
    FdtOperationPhase GetOperationPhase(const _bstr_t& operationPhase) override;
    void UpdateFunctionStatus(FdtOperationPhase phase) override;
    void RegisterFunction(std::unique_ptr<IFunction>&& function) override;
    _bstr_t GetXML(const _bstr_t& operationPhase) override;
    void LoadTemplate(const _bstr_t& functions) override;
    void LoadTemplateFromFile(const _bstr_t& path) override;
    IXMLDOMDocument2Ptr GetDocument() override;
    bool CheckFunctionAvailable(LONG functionId, bool print) override;
    _bstr_t CreateFunctionCall(LONG functionId, bool check, FdtOperationPhase phase,
                               FdtStandardFunction standardFunction) override;
    _bstr_t CreatePrintFunctionCall(LONG functionId, bool check, FdtOperationPhase phase,
                                    FdtStandardFunction standardFunction) override;
    CFunctionBase* AddFunction(LONG functionId, const _bstr_t& label, FunctionAvailability availability,
                               bool printable) override;
    CFunctionActiveX* AddResizableFunction(LONG functionId, const _bstr_t& label, const _bstr_t& progId,
                                           FunctionAvailability availability, bool printable) override;
    CFunctionActiveX* AddStandardFunction(LONG functionId, FdtStandardFunction standardFunction, const _bstr_t& progId,
                                          FunctionAvailability availability, bool printable) override;

    /// The id of a validated function-call document; 0 without a functionId. 526
    /// for a text that does not load or lacks the function-call namespace; a value
    /// that is no 32-bit number is a COM error (549 here).
    LONG GetFunctionId(const _bstr_t& functionCall);
    /// The registered function of `functionId`; null when none (it stays the manager's).
    IFunction* FindFunction(LONG functionId);
    /// FindFunction of the call's id.
    IFunction* FindFunctionForCall(const _bstr_t& functionCall);

private:
    /// Replaces the document with `document` after translating its "{key}" values.
    void TakeTemplate(IXMLDOMDocument2Ptr document);
    /// Throws 523 when `functionId` is registered.
    void RequireFreeId(LONG functionId);
    /// A new element `name` of the functions namespace with the attributes in order
    /// and the Status child; not yet in the document. E_POINTER without a document.
    IXMLDOMNodePtr NewFunctionsElement(const _bstr_t& name,
                                       std::initializer_list<std::pair<const OLECHAR*, _bstr_t>> attributes);
    /// The Function element of a new function, with a resizable user interface or none.
    IXMLDOMNodePtr NewFunctionElement(LONG functionId, bool printable, bool resizable);
    /// Appends `element` to the first Functions element, then registers `function`
    /// (whose id is free) with `availability`.
    template <class Function>
    Function* AddElementAndFunction(IXMLDOMNode* element, std::unique_ptr<Function> function,
                                    FunctionAvailability availability);
    _bstr_t BuildFunctionCall(LONG functionId, FdtOperationPhase phase, FdtStandardFunction standardFunction);
    _bstr_t Tag();

    std::map<LONG, std::unique_ptr<IFunction>> m_functions; // in ascending id
    IXMLDOMDocument2Ptr m_document;                         // null until Initialize
    IDTMNotification* m_notification = nullptr;             // not owned
    IDTMStatus* m_status = nullptr;                         // not owned; handed to the functions
    IDTMBaseCallback* m_owner = nullptr;                    // not owned; may be null
    CUIManager* m_uiManager = nullptr;                      // not owned; handed to the user interfaces
};

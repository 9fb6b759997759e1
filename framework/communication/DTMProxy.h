// CDTMProxy: another DTM of the frame's topology, named by its system tag, as
// the DTM's channel and its linked-DTM list reach it.
//
// The proxy obtains the DTM from the frame through the owning DTM's container
// services only when an operation first needs it, reads and writes its FDT
// parameter document through IDtmParameter, writes its bus information and
// verifies that the DTM kept it, and gives it back exactly once: on
// ReleaseDTM or when the proxy is destroyed, also while an exception unwinds.
// A proxy lives on the stack of one channel or list operation, on the
// frame's apartment thread; it takes no lock.
//
//   CDTMProxy child(containerServices, systemTag, newDocument);
//   child.SetBusInformation(&address);      // 541 when the child does not keep it
#pragma once

#include "framework/documents/DTMParameterDocument.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/fdt/FdtDtmInterfaces.h"

class CBusInformation;
class IContainerServices;

class CDTMProxy
{
public:
    /// `services` is borrowed for the proxy's life. `newDocument` makes the
    /// document SetBusInformation works in; without one SetBusInformation
    /// fails with 528.
    CDTMProxy(IContainerServices* services, const _bstr_t& systemTag, ParameterDocumentFactory newDocument = {});
    ~CDTMProxy();
    CDTMProxy(const CDTMProxy&) = delete;
    CDTMProxy& operator=(const CDTMProxy&) = delete;

    const _bstr_t& GetSystemTag() const noexcept { return m_systemTag; }

    /// Gives the held DTM back to the frame (its answer not examined); nothing
    /// when none is held.
    void ReleaseDTM();
    /// The DTM, obtained from the frame when none is held; 539 when the frame
    /// has none for the tag.
    IUnknownPtr LoadDTM();
    /// Loads the DTM's whole parameter document into `document` (the answer of
    /// GetParameters("FDT") is not examined). 540 "IDtmParameter" without the
    /// interface.
    void GetBusInformation(CDTMParameterDocument& document);
    /// Hands `document` to the DTM as its parameters; 541 when refused or
    /// failed, 540 "IDtmParameter" without the interface.
    void SetParameterDocument(CDTMParameterDocument& document);
    /// Writes `busInformation` into the DTM's parameter document, hands the
    /// document over and reads it back; 541 when the DTM's address then
    /// differs. Every failure leaves as a CBaseException.
    void SetBusInformation(CBusInformation* busInformation);

private:
    IDtmParameterPtr ParameterInterface(const OLECHAR* location, int line);

    _bstr_t m_systemTag;
    IContainerServices* m_services; // borrowed
    ParameterDocumentFactory m_newDocument;
    IUnknownPtr m_dtm; // held between LoadDTM and ReleaseDTM
};

// FakeDecoupledMessages: an IDecoupledMessages that records what the
// decoupler window hands it.
//
// OnDecoupledMessage is recorded under "IDecoupledMessages::OnDecoupledMessage"
// with the message number, the invoke id read through wParam (only for
// WM_DECOUPLED_MESSAGE with a non-zero wParam; null otherwise) and lParam;
// AsynchronousReleaseDTM under "IDecoupledMessages::AsynchronousReleaseDTM"
// (CallRecorder).
//
//   FakeDecoupledMessages sink;
//   decoupler->Create(&sink);
//   ...
//   EXPECT_EQ(sink.Log().Calls("IDecoupledMessages::OnDecoupledMessage").at(0).Text(1), u"id-1");
#pragma once

#include "framework/dtmbase/IDecoupledMessages.h"
#include "framework/dtmbase/MessageDecoupler.h"

#include "tests/framework/dtmbase/CallRecorder.h"

class FakeDecoupledMessages : public IDecoupledMessages, public CallRecorder
{
public:
    void OnDecoupledMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const _bstr_t* invokeId =
            message == WM_DECOUPLED_MESSAGE && wParam ? reinterpret_cast<const _bstr_t*>(wParam) : nullptr;
        Record("IDecoupledMessages::OnDecoupledMessage", {CCallArgument::Number(static_cast<LONG>(message)),
                                                          CCallArgument::Text(invokeId ? invokeId->GetBSTR() : nullptr),
                                                          CCallArgument::Number(static_cast<LONG>(lParam))});
    }
    void AsynchronousReleaseDTM() override { Record("IDecoupledMessages::AsynchronousReleaseDTM", {}); }
};

// The home of the transmitter business-object targets: TMX330 business objects
// made and ended on one frame thread, as a frame makes them, beside a stand-in
// frame as their container. The satellite library is registered in a private
// class registry first (the DTM base makes its channel dictionary from it), and
// the logger is switched to the null device before the first object would
// configure its trace file.
//
// Only the programs under fuzz/ include it, and each declares its module
// (DTM_DECLARE_MODULE). The home is made on the first use and never destroyed:
// objects of the frame thread must not outlive the process-wide services at
// exit.
//
//   fuzz::TransmitterHome& home = fuzz::TransmitterHome::Get();
//   home.OnFrame([&] { CComObject<CTMX330DTMCore>* dtm = home.Create(); ...; home.End(dtm); });
#pragma once

#include "FuzzSupport.h"

#include "models/TMX330/TMX330Module.h"

#include "tests/framework/foundation/TempDirectory.h"

#include "framework/foundation/Logger.h"

#include "host/FrameThread.h"
#include "host/StandInFrame.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComObject.h"
#include "platform/dtmreg/RegistrationTool.h"

#include <functional>
#include <sstream>
#include <string>

namespace fuzz {

class TransmitterHome
{
public:
    static TransmitterHome& Get()
    {
        static TransmitterHome& home = *new TransmitterHome;
        return home;
    }

    /// Runs `call` on the frame thread and waits for it.
    void OnFrame(const std::function<void()>& call) { FUZZ_CHECK(m_frame.Invoke(call), "the frame thread is gone"); }
    /// Runs what the frame thread has queued so far (the releases), and forgets the
    /// calls the stand-in frame recorded, which no target reads.
    void Drain()
    {
        m_frame.Drain();
        m_container->Log().Clear();
    }

    /// A new business object, held once (the frame thread).
    CComObject<CTMX330DTMCore>* Create()
    {
        CComObject<CTMX330DTMCore>* dtm = nullptr;
        FUZZ_CHECK(CComObject<CTMX330DTMCore>::CreateInstance(&dtm) == S_OK, "no business object");
        dtm->AddRef();
        return dtm;
    }
    /// Environment(container) for a new or loaded data set (the frame thread).
    bool Enable(CComObject<CTMX330DTMCore>* dtm)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        return dtm->Environment(_bstr_t(u"FUZZ").GetBSTR(), m_container.Get(), &result) == S_OK &&
               result == VARIANT_TRUE;
    }
    /// Config with a maintenance user (the frame thread): the data set can be saved then.
    bool Configure(CComObject<CTMX330DTMCore>* dtm)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        return dtm->Config(
                   _bstr_t(u"<FDT xmlns='x-schema:FDTUserInformationSchema.xml' userLevel='maintenance'/>").GetBSTR(),
                   &result) == S_OK &&
               result == VARIANT_TRUE;
    }
    /// The frame's end of an object: PrepareToRelease and its own reference (the
    /// frame thread); the release itself runs once the thread dispatches again.
    void End(CComObject<CTMX330DTMCore>* dtm)
    {
        VARIANT_BOOL result = VARIANT_FALSE;
        FUZZ_CHECK(dtm->PrepareToRelease(&result) == S_OK && result == VARIANT_TRUE, "the release is refused");
        dtm->Release();
    }

private:
    TransmitterHome()
    {
        static_cast<void>(
            GetLogger()->Initialize(_bstr_t(u"<Configuration outFile='/dev/null' logLevel='LOG_LEVEL_ERROR' />")));
        static TempDirectory registry;
        std::ostringstream out;
        std::ostringstream err;
        const std::string classes = (registry.Path() / "classes").string();
        const int status =
            CRegistrationTool().Run({"register", "--registry", classes, TRANSMITTER_FUZZ_SATELLITE}, out, err);
        FUZZ_CHECK_TEXT(status == 0, "the satellite library does not register", Utf8ToUtf16(out.str() + err.str()));
        SetClassRegistryDirectory(Utf8ToUtf16(classes));
        m_container = CStandInFrame::Create(m_frame);
    }

    CFrameThread m_frame;
    CFrameObjectRef<CStandInFrame> m_container;
};

} // namespace fuzz

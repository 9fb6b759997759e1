// TraceCapture: a LogCapture that also catches the library-trace entries.
//
//   TraceCapture log;                         // every level from now on
//   impl.SetFdtVersion(1);
//   EXPECT_EQ(log.CountContaining(u"Running in Fdt 1.2.1"), 1u);
#pragma once

#include "tests/framework/foundation/LogCapture.h"

#include "framework/foundation/DefaultLogger.h"
#include "framework/foundation/Logger.h"

/// The library logger at the trace level for one test, at the warning level again afterwards.
class TraceCapture : public LogCapture
{
public:
    TraceCapture() { SetLevel(LOG_LEVEL_LIBRARY_TRACE); }
    ~TraceCapture() { SetLevel(LOG_LEVEL_WARNING); }

private:
    static void SetLevel(int level)
    {
        if (auto* logger = dynamic_cast<CDefaultLogger*>(GetLogger()))
            logger->SetLevel(level);
    }
};

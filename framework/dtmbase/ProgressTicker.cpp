// The factory of the progress ticker.
#include "framework/dtmbase/ProgressTicker.h"

#include "framework/dtmbase/ProgressTickerImpl.h"

#include <new>

std::unique_ptr<CProgressTicker> CProgressTicker::Create()
{
    return std::unique_ptr<CProgressTicker>(new (std::nothrow) CProgressTickerImpl);
}

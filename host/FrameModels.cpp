// The command-line frame's model table.
#include "host/FrameModels.h"

#include "host/SimConverter.h"
#include "host/SimTransmitter.h"

#include <algorithm>

namespace {

template <CSimTransmitter::Model Model>
std::shared_ptr<CSimHartDevice> Transmitter(BYTE pollingAddress)
{
    return std::make_shared<CSimTransmitter>(Model, CSimDeviceOptions{.pollingAddress = pollingAddress});
}

template <CSimConverter::Model Model>
std::shared_ptr<CSimHartDevice> Converter(BYTE pollingAddress)
{
    return std::make_shared<CSimConverter>(Model, CSimDeviceOptions{.pollingAddress = pollingAddress});
}

constexpr CFrameModel kModels[] = {
    {"TMX310", "TMX310.DTMCore", u"PrjLQTDTM.UserCntrl", true, &Transmitter<CSimTransmitter::Model::TMX310>},
    {"TMX330", "TMX330.DTMCore", u"PrjLQT50PHDTM.UserCntrl", true, &Transmitter<CSimTransmitter::Model::TMX330>},
    {"TMX370", "TMX370.DTMCore", u"PrjLQT50PHDTM.UserCntrl", true, &Transmitter<CSimTransmitter::Model::TMX370>},
    {"CNV40-P", "CNV40.DTMCore", u"PrjNDC60DTM.UserCntrl", false, &Converter<CSimConverter::Model::CNV40P>},
    {"CNV40-F", "CNV40FDTM.DTMCore", u"PrjNDC60DTM.UserCntrl", false, &Converter<CSimConverter::Model::CNV40F>},
};

} // namespace

std::span<const CFrameModel> FrameModels()
{
    return kModels;
}

const CFrameModel* FindFrameModel(std::string_view name)
{
    const auto found =
        std::find_if(std::begin(kModels), std::end(kModels), [&](const CFrameModel& m) { return m.name == name; });
    return found == std::end(kModels) ? nullptr : found;
}

const CFrameModel* FrameModelOfProgId(std::string_view progId)
{
    for (const CFrameModel& model : kModels)
    {
        if (progId == model.progId ||
            (progId.size() > model.progId.size() && progId.substr(0, model.progId.size()) == model.progId &&
             progId[model.progId.size()] == '.'))
            return &model;
    }
    return nullptr;
}

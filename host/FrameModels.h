// The five models as the command-line frame knows them: the name given to
// --model, the business object's ProgID, the registration text its user
// interface registers with, and the simulated device that stands for it (its
// tag the model's name, as the DTM's own tag is at first).
//
//   const CFrameModel* model = FindFrameModel("TMX330");
//   channel->Bus().Attach(model->MakeDevice(address));
#pragma once

#include "host/SimHartDevice.h"

#include <memory>
#include <span>
#include <string_view>

struct CFrameModel
{
    std::string_view name;                // "TMX330"
    std::string_view progId;              // version-independent, "TMX330.DTMCore"
    std::u16string_view registrationText; // "PrjLQT50PHDTM.UserCntrl"
    bool transmitter;                     // false: a converter
    std::shared_ptr<CSimHartDevice> (*makeDevice)(BYTE pollingAddress, std::string_view tag);

    std::shared_ptr<CSimHartDevice> MakeDevice(BYTE pollingAddress) const { return makeDevice(pollingAddress, name); }
};

std::span<const CFrameModel> FrameModels();
/// The model named `name`; null for none.
const CFrameModel* FindFrameModel(std::string_view name);
/// The model whose ProgID `progId` is, versioned ("TMX330.DTMCore.1") or not; null for none.
const CFrameModel* FrameModelOfProgId(std::string_view progId);

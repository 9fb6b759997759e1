// The command-line frame's model table.
#include "host/FrameModels.h"

#include "host/SimConverter.h"
#include "host/SimTransmitter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

/// The 8-character tag `tag` (upper case, blank-padded) in packed ASCII: four
/// 6-bit characters in three bytes.
std::vector<BYTE> PackedTag(std::string_view tag)
{
    // Longer tags are cut and shorter ones padded to exactly 8 characters, so the loop runs twice
    // and the result has 6 bytes.
    std::string text(tag.substr(0, 8));
    text.resize(8, ' ');
    std::vector<BYTE> packed;
    for (size_t at = 0; at < text.size(); at += 4)
    {
        unsigned bits = 0;
        // Keeps the low six bits of each character, first character highest. "TMX3" gives 14, 0D,
        // 18 and 33 in hex, packed as 50 D6 33. A lower-case letter would turn into another
        // character: "a" (61 hex) becomes 21, the code of "!".
        for (size_t k = 0; k < 4; ++k)
            bits = bits << 6 | (static_cast<unsigned>(text[at + k]) & 0x3Fu);
        packed.insert(packed.end(),
                      {static_cast<BYTE>(bits >> 16), static_cast<BYTE>(bits >> 8), static_cast<BYTE>(bits)});
    }
    return packed;
}

/// `device` carrying the tag `tag`, written as a HART master writes it (command
/// 18 with the descriptor and date it had).
std::shared_ptr<CSimHartDevice> Tagged(std::shared_ptr<CSimHartDevice> device, std::string_view tag)
{
    std::vector<BYTE> identity = device->Execute(13, {}).data;
    const std::vector<BYTE> packed = PackedTag(tag);
    // An answer shorter than the packed tag is left alone, and the device keeps the tag it had.
    // Otherwise the leading 6 bytes are replaced and the rest goes back unchanged.
    if (identity.size() >= packed.size())
    {
        std::copy(packed.begin(), packed.end(), identity.begin());
        device->Execute(18, identity);
    }
    return device;
}

// The model is a template argument so that each instance has the plain signature
// CFrameModel::makeDevice stores; a lambda with a capture would not convert to that pointer.
template <CSimTransmitter::Model Model>
std::shared_ptr<CSimHartDevice> Transmitter(BYTE pollingAddress, std::string_view tag)
{
    return Tagged(std::make_shared<CSimTransmitter>(Model, CSimDeviceOptions{.pollingAddress = pollingAddress}), tag);
}

template <CSimConverter::Model Model>
std::shared_ptr<CSimHartDevice> Converter(BYTE pollingAddress, std::string_view tag)
{
    return Tagged(std::make_shared<CSimConverter>(Model, CSimDeviceOptions{.pollingAddress = pollingAddress}), tag);
}

// Names and ProgIDs are unique here, but registration texts are shared, by TMX330 and TMX370 for
// one, so that text cannot identify a model.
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
    // The comparison is exact, so "tmx330" finds nothing. The pointer returned leads into the
    // static table and stays valid for the whole run.
    const auto found =
        std::find_if(std::begin(kModels), std::end(kModels), [&](const CFrameModel& m) { return m.name == name; });
    return found == std::end(kModels) ? nullptr : found;
}

const CFrameModel* FrameModelOfProgId(std::string_view progId)
{
    for (const CFrameModel& model : kModels)
    {
        // The character after the ProgID must be a dot: "TMX330.DTMCore.1" matches,
        // "TMX330.DTMCore2" does not. The size test comes first so that the index is in range.
        // What follows the dot is not checked.
        if (progId == model.progId ||
            (progId.size() > model.progId.size() && progId.substr(0, model.progId.size()) == model.progId &&
             progId[model.progId.size()] == '.'))
            return &model;
    }
    return nullptr;
}

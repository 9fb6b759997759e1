// Helpers of the simulated-device tests: commands written as hex text, the five
// models by name, and the fields of an answer.
//
//   CHartReply reply = Ask(*device, 35, u"2043480000C2480000");
//   EXPECT_EQ(Hex(reply.data), u"2043480000C2480000");
#pragma once

#include "host/HartData.h"
#include "host/HexText.h"
#include "host/SimConverter.h"
#include "host/SimTransmitter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<BYTE> Bytes(std::u16string_view hex)
{
    std::optional<std::vector<BYTE>> bytes = HexText::ToBytes(hex);
    EXPECT_TRUE(bytes.has_value()) << "not hex";
    return bytes.value_or(std::vector<BYTE>{});
}

inline std::u16string Hex(const std::vector<BYTE>& bytes)
{
    return HexText::FromBytes(bytes);
}

/// The eight hex digits of an IEEE-754 single.
inline std::u16string F(float value)
{
    std::vector<BYTE> bytes;
    HartData::AppendFloat(bytes, value);
    return HexText::FromBytes(bytes);
}

inline CHartReply Ask(CSimHartDevice& device, BYTE command, std::u16string_view requestHex = u"")
{
    return device.Execute(command, Bytes(requestHex));
}

/// The hex text of `length` data bytes at `offset` ("" when the data are shorter).
inline std::u16string Field(const CHartReply& reply, size_t offset, size_t length)
{
    if (offset + length > reply.data.size())
        return u"";
    return HexText::FromBytes(std::span<const BYTE>(reply.data).subspan(offset, length));
}

/// One of the five device models.
struct DeviceModel
{
    const char* name;
    bool transmitter;
    std::function<std::shared_ptr<CSimHartDevice>(const CSimDeviceOptions&)> make;
};

inline const std::vector<DeviceModel>& AllModels()
{
    static const std::vector<DeviceModel> models = {
        {"TMX310", true,
         [](const CSimDeviceOptions& options) {
             return std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX310, options);
         }},
        {"TMX330", true,
         [](const CSimDeviceOptions& options) {
             return std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX330, options);
         }},
        {"TMX370", true,
         [](const CSimDeviceOptions& options) {
             return std::make_shared<CSimTransmitter>(CSimTransmitter::Model::TMX370, options);
         }},
        {"CNV40-P", false,
         [](const CSimDeviceOptions& options) {
             return std::make_shared<CSimConverter>(CSimConverter::Model::CNV40P, options);
         }},
        {"CNV40-F", false,
         [](const CSimDeviceOptions& options) {
             return std::make_shared<CSimConverter>(CSimConverter::Model::CNV40F, options);
         }},
    };
    return models;
}

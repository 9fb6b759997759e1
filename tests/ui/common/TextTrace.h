// Narrow texts for test traces: ASCII as it is, every other character as \uXXXX.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

inline std::string Narrow(std::u16string_view text)
{
    std::string narrow;
    for (char16_t c : text)
    {
        if (c >= 0x20 && c < 0x7F)
        {
            narrow.push_back(static_cast<char>(c));
        }
        else
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            narrow += escaped;
        }
    }
    return narrow;
}

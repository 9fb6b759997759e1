// Stream benchmark: CStreamWrapper writing 1000 VARIANTs to a memory stream and
// reading them back, against a plain encoder of the same bytes into a vector and
// its decoder (the floor of the format: no stream, no checks).
#include "BenchTable.h"

#include "framework/foundation/StreamWrapper.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Both round trips write and read exactly this many values, so changing it keeps them in step; the
// benchmark names and the table text spell out 1000 by hand.
constexpr int kCount = 1000;

/// The data set's kind of values: integers, floats, flags and short texts, in turn.
std::vector<_variant_t> Values()
{
    std::vector<_variant_t> values;
    values.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
    {
        switch (i % 4)
        {
        // The cast picks the VT_I4 form of _variant_t. Encode throws on a type it has no case for,
        // so a new kind of value here needs a case there and a size in Decode.
        case 0: values.emplace_back(static_cast<LONG>(i * 37)); break;
        case 1: values.emplace_back(static_cast<float>(i) * 0.25f); break;
        case 2: values.emplace_back(i % 3 == 0); break;
        default:
            // For i = 27 the remainder by 4 is 3 and by 26 is 1, which gives TT-B-0001.
            values.emplace_back(_bstr_t(u"TT-" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u"-0001"));
        }
    }
    return values;
}

void StreamWrapperRoundTrip(benchmark::State& state)
{
    const std::vector<_variant_t> values = Values();
    for (auto _ : state)
    {
        CStreamWrapper stream(CStreamWrapper::CreateMemoryStream());
        for (const _variant_t& value : values)
            stream.WriteVariant(value);
        // The writes stop at the end of the data, and the reads must begin at the first VARIANT.
        stream.RestoreSeekPointer();
        for (int i = 0; i < kCount; ++i)
            benchmark::DoNotOptimize(stream.ReadVariant());
    }
}

// The same format, written and read with nothing in between.
void Put(std::vector<unsigned char>& bytes, const void* data, std::size_t size)
{
    const auto* begin = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
}

void Encode(std::vector<unsigned char>& bytes, const VARIANT& value)
{
    const VARTYPE vt = value.vt;
    Put(bytes, &vt, 2);
    switch (vt)
    {
    case VT_I4:
    // A float shares its storage with lVal, so its four bytes are copied as they are, with no
    // conversion.
    case VT_R4: Put(bytes, &value.lVal, 4); return;
    case VT_BOOL: Put(bytes, &value.boolVal, 2); return;
    case VT_BSTR:
    {
        // The byte length leaves out the terminator, so 2 is added to store it too: TT-B-0001 has
        // 9 characters, 18 bytes, and a count of 20.
        const DWORD count = SysStringByteLen(value.bstrVal) + 2;
        Put(bytes, &count, 4);
        Put(bytes, value.bstrVal, count);
        return;
    }
    default: throw std::logic_error("no such value in the benchmark");
    }
}

_variant_t Decode(const std::vector<unsigned char>& bytes, std::size_t& at)
{
    VARIANT value;
    VariantInit(&value);
    std::memcpy(&value.vt, &bytes[at], 2);
    at += 2;
    if (value.vt == VT_BSTR)
    {
        DWORD count = 0;
        std::memcpy(&count, &bytes[at], 4);
        at += 4;
        // A count of 20 gives (20 - 2) / 2 = 9 characters again. SysAllocStringLen adds its own
        // terminator, while the position moves past the stored one as well.
        value.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(&bytes[at]), (count - 2) / 2);
        at += count;
    }
    else
    {
        const std::size_t size = value.vt == VT_BOOL ? 2 : 4;
        std::memcpy(&value.lVal, &bytes[at], size);
        at += size;
    }
    // Passing false hands the VARIANT over without a copy, so the result owns the BSTR allocated
    // above and frees it.
    return _variant_t(value, false);
}

void VectorRoundTrip(benchmark::State& state)
{
    const std::vector<_variant_t> values = Values();
    for (auto _ : state)
    {
        std::vector<unsigned char> bytes;
        for (const _variant_t& value : values)
            Encode(bytes, value);
        std::size_t at = 0;
        for (int i = 0; i < kCount; ++i)
            benchmark::DoNotOptimize(Decode(bytes, at));
    }
}

const int kRegistered = [] {
    benchmark::RegisterBenchmark("Stream/WrapperRoundTrip1000", &StreamWrapperRoundTrip)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Stream/VectorRoundTrip1000", &VectorRoundTrip)->Unit(benchmark::kMicrosecond);
    return BenchTable::Compare(
        {"1000 VARIANTs written and read (vs vector)", "Stream/WrapperRoundTrip1000", "Stream/VectorRoundTrip1000", 0});
}();

} // namespace

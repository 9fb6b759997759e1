// XML benchmarks: the stand-in's load, serialisation and queries through its COM
// interfaces, against expat with no-op handlers on the same text in UTF-8 (the
// floor of a DOM built on expat) and against pugixml (load, save and its
// precompiled XPath queries), and the memory a loaded document keeps.
#include "BenchTable.h"
#include "ExpatFloor.h"
#include "FdtDocumentText.h"
#include "HeapCounter.h"

#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/Utf.h"
#include "platform/xml/MsXml.h"

#include <pugixml.hpp>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

struct Size
{
    const char* label;
    std::size_t bytes;
};
// The position in this array, not the byte count, is what travels through the benchmarks as their
// argument: 1 means 200KB, or 204800 bytes asked of the text maker. A further size also needs a
// further entry in FixtureOf.
constexpr std::array<Size, 3> kSizes{{{"8KB", 8 * 1024}, {"200KB", 200 * 1024}, {"2MB", 2 * 1024 * 1024}}};

/// One benchmark document in the forms the contenders read.
struct Fixture
{
    // The members are initialised in the order they are declared, so text must stay first: the
    // other two are converted from it.
    explicit Fixture(std::size_t bytes) : text(FdtDocumentText::Make(bytes)), bstr(text), utf8(Utf16ToUtf8(text)) {}

    std::u16string text;
    _bstr_t bstr;
    std::string utf8;
};

// The first call builds all three documents, whichever one is asked for; later calls only look one
// up. Callers fetch their fixture before the timed loop or the heap snapshot, so that this cost
// stays out of the figures. An index past the last throws from at().
const Fixture& FixtureOf(std::size_t size)
{
    static const std::array<Fixture, 3> fixtures{Fixture(kSizes[0].bytes), Fixture(kSizes[1].bytes),
                                                 Fixture(kSizes[2].bytes)};
    return fixtures.at(size);
}

void Check(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(what);
}

IXMLDOMDocument2Ptr NewDocument()
{
    IXMLDOMDocument2* created = nullptr;
    Check(SUCCEEDED(CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                                     reinterpret_cast<void**>(&created))),
          "no document");
    // Passing false adopts the reference that CoCreateInstance already counted; adding another
    // would keep each document alive for good and spoil the memory figures.
    return IXMLDOMDocument2Ptr(created, false);
}

IXMLDOMDocument2Ptr LoadedDocument(const Fixture& fixture)
{
    IXMLDOMDocument2Ptr document = NewDocument();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // The load counts as good only when both the result code and the flag say so.
    Check(document->loadXML(fixture.bstr, &loaded) == S_OK && loaded == VARIANT_TRUE, "the document does not load");
    return document;
}

void ParsePugixml(pugi::xml_document& document, const Fixture& fixture)
{
    // load_buffer parses a copy of its own, so the shared text stays unchanged for the next pass.
    // Naming the encoding spares pugixml from detecting it.
    Check(document.load_buffer(fixture.utf8.data(), fixture.utf8.size(), pugi::parse_default, pugi::encoding_utf8),
          "pugixml does not load the document");
}

// --- Load -------------------------------------------------------------------------

void LoadStandIn(benchmark::State& state)
{
    const Fixture& fixture = FixtureOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
    {
        // The document lives for one pass, so creating and freeing it are timed along with the
        // parse, as they are for pugixml below.
        IXMLDOMDocument2Ptr document = LoadedDocument(fixture);
        benchmark::DoNotOptimize(document.GetInterfacePtr());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.utf8.size()));
}

// Expat with a handler for every event the stand-in's loader takes, each doing nothing.
void LoadExpat(benchmark::State& state)
{
    const Fixture& fixture = FixtureOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        Check(ExpatFloor::Parse(fixture.utf8), "expat does not parse the document");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.utf8.size()));
}

void LoadPugixml(benchmark::State& state)
{
    const Fixture& fixture = FixtureOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
    {
        pugi::xml_document document;
        ParsePugixml(document, fixture);
        benchmark::DoNotOptimize(document.first_child());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.utf8.size()));
}

// --- Serialisation ------------------------------------------------------------------

void SaveStandIn(benchmark::State& state)
{
    // Loaded once before the loop: only the serialisation is timed.
    IXMLDOMDocument2Ptr document = LoadedDocument(FixtureOf(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
    {
        // A new string for each pass, so the text of the last one is freed and get_xml starts from
        // an empty one.
        _bstr_t xml;
        Check(document->get_xml(xml.GetAddress()) == S_OK, "no xml");
        benchmark::DoNotOptimize(xml.length());
    }
}

class StringWriter final : public pugi::xml_writer
{
public:
    // pugixml may deliver its output in several pieces, so each is added to the end of what came
    // before.
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

void SavePugixml(benchmark::State& state)
{
    pugi::xml_document document;
    ParsePugixml(document, FixtureOf(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
    {
        StringWriter writer;
        // The raw format adds no indentation or line breaks, which would otherwise be extra work
        // and extra text on this side only.
        document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
        benchmark::DoNotOptimize(writer.text.data());
    }
}

// --- Queries ----------------------------------------------------------------------

// The queries, on the 200 KB document; the id is that of a parameter halfway down.
const char* const kQueries[] = {"//DtmInfo", "//Parameter[@id='P00300']"};

void QueryStandIn(benchmark::State& state)
{
    IXMLDOMDocument2Ptr document = LoadedDocument(FixtureOf(1));
    // Here the argument is an index into kQueries, not a size; the document is always the 200 KB
    // one. The conversion to UTF-16 is done once, outside the timing.
    const _bstr_t query(Utf8ToUtf16(kQueries[state.range(0)]));
    for (auto _ : state)
    {
        IXMLDOMNodeList* list = nullptr;
        Check(document->selectNodes(query, &list) == S_OK, "the query fails");
        LONG length = 0;
        list->get_length(&length);
        // The list is released before the count is checked, so a wrong count can throw without
        // leaking it.
        list->Release();
        Check(length == 1, "the query selects other than one node");
    }
}

void QueryPugixml(benchmark::State& state)
{
    pugi::xml_document document;
    ParsePugixml(document, FixtureOf(1));
    const pugi::xpath_query query(kQueries[state.range(0)]);
    for (auto _ : state)
    {
        pugi::xpath_node_set selected = query.evaluate_node_set(document);
        Check(selected.size() == 1, "the query selects other than one node");
    }
}

// --- Registration -------------------------------------------------------------------

/// Registers `function` with `arg`; answers the name the table knows it by.
std::string Register(const std::string& name, void (*function)(benchmark::State&), std::size_t arg)
{
    benchmark::RegisterBenchmark(name.c_str(), function)
        ->Arg(static_cast<std::int64_t>(arg))
        ->Unit(benchmark::kMicrosecond);
    // The library adds the argument to the name it reports, and the table must look for that full
    // name: Load/Expat/8KB with argument 0 becomes Load/Expat/8KB/0.
    return name + "/" + std::to_string(arg);
}

int RegisterAll()
{
    for (std::size_t size = 0; size < kSizes.size(); ++size)
    {
        const std::string label = kSizes[size].label;
        // Kept in a variable because two comparisons use it; calling Register again would add the
        // same benchmark twice.
        const std::string load = Register("Load/StandIn/" + label, &LoadStandIn, size);
        BenchTable::Compare({"load " + label + " (vs expat, no-op handlers)", load,
                             Register("Load/Expat/" + label, &LoadExpat, size), 2.0});
        BenchTable::Compare(
            {"load " + label + " (vs pugixml)", load, Register("Load/Pugixml/" + label, &LoadPugixml, size), 0});
        BenchTable::Compare({"serialise " + label + " (vs pugixml save)",
                             Register("Save/StandIn/" + label, &SaveStandIn, size),
                             Register("Save/Pugixml/" + label, &SavePugixml, size), 2.0});
    }
    for (std::size_t query = 0; query < std::size(kQueries); ++query)
    {
        // The label leaves out the id value. Query 0 is reported as Query/StandIn///DtmInfo
        // 200KB/0. A third query would get the label of the second, so it needs one of its own
        // here.
        const std::string label = std::string(query == 0 ? "//DtmInfo" : "//Parameter[@id]") + " 200KB";
        BenchTable::Compare({std::string(kQueries[query]) + " 200KB (vs pugixml)",
                             Register("Query/StandIn/" + label, &QueryStandIn, query),
                             Register("Query/Pugixml/" + label, &QueryPugixml, query), 3.0});
    }
    return 0;
}

const int kRegistered = RegisterAll();

// --- Memory -------------------------------------------------------------------------

// pugixml allocates through these, so its memory is counted like everyone else's.
void* PugixmlAllocate(std::size_t size)
{
    return std::malloc(size);
}
void PugixmlDeallocate(void* block)
{
    std::free(block);
}

// Measures each document as the difference between two heap snapshots, the second taken while the
// document is still alive. Blocks that were freed during the load cancel out, and what the
// document keeps remains.
void MemoryFigures()
{
    // Must come before the pugixml documents below allocate anything, so that their blocks are
    // taken and given back through the same pair of functions.
    pugi::set_memory_management_functions(&PugixmlAllocate, &PugixmlDeallocate);
    for (std::size_t size = 0; size < kSizes.size(); ++size)
    {
        const Fixture& fixture = FixtureOf(size);
        const double text = static_cast<double>(fixture.utf8.size());

        const HeapCounter::Snapshot before = HeapCounter::Now();
        IXMLDOMDocument2Ptr document = LoadedDocument(fixture);
        const HeapCounter::Snapshot kept = HeapCounter::Now() - before;
        // Releases the document before the next snapshot; freed any later, its memory would be
        // subtracted from the pugixml figure.
        document = nullptr;

        const HeapCounter::Snapshot pugixmlBefore = HeapCounter::Now();
        // Created with new so that the document object itself lies on the heap with its nodes; a
        // local one would sit on the stack, outside the count.
        auto* pugixmlDocument = new pugi::xml_document();
        ParsePugixml(*pugixmlDocument, fixture);
        const HeapCounter::Snapshot pugixmlKept = HeapCounter::Now() - pugixmlBefore;
        // Deleted only after its snapshot is taken, and before the next size begins with a new
        // one.
        delete pugixmlDocument;

        const std::string label = kSizes[size].label;
        BenchTable::Figure(
            {"memory kept, " + label + " (vs UTF-8 text)", static_cast<double>(kept.bytes), text, "B", 4.0});
        BenchTable::Figure({"memory kept, " + label + " (vs pugixml)", static_cast<double>(kept.bytes),
                            static_cast<double>(pugixmlKept.bytes), "B", 0});
        BenchTable::Figure({"heap blocks kept, " + label + " (vs pugixml)", static_cast<double>(kept.blocks),
                            static_cast<double>(pugixmlKept.blocks), "", 0});
    }
}

const int kFigures = BenchTable::AddFigures(&MemoryFigures);

} // namespace

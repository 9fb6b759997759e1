// Read group benchmark: the table page's read group (group 7: seven HART
// responses, sixteen values, the answer document) through the read engine over
// canned responses of the simulated transmitter, against building the same
// answer from ready texts with the view-data document alone, in the same run:
// decoding should stay small beside the document it fills.
#include "BenchTable.h"

#include "devices/common/ReadEngine.h"
#include "devices/transmitter/TransmitterHartAccess.h"

#include "host/HexText.h"
#include "host/SimTransmitter.h"

#include "framework/communication/HART/HartStatus.h"
#include "framework/documents/ViewDataDocument.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLUtilities.h"

#include "platform/com/Bstr.h"
#include "platform/xml/MsXml.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(what);
}

const ReadGroup& TableGroup()
{
    return TransmitterReadGroupTable(TransmitterReadGroup::ReadTable);
}

/// A connected reader that answers the group's commands, in turn, with the
/// responses a simulated TMX330 gave to them.
class CCannedReader
{
public:
    CCannedReader()
    {
        CSimTransmitter device(CSimTransmitter::Model::TMX330);
        for (const ReadCommand& command : TableGroup().commands)
        {
            const auto request = HexText::ToBytes(command.request);
            Check(request.has_value(), "a request is no hexadecimal text");
            const CHartReply reply = device.Execute(command.number, *request);
            Check(reply.code == 0, "the simulated device refuses a command");
            m_responses.emplace_back(HexText::FromBytes(reply.data));
        }
    }

    bool IsConnected() const { return true; }
    _bstr_t DataExchange(_bstr_t& data, BYTE /*command*/, HartStatus& status, const _bstr_t& /*request*/)
    {
        data = m_responses[m_next];
        m_next = (m_next + 1) % m_responses.size();
        status = HartStatus{};
        return data;
    }

private:
    std::vector<_bstr_t> m_responses;
    size_t m_next = 0;
};

/// The tag and value texts of an answer document, in order.
std::vector<std::pair<_bstr_t, _bstr_t>> ValuesOf(const _bstr_t& answer)
{
    auto document = XMLDomCalls::CreateRunningObject<IXMLDOMDocument2>(CLSID_DOMDocument30);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    Check(document->loadXML(answer, &loaded) == S_OK && loaded == VARIANT_TRUE, "the answer does not load");
    std::vector<std::pair<_bstr_t, _bstr_t>> values;
    for (const IXMLDOMNodePtr& node : XMLDomCalls::SelectAll(document, u"//ControlData"))
        values.emplace_back(CXMLUtilities::GetNodeValue(node, u"@tag", true),
                            CXMLUtilities::GetNodeValue(node, u"@value", true));
    return values;
}

void ReadTableGroup(benchmark::State& state)
{
    CCannedReader reader;
    LONG reason = 0;
    _bstr_t answer;
    for (auto _ : state)
    {
        reason = 0;
        answer = _bstr_t(u"");
        CReadEngine::Run(reader, TableGroup(), reason, answer);
    }
    Check(reason == TableGroup().reason, "the group is not answered");
    Check(ValuesOf(answer).size() == TableGroup().values.size(), "the answer lacks values");
}

void BuildTableAnswerAlone(benchmark::State& state)
{
    CCannedReader reader;
    LONG reason = 0;
    _bstr_t answer(u"");
    CReadEngine::Run(reader, TableGroup(), reason, answer);
    const auto values = ValuesOf(answer);
    Check(values.size() == TableGroup().values.size(), "the answer lacks values");
    const _bstr_t noUnit(u"");
    for (auto _ : state)
    {
        CViewDataDocument document;
        for (const auto& [tag, value] : values)
            document.AddControlData(tag, value, noUnit, true, false);
        benchmark::DoNotOptimize(document.GetXML());
    }
}

int RegisterAll()
{
    benchmark::RegisterBenchmark("ReadGroup/Table/Engine", &ReadTableGroup);
    benchmark::RegisterBenchmark("ReadGroup/Table/DocumentAlone", &BuildTableAnswerAlone);
    BenchTable::Compare({"table read group (vs its answer built from ready texts)", "ReadGroup/Table/Engine",
                         "ReadGroup/Table/DocumentAlone", 1.5});
    return 0;
}

const int kRegistered = RegisterAll();

} // namespace

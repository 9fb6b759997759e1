// Transmitter view benchmark: one page's update, UpdateUI of a full table answer
// (sixteen values, the unit family and unit lists refilled) on a bound control's
// headless form, against loading the same text into the XML stand-in alone and
// against expat's no-op parse of it, in the same run: a page should cost little
// beyond parsing its answer.
#include "BenchTable.h"
#include "ExpatFloor.h"

#include "ui/transmitter/TransmitterUserCntrl.h"

#include "host/StandInBusinessObject.h"

#include "framework/documents/ViewDataDocument.h"

#include "platform/com/Bstr.h"
#include "platform/ui/ComboBox.h"
#include "platform/com/Utf.h"
#include "platform/xml/MsXml.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace {

// A function, not a macro: the calls written inside its condition run in every build, and the code
// below relies on that to do its work.
void Check(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(what);
}

/// The table page's answer as the read group builds it: the function enabled,
/// five points in degC, a special unit.
std::u16string TableAnswer()
{
    // The unit code 32 is what UpdateTablePage later expects to see as degC in the unit list, so
    // the two must change together.
    static constexpr std::pair<std::u16string_view, std::u16string_view> kValues[] = {
        {u"Var_Table_Function", u"1"},        {u"Var_Table_Number_Points", u"5"}, {u"Var_Table_Lower_Limit", u"-50"},
        {u"Var_Table_Upper_Limit", u"150.5"}, {u"Var_Table_Units", u"32"},        {u"Var_Special_Unit", u"4142432020"},
        {u"table_coordinate_x0", u"0"},       {u"table_coordinate_y0", u"1.25"},  {u"table_coordinate_x1", u"10"},
        {u"table_coordinate_y1", u"11.5"},    {u"table_coordinate_x2", u"20"},    {u"table_coordinate_y2", u"22.75"},
        {u"table_coordinate_x3", u"30"},      {u"table_coordinate_y3", u"33"},    {u"table_coordinate_x4", u"40"},
        {u"table_coordinate_y4", u"44.125"},
    };
    CViewDataDocument document;
    for (const auto& [tag, value] : kValues)
        document.AddControlData(_bstr_t(tag), _bstr_t(value), _bstr_t(u""), true, false);
    // The text is copied because the document is destroyed on return and a view into it would not
    // outlive it.
    return std::u16string(document.GetXML().view());
}

struct Fixture
{
    // Members are initialised in the order they are declared, and both bstr and utf8 are made from
    // text, so text must stay the first member.
    Fixture() : text(TableAnswer()), bstr(std::u16string_view(text)), utf8(Utf16ToUtf8(text)) {}

    std::u16string text;
    _bstr_t bstr;
    std::string utf8;
};

// Built on the first call and then shared. The benchmarks call it before their loops, so neither
// building the answer nor converting it to UTF-8 is timed.
const Fixture& TheFixture()
{
    static const Fixture fixture;
    return fixture;
}

/// A control of one build bound to a business object, its start-up read done.
class BoundControl
{
public:
    BoundControl()
    {
        Check(SUCCEEDED(CComObject<CStandInBusinessObject>::CreateInstance(&m_dtm)), "no business object");
        // CreateInstance of CComObject gives an object with a reference count of zero; this takes
        // the one reference that the destructor gives back.
        m_dtm->AddRef();
        Check(SUCCEEDED(CComObject<CTransmitterUserCntrlClass<PrjTMX330DTM>>::CreateInstance(&m_control)),
              "no control");
        m_control->AddRef();
        VARIANT_BOOL bound = VARIANT_FALSE;
        // The result code and the bound flag are separate answers, and both must be good before
        // the control is used.
        Check(m_control->Init(_bstr_t(u"bench").GetBSTR(), nullptr, m_dtm->GetUnknown(), &bound) == S_OK &&
                  bound == VARIANT_TRUE,
              "the control does not bind");
        // Moves the form's own clock forward instead of waiting, so that the start-up read is over
        // before any update is timed.
        m_control->Form().Clock().Advance(1200);
    }
    ~BoundControl()
    {
        // The control goes first, since it was bound to the business object, which is thus still
        // held here while the control lets go.
        m_control->Release();
        m_dtm->Release();
    }
    // The destructor releases both raw pointers, so a copy would release them a second time.
    BoundControl(const BoundControl&) = delete;
    BoundControl& operator=(const BoundControl&) = delete;

    CTransmitterUserCntrl& Control() { return *m_control; }

private:
    CComObject<CStandInBusinessObject>* m_dtm = nullptr;
    CComObject<CTransmitterUserCntrlClass<PrjTMX330DTM>>* m_control = nullptr;
};

void UpdateTablePage(benchmark::State& state)
{
    const Fixture& fixture = TheFixture();
    BoundControl bound;
    VARIANT details;
    VariantInit(&details);
    details.vt = VT_BSTR;
    // The string is only lent: the fixture keeps it, so details must not be cleared, which would
    // free the text shared by the benchmarks.
    details.bstrVal = fixture.bstr.GetBSTR();
    // 700 is the view reason of the table page, TransmitterView::Table.
    for (auto _ : state)
        Check(bound.Control().UpdateUI(700, details) == S_OK, "the update fails");
    // Checked once after the loop, outside the timing: it proves that the updates really filled
    // the page and did not just return S_OK.
    Check(bound.Control().Form().Get<ui::ComboBox>(u"cmbUnitTable").Text() == u"degC", "the page is not filled");
}

void LoadTableAnswer(benchmark::State& state)
{
    const Fixture& fixture = TheFixture();
    for (auto _ : state)
    {
        IXMLDOMDocument2* created = nullptr;
        Check(SUCCEEDED(CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument2,
                                         reinterpret_cast<void**>(&created))),
              "no document");
        // Passing false takes over the reference that CoCreateInstance returned. The pointer
        // releases it at the end of each pass, so creating and destroying the document are part of
        // the time.
        const IXMLDOMDocument2Ptr document(created, false);
        VARIANT_BOOL loaded = VARIANT_FALSE;
        // The operands run from left to right, so the document is made synchronous before it
        // loads, and the loaded flag is read only after loadXML has set it.
        Check(document->put_async(VARIANT_FALSE) == S_OK && document->loadXML(fixture.bstr, &loaded) == S_OK &&
                  loaded == VARIANT_TRUE,
              "the answer does not load");
        benchmark::DoNotOptimize(document.GetInterfacePtr());
    }
}

void ParseTableAnswerWithExpat(benchmark::State& state)
{
    const Fixture& fixture = TheFixture();
    for (auto _ : state)
        Check(ExpatFloor::Parse(fixture.utf8), "expat does not parse the answer");
}

int RegisterAll()
{
    benchmark::RegisterBenchmark("View/Table/UpdateUI", &UpdateTablePage);
    benchmark::RegisterBenchmark("View/Table/LoadAlone", &LoadTableAnswer);
    benchmark::RegisterBenchmark("View/Table/Expat", &ParseTableAnswerWithExpat);
    // The names must match the registered ones letter for letter. LoadAlone serves twice: as the
    // base of the page update here, and as the side measured against expat below.
    BenchTable::Compare(
        {"table page update (vs its answer's load)", "View/Table/UpdateUI", "View/Table/LoadAlone", 3.0});
    BenchTable::Compare(
        {"table answer load (vs expat, no-op handlers)", "View/Table/LoadAlone", "View/Table/Expat", 0});
    return 0;
}

// Its initialiser runs the registration during static initialisation; the value itself carries
// nothing.
const int kRegistered = RegisterAll();

} // namespace

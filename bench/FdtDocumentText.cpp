// FdtDocumentText: generating the benchmark documents.
#include "FdtDocumentText.h"

#include <string_view>

namespace {

// Builds an XML text by appending numbered blocks between fixed parts until a target length is
// reached. Make writes the opening, then device type blocks, the middle, parameter blocks and the
// end. Every varying value is computed from the block's index, with no randomness or stored state,
// so the same size gives the same text. The blocks are joined as raw markup, so texts put into
// them must already be escaped.
std::u16string Number(std::size_t value, std::size_t digits)
{
    std::u16string text(digits, u'0');
    // Digits are filled from the right and the rest stay zero: 17 in five digits sets "7", then
    // "1", and gives "00017". A value too wide loses its leading digits: 12345 in four gives
    // "2345".
    for (std::size_t at = digits; at-- > 0 && value != 0; value /= 10)
        text[at] = static_cast<char16_t>(u'0' + value % 10);
    return text;
}

// This table and the next two are indexed by the same number from 0 to 4, so they must keep the
// same length and order.
constexpr std::u16string_view kDataTypes[] = {u"float", u"unsigned", u"enumerator", u"ascii", u"date"};
constexpr std::u16string_view kUnits[] = {u"\u00B0C", u"mA", u"%", u"Ohm", u"mV"};
constexpr std::u16string_view kHelp[] = {
    u"Upper end of the range the output maps to 20 mA; changes take effect at once.",
    u"Damping of the primary value in seconds &amp; the filter it drives.",
    u"Sensor type as installed &lt;changed only with the sensor&gt;.",
    u"Text that the device keeps for the user, up to 32 characters.",
    u"Date of the last calibration, as the device reports it."};

/// The information part's block for device type `index`.
void AppendDeviceType(std::u16string& text, std::size_t index)
{
    const std::u16string id = Number(index, 4);
    text += u"    <fdt:DtmDeviceType id=\"DT";
    text += id;
    text += u"\" fdt:deviceTypeId=\"";
    // 9973 is prime, so the first 9973 blocks get different numbers; index 1500 gives 10500 % 9973
    // = 527, written "00527".
    text += Number(index * 7 % 9973, 5);
    text += u"\">\n"
            u"      <fdt:VersionInformation fdt:name=\"TMX";
    text += id;
    text += u"\" fdt:vendor=\"Korvalent Instrumentation\" fdt:version=\"1.2.";
    text += Number(index % 100, 2);
    text += u".0\" fdt:date=\"2024-05-17\"/>\n"
            u"      <fdt:BusCategories>\n"
            u"        <fdt:BusCategory fdt:busCategory=\"036D1498-387B-11D4-86E1-00E0987270B9\">\n"
            u"          <fdt:CommunicationTypeEntry fdt:communicationType=\"required\"/>\n"
            u"        </fdt:BusCategory>\n"
            u"      </fdt:BusCategories>\n"
            u"      <fdt:Documents>\n"
            u"        <fdt:DtmDocument fdt:documentClassification=\"help\" fdt:path=\"doc/TMX";
    text += id;
    text += u".pdf\">Operating instructions</fdt:DtmDocument>\n"
            u"      </fdt:Documents>\n"
            u"    </fdt:DtmDeviceType>\n";
}

/// The parameter part's block for parameter `index`.
void AppendParameter(std::u16string& text, std::size_t index)
{
    // Index 7 gives kind 2: data type "enumerator", unit "%", unit id 34 and the third help text.
    const std::size_t kind = index % 5;
    text += u"      <Parameter id=\"";
    text += FdtDocumentText::ParameterId(index);
    text += u"\" fdt:name=\"Parameter_";
    text += Number(index, 5);
    text += u"\" fdt:dataType=\"";
    text += kDataTypes[kind];
    text += u"\" access=\"readWrite\" fdt:modifiedInDevice=\"";
    text += index % 3 == 0 ? u"1" : u"0";
    text += u"\">\n"
            u"        <fdt:Variant fdt:dataType=\"";
    text += kDataTypes[kind];
    text += u"\" fdt:value=\"";
    // The value has the same shape for every data type: index 7 gives 7 * 37 = 259 and the
    // fraction 007, so "00259.007".
    text += Number(index * 37 % 100000, 5);
    text += u".";
    text += Number(index % 1000, 3);
    text += u"\"/>\n"
            u"        <fdt:Unit fdt:name=\"";
    text += kUnits[kind];
    text += u"\" fdt:unitId=\"";
    text += Number(32 + kind, 2);
    text += u"\"/>\n"
            u"        <fdt:Help>";
    text += kHelp[kind];
    text += u"</fdt:Help>\n"
            u"      </Parameter>\n";
}

} // namespace

// AppendParameter takes its ids from here too, so a query built with this method matches the text.
// Ids repeat from index 100000 on, where the sixth digit is dropped.
std::u16string FdtDocumentText::ParameterId(std::size_t index)
{
    return u"P" + Number(index, 5);
}

std::u16string FdtDocumentText::Make(std::size_t bytes)
{
    // The text is ASCII but for the unit "\u00B0C", so its length is about its UTF-8 size.
    std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          u"<FDT xmlns=\"x-schema:DTMParameterSchema.xml\" "
                          u"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" fdt:dataSetState=\"allDataLoaded\">\n"
                          u"  <DtmInfo fdt:name=\"TMX330\" fdt:vendor=\"Korvalent Instrumentation\" "
                          u"fdt:version=\"1.2.0.0\" fdt:date=\"2024-05-17\"/>\n"
                          u"  <DtmDeviceTypes>\n";
    // The middle and end are built before any block because their lengths are taken off the size
    // asked for. When that size does not exceed the fixed parts, the body is 0, as the unsigned
    // subtraction would wrap.
    const std::u16string kMiddle = u"  </DtmDeviceTypes>\n"
                                   u"  <DtmDevice fdt:tag=\"TT-1001\" fdt:systemTag=\"{5D3C1A40-0001}\">\n"
                                   u"    <BusInformation>\n"
                                   u"      <SlaveAddress slaveAddress=\"3\"/>\n"
                                   u"    </BusInformation>\n"
                                   u"    <Parameters>\n";
    const std::u16string kEnd = u"    </Parameters>\n"
                                u"  </DtmDevice>\n"
                                u"</FDT>\n";
    // One device type per ten parameters, about a fifth of the text.
    const std::size_t body =
        bytes > text.size() + kMiddle.size() + kEnd.size() ? bytes - text.size() - kMiddle.size() - kEnd.size() : 0;
    std::size_t deviceTypes = 0;
    // The length compared includes the opening: with a body of 100000, device types are added
    // until the whole text reaches 20000. At least one is written even for a size of 0.
    while (text.size() < body / 5 || deviceTypes == 0)
        AppendDeviceType(text, deviceTypes++);
    text += kMiddle;
    // Leaving room for the end lets the last append reach the size asked for. The overshoot then
    // stays below one parameter block, unless the size is too small for one block of each sort.
    const std::size_t parametersEnd = bytes > kEnd.size() ? bytes - kEnd.size() : 0;
    std::size_t parameters = 0;
    while (text.size() < parametersEnd || parameters == 0)
        AppendParameter(text, parameters++);
    text += kEnd;
    return text;
}

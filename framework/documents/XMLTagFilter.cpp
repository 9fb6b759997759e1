// Tag filters: the traced edits, the pass-through filters and the rules that
// reduce FDT 1.2.1 documents to FDT 1.2. Every rule that walks several nodes
// takes the list of nodes before its first edit and runs on the document as
// the earlier rules left it.
#include "framework/documents/XMLTagFilter.h"

#include "framework/dtmbase/IDTMStatus.h"
#include "framework/foundation/Logger.h"
#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/XMLDomCalls.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

#include "platform/com/ComError.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using XMLDomCalls::Check;
using XMLDomCalls::NodeName;
using XMLDomCalls::SelectAll;

constexpr const OLECHAR* kParameterLabel = u"ParameterDocument";
constexpr const OLECHAR* kInformationLabel = u"InformationDocument";
constexpr const OLECHAR* kFunctionsLabel = u"FunctionsDocument";
constexpr const OLECHAR* kDeviceTypeLabel = u"fdt:DtmDeviceType";

/// The application ids of the standard functions that FDT 1.2.1 added.
constexpr std::array<std::u16string_view, 4> kStandardFunctionIds = {u"fdtIdentify", u"fdtCalibration",
                                                                     u"fdtMainOperation", u"fdtNetworkManagement"};

/// The words of a device type's classificationId that FDT 1.2.1 added.
constexpr std::array<std::u16string_view, 44> kAddedClassificationWords = {u"universal",
                                                                           u"analyser",
                                                                           u"remoteIO",
                                                                           u"analogCombinedIO",
                                                                           u"digitalCombinedIO",
                                                                           u"recorder",
                                                                           u"controller",
                                                                           u"angle",
                                                                           u"limitSwitch",
                                                                           u"converter",
                                                                           u"motor",
                                                                           u"switchboard",
                                                                           u"circuitBreaker",
                                                                           u"powerMonitoring",
                                                                           u"distributionPanel",
                                                                           u"contactor",
                                                                           u"protectionStarter",
                                                                           u"softStarter",
                                                                           u"drive",
                                                                           u"axisControl",
                                                                           u"motorControlCenter",
                                                                           u"controlValve",
                                                                           u"electrical",
                                                                           u"density",
                                                                           u"quality",
                                                                           u"speedOrRotaryFrequency",
                                                                           u"radiation",
                                                                           u"weightMass",
                                                                           u"distanceOrPositionPresence",
                                                                           u"pushButton",
                                                                           u"joystick",
                                                                           u"keypad",
                                                                           u"pilotLight",
                                                                           u"stackLight",
                                                                           u"display",
                                                                           u"combinedButtonsAndLights",
                                                                           u"operatorStation",
                                                                           u"generalInput",
                                                                           u"generalOutput",
                                                                           u"combinedInputOutput",
                                                                           u"relay",
                                                                           u"timer",
                                                                           u"scanner",
                                                                           u"programmableController"};

template <std::size_t N>
bool IsOneOf(const _bstr_t& text, const std::array<std::u16string_view, N>& words)
{
    // The whole text must equal an entry, case included: "relay" is found, "Relay" and "relay
    // timer" are not. An empty text equals no entry, so callers may pass the value of a missing
    // attribute without asking first.
    return std::find(words.begin(), words.end(), text.view()) != words.end();
}

_bstr_t Quoted(const _bstr_t& text)
{
    return u"\"" + text + u"\"";
}

/// The application id of a function element: attribute "applicationId" of
/// its child "appId:ApplicationId"; empty when either is missing.
_bstr_t ApplicationIdOf(IXMLDOMNode* function)
{
    return CXMLUtilities::GetAttributeValue(function, u"appId:ApplicationId", u"applicationId", false);
}

} // namespace

// ---------------------------------------------------------------------------
// CXMLTagFilterBase
// ---------------------------------------------------------------------------

_bstr_t CXMLTagFilterBase::GetLogPrefix() const
{
    // A filter without a status still works; its log entries then carry an empty prefix.
    return m_status ? m_status->GetTag() : _bstr_t();
}

void CXMLTagFilterBase::RemoveXMLAttribute(IXMLDOMNode* element, const _bstr_t& name, const _bstr_t& label,
                                           int level) const
{
    const _bstr_t prefix = GetLogPrefix();
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CXMLTagFilterBase::RemoveXMLAttribute"), prefix, [&] {
        CXMLUtilities::RemoveXMLAttribute(element, name);
        GetLogger()->Log(level, prefix, DTM_LOCATION(u"CXMLTagFilterBase::RemoveXMLAttribute"),
                         u"Removed attribute " + Quoted(name) + u" from node " + Quoted(NodeName(element)) + u" in " +
                             label,
                         _bstr_t());
    });
}

void CXMLTagFilterBase::RemoveXMLElement(IXMLDOMNode* element, const _bstr_t& label, int level) const
{
    const _bstr_t prefix = GetLogPrefix();
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CXMLTagFilterBase::RemoveXMLElement"), prefix, [&] {
        CXMLUtilities::RemoveXMLElement(element);
        // The node is already out of the tree here. The caller's pointer still holds it, which is
        // why its name can be read after the removal; a caller must keep its reference until this
        // method returns.
        GetLogger()->Log(level, prefix, DTM_LOCATION(u"CXMLTagFilterBase::RemoveXMLElement"),
                         u"Removed element " + Quoted(NodeName(element)) + u" from " + label, _bstr_t());
    });
}

void CXMLTagFilterBase::ReplaceXMLElement(IXMLDOMNode* oldElement, IXMLDOMNode* newElement, const _bstr_t& label,
                                          int level) const
{
    const _bstr_t prefix = GetLogPrefix();
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CXMLTagFilterBase::ReplaceXMLElement"), prefix, [&] {
        CXMLUtilities::ReplaceXMLElement(oldElement, newElement);
        GetLogger()->Log(level, prefix, DTM_LOCATION(u"CXMLTagFilterBase::ReplaceXMLElement"),
                         u"Replaced element " + Quoted(NodeName(oldElement)) + u" with " +
                             Quoted(NodeName(newElement)) + u" from " + label,
                         _bstr_t());
    });
}

// ---------------------------------------------------------------------------
// CXMLTagFilterDummy and CXMLTagFilter_1_2_1
// ---------------------------------------------------------------------------

void CXMLTagFilterDummy::FilterParameterDocument(_bstr_t& /*xml*/) const {}

void CXMLTagFilterDummy::FilterInformationDocument(_bstr_t& /*xml*/) const {}

void CXMLTagFilterDummy::FilterFunctionsDocument(_bstr_t& /*xml*/) const {}

// The same reference goes on to m_next, so only that filter can change the caller's text.
void CXMLTagFilter_1_2_1::FilterParameterDocument(_bstr_t& xml) const
{
    m_next.FilterParameterDocument(xml);
}

void CXMLTagFilter_1_2_1::FilterInformationDocument(_bstr_t& xml) const
{
    m_next.FilterInformationDocument(xml);
}

void CXMLTagFilter_1_2_1::FilterFunctionsDocument(_bstr_t& xml) const
{
    m_next.FilterFunctionsDocument(xml);
}

// ---------------------------------------------------------------------------
// CXMLTagFilter_1_2: document frame
// ---------------------------------------------------------------------------

void CXMLTagFilter_1_2::FilterParameterDocument(_bstr_t& xml) const
{
    // The rule set and the next filter's operation must belong to the same document kind. The
    // three kinds have the same signatures, so the compiler accepts a mixed pair, and the next
    // filter would then treat the text as another kind.
    FilterDocument(xml, DTM_HANDLER_LOCATION(u"CXMLTagFilter_1_2::FilterParameterDocument"),
                   &CXMLTagFilter_1_2::ApplyParameterRules, &CXMLTagFilterBase::FilterParameterDocument);
}

void CXMLTagFilter_1_2::FilterInformationDocument(_bstr_t& xml) const
{
    FilterDocument(xml, DTM_HANDLER_LOCATION(u"CXMLTagFilter_1_2::FilterInformationDocument"),
                   &CXMLTagFilter_1_2::ApplyInformationRules, &CXMLTagFilterBase::FilterInformationDocument);
}

void CXMLTagFilter_1_2::FilterFunctionsDocument(_bstr_t& xml) const
{
    FilterDocument(xml, DTM_HANDLER_LOCATION(u"CXMLTagFilter_1_2::FilterFunctionsDocument"),
                   &CXMLTagFilter_1_2::ApplyFunctionsRules, &CXMLTagFilterBase::FilterFunctionsDocument);
}

void CXMLTagFilter_1_2::FilterDocument(_bstr_t& xml, const CHandlerLocation& location, DocumentRules rules,
                                       NextOperation next) const
{
    // The rules work on a document of their own and the result stays in a local text until the
    // last statement. An exception from parsing, from a rule or from the next filter therefore
    // reaches the catch set with the caller's text not yet replaced.
    StandardCatchSet::Log(location, GetLogPrefix(), [&] {
        IXMLDOMDocument2Ptr document;
        GetXMLLoader()->LoadFromString(document, xml, false, GetNullNamespaceManager());
        (this->*rules)(document);
        _bstr_t filtered = XMLDomCalls::NodeXml(document);
        (m_next.*next)(filtered);
        xml = std::move(filtered);
    });
}

// ---------------------------------------------------------------------------
// CXMLTagFilter_1_2: rules
// ---------------------------------------------------------------------------

void CXMLTagFilter_1_2::KeepFirst(IXMLDOMNode* context, const _bstr_t& xpath, const _bstr_t& label, int level) const
{
    // Index 0 is the one that stays, so the loop starts at 1. Three matches lose those at 1 and 2;
    // one match or none leaves the loop without a pass. The count runs over everything the path
    // selects, not per parent, so the choice of context decides what competes.
    const std::vector<IXMLDOMNodePtr> nodes = SelectAll(context, xpath);
    for (std::size_t i = 1; i < nodes.size(); ++i)
        RemoveXMLElement(nodes[i], label, level);
}

void CXMLTagFilter_1_2::RemoveEach(IXMLDOMNode* context, const _bstr_t& xpath, const _bstr_t& label, int level) const
{
    for (const IXMLDOMNodePtr& node : SelectAll(context, xpath))
        RemoveXMLElement(node, label, level);
}

void CXMLTagFilter_1_2::RemoveFirst(IXMLDOMNode* context, const _bstr_t& xpath, const _bstr_t& label, int level) const
{
    // No match means no edit and no log entry. Further matches stay in place, so this suits
    // elements expected once; RemoveEach is the one for repeated elements.
    if (const IXMLDOMNodePtr node = XMLDomCalls::SelectFirst(context, xpath))
        RemoveXMLElement(node, label, level);
}

void CXMLTagFilter_1_2::ApplyParameterRules(IXMLDOMDocument2* document) const
{
    const _bstr_t label(kParameterLabel);
    RemoveXMLAttribute(XMLDomCalls::SelectFirst(document, u"//FDT"), u"fdt:modifiedInDevice", label, LOG_LEVEL_INFO);
    FilterDeviceType(XMLDomCalls::SelectFirst(document, u"//FDT/fdt:DtmDeviceType"));
    RemoveEach(document, u"//fdt:ChannelInformation", label, LOG_LEVEL_INFO);
    // Runs before the loop below, so surplus bus blocks are not edited and logged first. The
    // loop's wider path also reaches BusInformation elements with other parents, which this step
    // leaves alone.
    KeepFirst(document, u"//DtmDevice/BusInformation", label, LOG_LEVEL_WARNING);
    for (const IXMLDOMNodePtr& bus : SelectAll(document, u"//BusInformation"))
    {
        RemoveXMLAttribute(bus, u"fdt:busCategory", label, LOG_LEVEL_INFO);
        RemoveFirst(bus, u"fdt:BusRedundancy", label, LOG_LEVEL_INFO);
        // The three element names compete with each other: a bus with a SlaveAddress followed by a
        // UserDefinedBus keeps the SlaveAddress alone. The bus is the context, so each
        // BusInformation has its own choice.
        KeepFirst(bus, u"(SlaveAddress|MasterSlaveBus|UserDefinedBus)", label, LOG_LEVEL_WARNING);
    }
    RemoveEach(document, u"//fdt:SemanticInformation", label, LOG_LEVEL_INFO);
    RemoveEach(document, u"(//fdt:LowerRawValue|//fdt:UpperRawValue)", label, LOG_LEVEL_INFO);
    // Only the data elements directly under a range go. The ranges themselves, and StringData or
    // TimeData elsewhere in the document, stay.
    RemoveEach(document,
               u"(//fdt:LowerRange/fdt:StringData|//fdt:LowerRange/fdt:TimeData"
               u"|//fdt:UpperRange/fdt:StringData|//fdt:UpperRange/fdt:TimeData)",
               label, LOG_LEVEL_INFO);
}

void CXMLTagFilter_1_2::ApplyInformationRules(IXMLDOMDocument2* document) const
{
    const _bstr_t label(kInformationLabel);
    RemoveFirst(document, u"//DtmSchemaPaths", label, LOG_LEVEL_INFO);
    const IXMLDOMNodePtr version = XMLDomCalls::SelectFirst(document, u"//FDTVersion");
    RemoveXMLAttribute(version, u"release", label, LOG_LEVEL_INFO);
    RemoveXMLAttribute(version, u"build", label, LOG_LEVEL_INFO);
    for (const IXMLDOMNodePtr& deviceType : SelectAll(document, u"//DtmDeviceTypes/fdt:DtmDeviceType"))
        FilterDeviceType(deviceType);
}

void CXMLTagFilter_1_2::ApplyFunctionsRules(IXMLDOMDocument2* document) const
{
    const _bstr_t label(kFunctionsLabel);
    // A standard function of FDT 1.2.1 becomes a plain function of FDT 1.2
    // under `newName`, labelled with its application id; with `renameFlags`
    // its printable and resizable flags take their FDT 1.2 names.
    const auto convert = [&](IXMLDOMNode* standard, const OLECHAR* newName, bool renameFlags) {
        const _bstr_t id = ApplicationIdOf(standard);
        // Elements with another id, or with none, keep their name and place.
        if (!IsOneOf(id, kStandardFunctionIds))
            return;
        // The copy brings the children along under the new name; only it is edited, so the
        // original stays complete in the document until the final swap. For example, a
        // StandardFunction with the id fdtIdentify and printableStandardFunction "1" ends as a
        // Function with label "fdtIdentify" and printable "1".
        const IXMLDOMNodePtr copy = CXMLUtilities::CloneNode(standard, newName);
        CXMLUtilities::SetAttributeValue(copy, u".", u"label", id);
        // The child is certain to be there: without it the id would have been empty and the
        // conversion would have ended above.
        RemoveXMLElement(XMLDomCalls::SelectFirst(copy, u"./appId:ApplicationId"), label, LOG_LEVEL_WARNING);
        if (renameFlags)
        {
            constexpr std::pair<const OLECHAR*, const OLECHAR*> kFlags[] = {
                {u"printableStandardFunction", u"printable"}, {u"resizableStandardFunction", u"resizable"}};
            for (const auto& [from, to] : kFlags)
            {
                const IXMLDOMNodePtr flag = XMLDomCalls::SelectFirst(copy, _bstr_t(u"./@") + from);
                if (!flag)
                    continue;
                CXMLUtilities::SetAttributeValue(copy, u".", to, XMLDomCalls::NodeText(flag));
                RemoveXMLAttribute(copy, from, label, LOG_LEVEL_WARNING);
            }
        }
        // Comes last, when the work on the copy is done. The lambda has no catch set of its own:
        // an exception from cloning or from writing an attribute goes out to FilterDocument, and
        // the caller keeps the original text.
        ReplaceXMLElement(standard, copy, label, LOG_LEVEL_WARNING);
    };

    RemoveXMLAttribute(XMLDomCalls::SelectFirst(document, u"//FDT"), u"defaultFunctionId", label, LOG_LEVEL_INFO);
    // Done for both names before any conversion, so the copies are made from elements that no
    // longer carry moduleId.
    for (const IXMLDOMNodePtr& functions : SelectAll(document, u"(//Functions|//StandardFunctions)"))
        RemoveXMLAttribute(functions, u"moduleId", label, LOG_LEVEL_INFO);
    // Containers go first. The StandardFunction list below is selected afterwards and so finds the
    // functions inside the new Functions elements. A list taken before this loop would point into
    // the replaced containers, and converting those nodes would not reach the document.
    for (const IXMLDOMNodePtr& standard : SelectAll(document, u"//StandardFunctions"))
        convert(standard, u"Functions", false);
    for (const IXMLDOMNodePtr& standard : SelectAll(document, u"//StandardFunction"))
        convert(standard, u"Function", true);
    // Selected after the conversions, so elements that have just become Function are covered as
    // well. The path goes through the FDTApplicationIds list, not the direct child that the
    // conversion reads; ids outside the table stay in that list.
    for (const IXMLDOMNodePtr& applicationId :
         SelectAll(document, u"//Function/appId:FDTApplicationIds/appId:ApplicationId"))
    {
        if (IsOneOf(CXMLUtilities::GetAttributeValue(applicationId, u".", u"applicationId", false),
                    kStandardFunctionIds))
            RemoveXMLElement(applicationId, label, LOG_LEVEL_WARNING);
    }
}

void CXMLTagFilter_1_2::FilterDeviceType(IXMLDOMNode* deviceType) const
{
    // The parameter rules pass their selection on unchecked, so a document without a device type
    // arrives here as null.
    if (!deviceType)
        return;
    // The device type has a catch set of its own inside the one around the document, so its
    // failures are reported with this location.
    StandardCatchSet::Log(DTM_HANDLER_LOCATION(u"CXMLTagFilter_1_2::FilterDeviceType"), GetLogPrefix(),
                          [&] { ApplyDeviceTypeRules(deviceType); });
}

void CXMLTagFilter_1_2::ApplyDeviceTypeRules(IXMLDOMNode* deviceType) const
{
    const _bstr_t label(kDeviceTypeLabel);
    const int level = LOG_LEVEL_INFO;
    RemoveXMLAttribute(deviceType, u"deviceTypeInformationPath", label, level);
    // The attribute goes only when its value is one of the added words: "relay" is removed, a
    // value outside the table stays. The fdt:ClassificationIds element, by contrast, is removed
    // below whatever it holds.
    if (IsOneOf(CXMLUtilities::GetAttributeValue(deviceType, _bstr_t(), u"classificationId", false),
                kAddedClassificationWords))
        RemoveXMLAttribute(deviceType, u"classificationId", label, level);
    RemoveXMLAttribute(deviceType, u"dtmDevTypeID", label, level);
    RemoveXMLAttribute(deviceType, u"dtmDevTypeIDVersion", label, level);
    // The leading dot in this and the following paths keeps the search below the given element. A
    // bare // would start at the document root and reach the other device types of the list too.
    RemoveEach(deviceType, u".//fdt:BusCategories/fdt:BusCategory/fdt:PhysicalLayer", label, level);

    // Exactly one icon stays: the first without a graphic state, else the
    // first icon with its state removed.
    const std::vector<IXMLDOMNodePtr> icons = SelectAll(deviceType, u".//fdt:DeviceIcon");
    // Null when every icon has a state and also when there is no icon; the next test tells the two
    // apart and so keeps front() off an empty list.
    IXMLDOMNodePtr kept = XMLDomCalls::SelectFirst(deviceType, u".//fdt:DeviceIcon[not(@deviceGraphicState)]");
    if (!kept && !icons.empty())
    {
        kept = icons.front();
        // With icons for states 0 and 1, the first is kept and loses its state here, and the
        // second goes below. With states 0, none and 1, the middle one was already chosen and this
        // step is skipped.
        RemoveXMLAttribute(kept, u"deviceGraphicState", label, level);
    }
    for (const IXMLDOMNodePtr& icon : icons)
    {
        // Compares node objects, not contents, so a second icon with the same path is still
        // removed.
        if (icon != kept)
            RemoveXMLElement(icon, label, level);
    }

    // Taking out the container takes its documents with it, so one removal is enough.
    RemoveFirst(deviceType, u".//fdt:DtmDocuments", label, level);
    RemoveEach(deviceType, u".//fdt:DeviceBitmap", label, level);
    RemoveFirst(deviceType, u".//fdt:ClassificationIds", label, level);
    RemoveFirst(deviceType, u".//fdt:DataSetFormats", label, level);
    RemoveFirst(deviceType, u"(.//fdt:DeviceTypeVariants|.//fdt:DeviceTypeVariant)", label, level);
}

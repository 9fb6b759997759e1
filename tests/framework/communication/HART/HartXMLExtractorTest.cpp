// The HART response reader: one table of response documents against their
// data and status or the error they raise, the reads before any document, and
// a failed load that keeps the previous document, and the communication-error
// check on the loaded document.
#include "framework/communication/HART/HartXMLExtractor.h"

#include "HartTestSupport.h"

#include "tests/framework/foundation/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

/// A data-exchange response whose response element holds `content`.
_bstr_t Response(std::u16string_view content,
                 std::u16string_view root = u" xmlns='x-schema:FDTHARTCommunicationSchema.xml'")
{
    // The root text is pasted directly after "<FDT", so it has to be empty or start with a space.
    // The fdt prefix is bound whatever root is passed, which keeps content such as kData
    // well-formed in the cases that change or drop the default namespace.
    return _bstr_t(u"<FDT" + std::u16string(root) +
                   u" xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><DataExchangeResponse communicationReference='r'>" +
                   std::u16string(content) + u"</DataExchangeResponse></FDT>");
}

// The fdt prefix is not declared here, so this fragment parses only inside a document that binds
// it, as Response does.
constexpr const char16_t* kData = u"<fdt:CommunicationData byteArray='0A0B'/>";
// Expected back as {64, CommandResponse, 5}: the device status comes from the outer element and
// the value from its child.
constexpr const char16_t* kCommandResponse = u"<Status deviceStatus='64'><CommandResponse value='5'/></Status>";

// The data is read before the status and outside the lambdas that catch errors, so every row also
// requires that a missing or malformed status leaves GetResponseData usable. The row without a
// status still yields "0A0B", and rows without a data element yield an empty text, not an error.
TEST(HartXMLExtractorTest, ResponseDocuments)
{
    // A row sets either error with details, or comError, or neither. With neither, GetStatus has
    // to succeed and status is compared. In the failing rows status is only a {} placeholder that
    // nothing reads.
    struct Case
    {
        const char* name;
        _bstr_t response;
        std::u16string data;
        HartStatus status;
        int error = 0;                 // a CBaseException's code
        const char16_t* details = u""; // its details
        HRESULT comError = S_OK;       // or a COM error of the status
    };
    // The two rows holding both children fix how kind and value are found. A communication status
    // decides the kind in either order, while the value is that of the first child: 2 when the
    // communication status leads, 3 when the command response leads. The number rows mark the
    // accepted range: 0 and 255 pass, while 256, 300 and -1 overflow and "x" is a type mismatch. A
    // missing attribute or element is reported differently, as a CBaseException whose details are
    // the path that found nothing.
    const Case cases[] = {
        {"data and a command response",
         Response(std::u16string(kData) + kCommandResponse),
         u"0A0B",
         {64, HartStatusKind::CommandResponse, 5}},
        {"no data", Response(kCommandResponse), u"", {64, HartStatusKind::CommandResponse, 5}},
        {"a communication status",
         Response(u"<Status deviceStatus='0'><CommunicationStatus value='130'/></Status>"),
         u"",
         {0, HartStatusKind::CommunicationStatus, 130}},
        {"both, the communication status first",
         Response(u"<Status deviceStatus='1'><CommunicationStatus value='2'/><CommandResponse value='3'/></Status>"),
         u"",
         {1, HartStatusKind::CommunicationStatus, 2}},
        {"both, the command response first",
         Response(u"<Status deviceStatus='1'><CommandResponse value='3'/><CommunicationStatus value='2'/></Status>"),
         u"",
         {1, HartStatusKind::CommunicationStatus, 3}},
        {"the bounds of a byte",
         Response(u"<Status deviceStatus='255'><CommandResponse value='0'/></Status>"),
         u"",
         {255, HartStatusKind::CommandResponse, 0}},
        {"another default namespace",
         Response(std::u16string(kData) + kCommandResponse, u" xmlns='urn:other'"),
         u"0A0B",
         {64, HartStatusKind::CommandResponse, 5}},
        {"no default namespace",
         Response(std::u16string(kData) + kCommandResponse, u""),
         u"0A0B",
         {64, HartStatusKind::CommandResponse, 5}},
        {"no status", Response(kData), u"0A0B", {}, ERR_MISSING_XML_ATTRIBUTE, u"//Status/@deviceStatus"},
        {"an empty status",
         Response(u"<Status deviceStatus='0'/>"),
         u"",
         {},
         ERR_MISSING_XML_ATTRIBUTE,
         u"//Status/CommandResponse"},
        {"a status without value",
         Response(u"<Status deviceStatus='0'><CommandResponse/></Status>"),
         u"",
         {},
         ERR_MISSING_XML_ATTRIBUTE,
         u"//Status/*/@value"},
        {"a value above a byte",
         Response(u"<Status deviceStatus='0'><CommandResponse value='300'/></Status>"),
         u"",
         {},
         0,
         u"",
         DISP_E_OVERFLOW},
        {"a value below zero",
         Response(u"<Status deviceStatus='0'><CommandResponse value='-1'/></Status>"),
         u"",
         {},
         0,
         u"",
         DISP_E_OVERFLOW},
        {"a value that is no number",
         Response(u"<Status deviceStatus='0'><CommandResponse value='x'/></Status>"),
         u"",
         {},
         0,
         u"",
         DISP_E_TYPEMISMATCH},
        {"a device status above a byte",
         Response(u"<Status deviceStatus='256'><CommandResponse value='0'/></Status>"),
         u"",
         {},
         0,
         u"",
         DISP_E_OVERFLOW},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row gets a new extractor, because one that is reused could answer from the document
        // of an earlier row.
        CHartXMLExtractor extractor;
        extractor.LoadXML(c.response);
        EXPECT_EQ(std::u16string(extractor.GetResponseData().view()), c.data);
        // The assignment happens only if GetStatus returns, so an empty optional afterwards proves
        // that it threw.
        std::optional<HartStatus> status;
        // Two nested catchers separate the kinds of error. The inner one turns a COM error into
        // its HRESULT, or S_OK when nothing is raised. A CBaseException passes through it to the
        // outer one and skips the inner comparison, so comError goes unchecked in those rows.
        const std::optional<CBaseException> error = xmltest::Raised(
            [&] { EXPECT_EQ(xmltest::RaisedComError([&] { status = extractor.GetStatus(); }), c.comError); });
        // Rows that succeed and rows that end in a COM error both expect 0 here, so a
        // CBaseException raised in one of them fails the test.
        EXPECT_EQ(error ? error->GetErrorCode() : 0, c.error);
        if (error)
        {
            EXPECT_EQ(std::u16string(error->GetDetails().view()), c.details);
        }
        // For the value 300, for example, error is 0 but comError is DISP_E_OVERFLOW, so the else
        // branch applies and no status may have been handed out.
        if (c.error == 0 && c.comError == S_OK)
            EXPECT_EQ(status, c.status);
        else
            EXPECT_EQ(status, std::nullopt);
    }
}

TEST(HartXMLExtractorTest, ReadsNeedALoadedDocument)
{
    CHartXMLExtractor extractor;
    EXPECT_EQ(xmltest::RaisedCode([&] { (void)extractor.GetStatus(); }), ERR_CLASS_NOT_INITIALIZED);
    EXPECT_EQ(xmltest::RaisedCode([&] { (void)extractor.GetResponseData(); }), ERR_CLASS_NOT_INITIALIZED);
    // The text breaks off inside the root tag. The repeated read after it shows that a failed
    // first load does not count as a load: the extractor still reports that it is not initialised,
    // not an empty result.
    EXPECT_EQ(xmltest::RaisedCode([&] { extractor.LoadXML(u"<FDT"); }), ERR_INVALID_XML_FORMAT);
    EXPECT_EQ(xmltest::RaisedCode([&] { (void)extractor.GetStatus(); }), ERR_CLASS_NOT_INITIALIZED);
}

TEST(HartXMLExtractorTest, ACommunicationErrorIsFoundInTheLoadedDocument)
{
    struct Case
    {
        const char* name;
        _bstr_t response;
        bool error;
    };
    // The match is on the namespace as well as the name. The last row has the same local name and
    // attribute as the one before it but no namespace, and has to give false.
    const Case cases[] = {
        {"a response", Response(std::u16string(kData) + kCommandResponse), false},
        {"an error in the data-types namespace",
         _bstr_t(u"<FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:CommunicationError "
                 u"communicationError='busy' tag='T'/></FDT>"),
         true},
        {"the name without a namespace", _bstr_t(u"<FDT><CommunicationError communicationError='busy'/></FDT>"), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CHartXMLExtractor extractor;
        extractor.LoadXML(c.response);
        EXPECT_EQ(extractor.HasCommunicationError(), c.error);
    }
    // Without a document the check raises an error; answering false would look like a response
    // free of errors.
    CHartXMLExtractor empty;
    EXPECT_EQ(xmltest::RaisedCode([&] { (void)empty.HasCommunicationError(); }), ERR_CLASS_NOT_INITIALIZED);
}

TEST(HartXMLExtractorTest, AFailedLoadKeepsThePreviousDocument)
{
    CHartXMLExtractor extractor;
    extractor.LoadXML(Response(std::u16string(kData) + kCommandResponse));
    const std::optional<CBaseException> error = xmltest::Raised([&] { extractor.LoadXML(u"<FDT><Status"); });
    // Stops the test here when nothing was raised, since the next lines dereference the optional.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->GetErrorCode(), ERR_INVALID_XML_FORMAT);
    // Only the presence of the method's name is required, so the location may carry further text
    // around it.
    EXPECT_NE(std::u16string(error->GetLocation().view()).find(u"CHartXMLExtractor::LoadXML"), std::u16string::npos);
    // Status and data both have to come from the first document, so a load may not replace what is
    // held until the new text has parsed.
    EXPECT_EQ(extractor.GetStatus(), (HartStatus{64, HartStatusKind::CommandResponse, 5}));
    EXPECT_EQ(std::u16string(extractor.GetResponseData().view()), u"0A0B");
}

} // namespace

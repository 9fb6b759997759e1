// The namespace managers: their exact declaration texts and what applying
// them does to a document's "SelectionNamespaces".
#include "framework/foundation/NamespaceManager.h"

#include "tests/framework/foundation/XMLTestSupport.h"

#include <gtest/gtest.h>

namespace {

using xmltest::SelectionNamespaces;

// The order and the blank after every declaration, the last one included, are part of the expected
// text, because it is compared as a whole.
constexpr char kFdtCommon[] = "xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
                              "xmlns:dtmInfo='x-schema:DTMInformationSchema.xml' "
                              "xmlns:appId='x-schema:FDTApplicationIdSchema.xml' "
                              "xmlns:func='x-schema:DTMFunctionsSchema.xml' "
                              "xmlns:ops='x-schema:FDTOperationPhaseSchema.xml' ";

// A manager without declarations leaves the property as it was; one with declarations replaces the
// old value instead of adding to it, so "old" disappears. The FDT-common and null managers accept
// AddNamespace calls but do not change.
TEST(NamespaceManagerTest, ApplyingSetsTheDeclarationsOrLeavesThePropertyAlone)
{
    CNamespaceManager empty;
    CNamespaceManager two;
    two.AddNamespace(u"a", u"u1");
    two.AddNamespace(u"b", u"u2");
    CFdtCommonNamespaceManager fdtCommon;
    fdtCommon.AddNamespace(u"x", u"ignored"); // the set is fixed
    CNullNamespaceManager none;
    none.AddNamespace(u"x", u"ignored");

    // Set before each manager is applied, so that leaving the property alone can be told from
    // clearing it.
    constexpr char kBefore[] = "xmlns:old='urn:before' ";
    struct Case
    {
        const char* name;
        // A reference, so the local managers must outlive the table of cases; the accessors hand
        // out references to process-wide objects.
        const INamespaceManager& manager;
        std::string expected;
    };
    const Case cases[] = {
        {"empty CNamespaceManager", empty, kBefore},
        {"two declarations", two, "xmlns:a='u1' xmlns:b='u2' "},
        {"FDT-common", fdtCommon, kFdtCommon},
        {"process-wide FDT-common", GetFdtCommonNamespaceManager(), kFdtCommon},
        {"null manager", none, kBefore},
        {"process-wide null manager", GetNullNamespaceManager(), kBefore},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new document per case keeps the declarations of one manager out of the next check.
        IXMLDOMDocument2Ptr document = xmltest::Parse(u"<a/>");
        ASSERT_EQ(document->setProperty(_bstr_t(u"SelectionNamespaces"), _variant_t(kBefore)), S_OK);
        c.manager.ApplyTo(document);
        EXPECT_EQ(SelectionNamespaces(document), c.expected);
    }
    EXPECT_EQ(xmltest::U8(two.GetDeclarations()), "xmlns:a='u1' xmlns:b='u2' ");
    EXPECT_EQ(xmltest::U8(fdtCommon.GetDeclarations()), kFdtCommon);
}

// Unescaped, the apostrophe would close the quoted value early, and "&" and "<" would break the
// XML. The second namespace shows that the text after the escaped one stays intact.
TEST(NamespaceManagerTest, ReservedCharactersOfAUriCannotEndItsDeclaration)
{
    CNamespaceManager manager;
    manager.AddNamespace(u"p", u"urn:a'b&c<d");
    manager.AddNamespace(u"q", u"urn:q");
    EXPECT_EQ(xmltest::U8(manager.GetDeclarations()), "xmlns:p='urn:a&apos;b&amp;c&lt;d' xmlns:q='urn:q' ");

    IXMLDOMDocument2Ptr document = xmltest::Parse(u"<a/>");
    manager.ApplyTo(document); // the document accepts the declarations as well-formed
    EXPECT_EQ(SelectionNamespaces(document), xmltest::U8(manager.GetDeclarations()));
}

TEST(NamespaceManagerTest, ApplyingDeclarationsToNoDocumentIsAComError)
{
    // The FDT-common manager does have declarations to set, so it needs a document; a null one
    // surfaces as a COM error carrying E_POINTER.
    EXPECT_EQ(xmltest::RaisedComError([] { GetFdtCommonNamespaceManager().ApplyTo(nullptr); }), E_POINTER);
}

} // namespace

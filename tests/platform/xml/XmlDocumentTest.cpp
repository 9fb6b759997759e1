// The DOM: creation through the class table, node kinds and values, editing
// rules, moves between documents and the lifetime of held nodes.
#include "platform/xml/XmlDocument.h"

#include "XmlTestSupport.h"

using namespace xmltest;

namespace {

// The new element belongs to the document but has no place in its tree until a test inserts it. A
// failed creation is recorded without ending the test.
IXMLDOMElementPtr CreateElement(IXMLDOMDocument2* document, const char16_t* name)
{
    IXMLDOMElementPtr element;
    EXPECT_EQ(document->createElement(_bstr_t(name), &element), S_OK);
    return element;
}

// Lists the names of the direct children in order, joined by commas, so that a test can compare
// kinds and order in one string. Nodes without a name of their own show up as "#text" or
// "#comment".
std::string ChildNames(IXMLDOMNode* node)
{
    std::string names;
    IXMLDOMNodeListPtr children;
    EXPECT_EQ(node->get_childNodes(&children), S_OK);
    // Both conditions are needed for a clean end: nextNode must report S_OK and also hand out a
    // node, because Name is called on it.
    for (IXMLDOMNodePtr child; children->nextNode(&child) == S_OK && child;)
    {
        names += names.empty() ? "" : ",";
        names += Name(child);
    }
    return names;
}

// Lists the attributes as name=value in the order of the map. Namespace declarations are part of
// that map, so they show up here as xmlns:p=urn:p.
std::string AttributeNames(IXMLDOMNode* element)
{
    std::string names;
    IXMLDOMNamedNodeMapPtr attributes;
    EXPECT_EQ(element->get_attributes(&attributes), S_OK);
    LONG length = 0;
    attributes->get_length(&length);
    for (LONG i = 0; i < length; ++i)
    {
        IXMLDOMNodePtr attribute;
        attributes->get_item(i, &attribute);
        names += names.empty() ? "" : ",";
        names += Name(attribute) + "=" + Value(attribute);
    }
    return names;
}

} // namespace

// Covers the state of a document fresh from the class table, then the switch that makes one
// creation fail.
TEST(XmlDocumentTest, TheClassTableGivesEmptyDocumentsAndTheTestSwitchFailsOneCreation)
{
    IXMLDOMDocument2Ptr document = NewDocument();
    ASSERT_TRUE(document);
    IXMLDOMElementPtr root;
    // A missing document element is no error: the call answers S_FALSE and leaves the pointer
    // empty.
    EXPECT_EQ(document->get_documentElement(&root), S_FALSE);
    EXPECT_FALSE(root);
    EXPECT_EQ(Xml(document), "");
    VARIANT_BOOL flag = VARIANT_FALSE;
    document->get_validateOnParse(&flag);
    EXPECT_EQ(flag, VARIANT_TRUE);
    // Asking for the older interface must work on the same object. The raw pointer owns the
    // reference that QueryInterface added, so it is released by hand; a COM interface can be
    // treated as IUnknown for this.
    void* older = nullptr;
    EXPECT_EQ(document->QueryInterface(IID_IXMLDOMDocument, &older), S_OK);
    static_cast<IUnknown*>(older)->Release();

    // The switch is used up by the next creation. The CoCreateInstance call below takes the
    // failure, so the NewDocument call after it has to succeed again. Any creation placed in
    // between would take the failure instead.
    FailNextDOMDocumentCreation();
    IUnknown* created = nullptr;
    EXPECT_TRUE(FAILED(
        CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&created))));
    EXPECT_EQ(created, nullptr);
    EXPECT_TRUE(NewDocument()) << "only the next creation fails";
}

// One small document holds each node kind looked at here. The table covers the two kinds that have
// a namespace, and the checks after it cover the rest through their names.
TEST(XmlDocumentTest, NodeKindsNamesAndValues)
{
    // Text, CDATA section and processing instruction stand side by side without blanks, so that
    // the child list shows each as a separate node and no whitespace text comes between.
    IXMLDOMDocument2Ptr document =
        Parse(u"<?xml version='1.0'?><!--c--><p:r xmlns:p='urn:p' p:a='1'>t<![CDATA[d]]><?pi x?></p:r>");
    struct Case
    {
        const char16_t* query;
        DOMNodeType type;
        const char* name;
        const char* baseName;
        VARTYPE valueType;
    };
    // Both names carry the prefix p, so name and base name differ. The element has no value of its
    // own and gives VT_NULL, although it contains text, whereas the attribute gives a string.
    const Case cases[] = {
        {u"/p:r", NODE_ELEMENT, "p:r", "r", VT_NULL},
        {u"/p:r/@p:a", NODE_ATTRIBUTE, "p:a", "a", VT_BSTR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.query));
        IXMLDOMNodePtr node = Find(document, c.query);
        ASSERT_TRUE(node);
        DOMNodeType type = NODE_INVALID;
        node->get_nodeType(&type);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(Name(node), c.name);
        _bstr_t baseName;
        node->get_baseName(baseName.GetAddress());
        EXPECT_EQ(U8(baseName), c.baseName);
        EXPECT_EQ(NamespaceUri(node), "urn:p");
        _variant_t value;
        node->get_nodeValue(&value);
        EXPECT_EQ(value.vt, c.valueType);
    }

    // The document's children: declaration, comment, element; the element's: text, CDATA, PI.
    EXPECT_EQ(ChildNames(document), "xml,#comment,p:r");
    EXPECT_EQ(ChildNames(DocumentElement(document)), "#text,#cdata-section,pi");
    DOMNodeType type = NODE_INVALID;
    document->get_nodeType(&type);
    EXPECT_EQ(type, NODE_DOCUMENT);
    EXPECT_EQ(Name(document), "#document");
    _variant_t documentValue;
    document->get_nodeValue(&documentValue);
    EXPECT_EQ(documentValue.vt, VT_NULL);
}

// Separates the node value, which elements and documents do not have, from the text property,
// which an element can both read and write.
TEST(XmlDocumentTest, ValuesConvertOnPutAndElementsRefuseThem)
{
    IXMLDOMDocument2Ptr document = Parse(u"<r a='x'>text</r>");
    IXMLDOMNodePtr attribute = Find(document, u"/r/@a");
    // The value arrives as a number and is kept as a string, so reading it back gives "5".
    EXPECT_EQ(attribute->put_nodeValue(_variant_t(LONG{5})), S_OK);
    EXPECT_EQ(Value(attribute), "5");
    EXPECT_EQ(DocumentElement(document)->put_nodeValue(_variant_t(u"v")), E_FAIL);
    EXPECT_EQ(document->put_nodeValue(_variant_t(u"v")), E_FAIL);

    // text reads all descendant text untrimmed; writing it replaces an element's children.
    IXMLDOMDocument2Ptr spaced = Parse(u"<r><a>  one </a><b> two</b></r>");
    _bstr_t text;
    DocumentElement(spaced)->get_text(text.GetAddress());
    // The two blanks in the middle come from two places: one ends "one " and the other begins "
    // two". Trimming either piece, or adding a separator, would change the result.
    EXPECT_EQ(U8(text), "  one  two");
    ASSERT_EQ(DocumentElement(spaced)->put_text(_bstr_t(u"new")), S_OK);
    EXPECT_EQ(Xml(spaced), "<r>new</r>");
}

// Goes through the three ways a node gets its namespace: none from createElement and
// createAttribute, the one passed to createNode, and the one in scope when text is parsed.
TEST(XmlDocumentTest, NamesAndNamespacesOfCreatedNodes)
{
    IXMLDOMDocument2Ptr document = NewDocument();
    // The prefix p is accepted although nothing binds it, and the namespace stays empty instead of
    // the call failing.
    IXMLDOMElementPtr element = CreateElement(document, u"p:x");
    EXPECT_EQ(NamespaceUri(element), "") << "createElement takes no namespace";
    IXMLDOMAttributePtr attribute;
    ASSERT_EQ(document->createAttribute(_bstr_t(u"fdt:tag"), &attribute), S_OK);
    EXPECT_EQ(NamespaceUri(attribute), "");

    struct Case
    {
        _variant_t type;
        const char16_t* name;
        HRESULT expected;
    };
    // Two kinds of refusal are told apart. An unsuitable type, such as 2 or the word "element",
    // gives E_INVALIDARG, while a malformed name gives E_FAIL. Type 1 is accepted as SHORT and as
    // LONG, so callers need not use one exact variant type.
    const Case cases[] = {
        {_variant_t(SHORT{1}), u"p:X", S_OK},        {_variant_t(LONG{1}), u"p:X", S_OK},
        {_variant_t(LONG{2}), u"p:X", E_INVALIDARG}, {_variant_t(u"element"), u"p:X", E_INVALIDARG},
        {_variant_t(LONG{1}), u"p:", E_FAIL},        {_variant_t(LONG{1}), u"a b", E_FAIL},
        {_variant_t(LONG{1}), u"a:b:c", E_FAIL},     {_variant_t(LONG{1}), u"", E_FAIL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.name));
        IXMLDOMNodePtr node;
        EXPECT_EQ(document->createNode(c.type, _bstr_t(c.name), _bstr_t(u"urn:a"), &node), c.expected);
        // A refused call hands out no node, so the namespace can be asked for only after success.
        if (c.expected == S_OK)
        {
            EXPECT_EQ(NamespaceUri(node), "urn:a");
        }
    }
    IXMLDOMElementPtr bad;
    EXPECT_EQ(document->createElement(_bstr_t(u"1x"), &bad), E_FAIL);
    // Setting an attribute applies the same rule for names as creating a node does, so a name with
    // a blank in it cannot get in this way either.
    EXPECT_EQ(element->setAttribute(_bstr_t(u"a b"), _variant_t(u"v")), E_FAIL);

    // Parsed names take their in-scope URI; the default namespace never reaches attributes.
    IXMLDOMDocument2Ptr parsed = Parse(u"<r xmlns='urn:d' xmlns:p='urn:p' a='1' p:b='2'><c/></r>");
    EXPECT_EQ(NamespaceUri(Find(parsed, u"/r/c")), "urn:d");
    EXPECT_EQ(NamespaceUri(Find(parsed, u"/r/@a")), "");
    EXPECT_EQ(NamespaceUri(Find(parsed, u"/r/@p:b")), "urn:p");
}

// Follows one element through replacing, adding and removing, with the full attribute list
// compared after the changes, because the order is what callers see when the document is written.
TEST(XmlDocumentTest, AttributeMapKeepsDocumentThenInsertionOrder)
{
    IXMLDOMDocument2Ptr document = Parse(u"<r b='1' xmlns:p='urn:p' a='2'/>");
    IXMLDOMElementPtr root = DocumentElement(document);
    // The declaration xmlns:p keeps its place between b and a; it is not moved to the front or
    // left out.
    EXPECT_EQ(AttributeNames(root), "b=1,xmlns:p=urn:p,a=2");
    ASSERT_EQ(root->setAttribute(_bstr_t(u"b"), _variant_t(LONG{7})), S_OK);
    ASSERT_EQ(root->setAttribute(_bstr_t(u"c"), _variant_t(u"3")), S_OK);
    EXPECT_EQ(AttributeNames(root), "b=7,xmlns:p=urn:p,a=2,c=3") << "replaced in place, new at the end";

    IXMLDOMAttributePtr replacement;
    ASSERT_EQ(document->createAttribute(_bstr_t(u"a"), &replacement), S_OK);
    replacement->put_nodeValue(_variant_t(u"9"));
    IXMLDOMNamedNodeMapPtr attributes;
    root->get_attributes(&attributes);
    IXMLDOMNodePtr set;
    // Setting a node with the name of an existing attribute puts it in the old one's position: a=9
    // stands third, where a=2 was, and does not move behind c.
    ASSERT_EQ(attributes->setNamedItem(replacement, &set), S_OK);
    EXPECT_EQ(AttributeNames(root), "b=7,xmlns:p=urn:p,a=9,c=3");

    // Removing a missing attribute is answered differently by the two interfaces: the element
    // returns S_OK, while the map returns S_FALSE and an empty node.
    EXPECT_EQ(root->removeAttribute(_bstr_t(u"missing")), S_OK);
    EXPECT_EQ(root->removeAttribute(_bstr_t(u"b")), S_OK);
    IXMLDOMNodePtr removed;
    EXPECT_EQ(attributes->removeNamedItem(_bstr_t(u"missing"), &removed), S_FALSE);
    EXPECT_FALSE(removed);
    EXPECT_EQ(AttributeNames(root), "xmlns:p=urn:p,a=9,c=3");

    // An attribute of another element is not taken.
    IXMLDOMDocument2Ptr other = Parse(u"<o z='1'/>");
    IXMLDOMNodePtr foreign = Find(other, u"/o/@z");
    // The attribute still belongs to the element o, and it is refused rather than moved. Child
    // nodes behave differently: inserting one takes it out of its old place.
    EXPECT_EQ(attributes->setNamedItem(foreign, &set), E_FAIL);
}

// Separates parent from owner. An attribute has an owner document but no parent, a new element has
// no parent until it is inserted, and a document has neither an owner nor an error to report for
// it.
TEST(XmlDocumentTest, ParentsOfTheDifferentKinds)
{
    IXMLDOMDocument2Ptr document = Parse(u"<r a='1'/>");
    IXMLDOMDocument2Ptr owner;
    EXPECT_EQ(document->get_ownerDocument(&owner), S_FALSE);
    EXPECT_FALSE(owner);
    IXMLDOMNodePtr parent;
    ASSERT_EQ(DocumentElement(document)->get_parentNode(&parent), S_OK);
    // Compares the pointers themselves: the parent of the document element must be the very
    // document the test holds, and not a second wrapper around it.
    EXPECT_TRUE(parent == document);
    EXPECT_EQ(Find(document, u"/r/@a")->get_parentNode(&parent), S_FALSE);
    EXPECT_FALSE(parent);
    EXPECT_EQ(CreateElement(document, u"x")->get_parentNode(&parent), S_FALSE);
    EXPECT_EQ(Find(document, u"/r/@a")->get_ownerDocument(&owner), S_OK);
    EXPECT_TRUE(owner == document);
}

// Tries edits that would leave something other than a tree, then checks that the refusals changed
// nothing.
TEST(XmlDocumentTest, EditsThatBreakTheTreeAreRefused)
{
    IXMLDOMDocument2Ptr document = Parse(u"<r><a><b/></a></r>");
    IXMLDOMNodePtr a = Find(document, u"//a");
    IXMLDOMNodePtr b = Find(document, u"//b");
    IXMLDOMAttributePtr attribute;
    document->createAttribute(_bstr_t(u"x"), &attribute);
    IXMLDOMDocument2Ptr otherDocument = NewDocument();

    IXMLDOMNodePtr text;
    // The document parsed here is a temporary, so after this statement the text node is the one
    // thing the test still holds of it.
    Find(Parse(u"<t>x</t>"), u"/t")->get_firstChild(&text);

    struct Case
    {
        const char* what;
        IXMLDOMNodePtr parent;
        IXMLDOMNodePtr child;
    };
    // otherDocument is empty, so text is refused there because of its kind and not because a
    // document element is already present. Placing a below b would make a loop, since b is a child
    // of a.
    const Case cases[] = {
        {"a second document element", document, CreateElement(document, u"second")},
        {"a node into its own subtree", b, a},
        {"a node into itself", a, a},
        {"an attribute as a child", a, attribute},
        {"a document as a child", a, otherDocument},
        {"text at document level", otherDocument, text},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        IXMLDOMNodePtr result;
        EXPECT_EQ(c.parent->appendChild(c.child, &result), E_FAIL);
    }
    EXPECT_EQ(IXMLDOMNodePtr(attribute)->appendChild(CreateElement(document, u"c"), nullptr), E_FAIL)
        << "attributes take no children";
    EXPECT_EQ(Xml(document), "<r><a><b/></a></r>") << "nothing changed";

    IXMLDOMNodePtr old;
    // A node that is not a child is treated as a wrong argument, E_INVALIDARG, unlike the E_FAIL
    // given to edits that would break the tree.
    EXPECT_EQ(a->removeChild(a, &old), E_INVALIDARG) << "not a child";
    // Replacing the document element is no second one.
    IXMLDOMNodePtr replaced;
    // The rule of one document element is judged by the result of the whole edit. Appending n
    // beside r would be refused like the case above, but here r leaves in the same step and is
    // handed back.
    ASSERT_EQ(document->replaceChild(CreateElement(document, u"n"), DocumentElement(document), &replaced), S_OK);
    EXPECT_EQ(Xml(document), "<n/>");
    EXPECT_EQ(Name(replaced), "r");
}

// Inserting a node that already has a place moves it, whether that place is under the same parent,
// elsewhere in the document or in another document.
TEST(XmlDocumentTest, InsertingMovesNodesWithinAndBetweenDocuments)
{
    IXMLDOMDocument2Ptr target = Parse(u"<t><x/></t>");
    IXMLDOMDocument2Ptr source = Parse(u"<s><m a='1'><n/></m></s>");
    IXMLDOMNodePtr moved = Find(source, u"/s/m");
    IXMLDOMNodePtr x = Find(target, u"/t/x");

    IXMLDOMNodePtr result;
    // The reference node travels in a variant as an IUnknown pointer, hence the cast.
    ASSERT_EQ(DocumentElement(target)->insertBefore(moved, _variant_t(static_cast<IUnknown*>(x)), &result), S_OK);
    EXPECT_EQ(Xml(target), "<t><m a=\"1\"><n/></m><x/></t>");
    EXPECT_EQ(Xml(source), "<s/>") << "the node left its old place";
    IXMLDOMDocument2Ptr owner;
    // Asks the grandchild n and not the moved node itself, because a change of owner that stopped
    // at the top of the subtree would go unnoticed there.
    Find(target, u"//n")->get_ownerDocument(&owner);
    EXPECT_TRUE(owner == target) << "the whole subtree is re-owned";
    std::vector<std::string> selected;
    ASSERT_EQ(Select(target, u"//n|//@a", selected), S_OK);
    // The result comes in document order and not in the order of the query: the attribute of m
    // stands before n, although the query names //n first.
    EXPECT_EQ(selected, (std::vector<std::string>{"@a=1", "n"}));

    // Moving within the same parent, and appending with an empty reference.
    ASSERT_EQ(DocumentElement(target)->insertBefore(x, _variant_t(static_cast<IUnknown*>(moved)), &result), S_OK);
    EXPECT_EQ(Xml(target), "<t><x/><m a=\"1\"><n/></m></t>");
    // An empty variant as reference means the end of the list. x is already a child, so it is
    // moved behind m and not added a second time.
    ASSERT_EQ(DocumentElement(target)->insertBefore(x, _variant_t(), &result), S_OK);
    EXPECT_EQ(Xml(target), "<t><m a=\"1\"><n/></m><x/></t>");

    // A document element taken from another document.
    IXMLDOMDocument2Ptr third = NewDocument();
    // Setting the document element of an empty document moves the node as an insertion does, so m
    // disappears from target.
    ASSERT_EQ(third->putref_documentElement(IXMLDOMElementPtr(moved)), S_OK);
    EXPECT_EQ(Xml(third), "<m a=\"1\"><n/></m>");
    EXPECT_EQ(Xml(target), "<t><x/></t>");
}

// Compares both depths of copy, then checks that a copy is detached, has the same owner and can be
// changed without touching the original.
TEST(XmlDocumentTest, ClonesAreDetachedCopiesInTheSameDocument)
{
    IXMLDOMDocument2Ptr document = Parse(u"<r><a k='v'><b/>t</a></r>");
    IXMLDOMNodePtr a = Find(document, u"//a");
    IXMLDOMNodePtr shallow;
    IXMLDOMNodePtr deep;
    // A shallow copy leaves out the children but keeps the attributes, as the output <a k="v"/>
    // shows.
    ASSERT_EQ(a->cloneNode(VARIANT_FALSE, &shallow), S_OK);
    ASSERT_EQ(a->cloneNode(VARIANT_TRUE, &deep), S_OK);
    EXPECT_EQ(Xml(shallow), "<a k=\"v\"/>");
    EXPECT_EQ(Xml(deep), "<a k=\"v\"><b/>t</a>");
    IXMLDOMNodePtr parent;
    EXPECT_EQ(deep->get_parentNode(&parent), S_FALSE);
    IXMLDOMDocument2Ptr owner;
    deep->get_ownerDocument(&owner);
    EXPECT_TRUE(owner == document);
    // The change is made in the copy and read in the original. If the two shared an attribute, the
    // original would now give "changed".
    ASSERT_EQ(Find(deep, u"@k")->put_nodeValue(_variant_t(u"changed")), S_OK);
    EXPECT_EQ(Value(Find(a, u"@k")), "v") << "the copy shares nothing";
}

// Lets the last pointer to a document go while a deep node, an attribute, an element without a
// parent and a child list are still held. Each of them has to go on working.
TEST(XmlDocumentTest, HeldNodesOutliveTheirDocument)
{
    IXMLDOMNodePtr deep;
    IXMLDOMNodePtr attribute;
    IXMLDOMElementPtr detached;
    IXMLDOMNodeListPtr children;
    {
        IXMLDOMDocument2Ptr document = Parse(u"<r><a><b k='v'/></a></r>");
        deep = Find(document, u"//b");
        attribute = Find(document, u"//@k");
        // This element was never put into the tree, so it can reach the document through its owner
        // alone and not by way of a parent.
        detached = CreateElement(document, u"d");
        DocumentElement(document)->get_childNodes(&children);
    }
    // The tree above a held node and its document are still there.
    IXMLDOMNodePtr parent;
    ASSERT_EQ(deep->get_parentNode(&parent), S_OK);
    EXPECT_EQ(Name(parent), "a");
    IXMLDOMDocument2Ptr owner;
    ASSERT_EQ(deep->get_ownerDocument(&owner), S_OK);
    // Reaching the owner through a held node gives back the complete document and not just the
    // branch above that node.
    EXPECT_EQ(Xml(owner), "<r><a><b k=\"v\"/></a></r>");
    EXPECT_EQ(Value(attribute), "v");
    ASSERT_EQ(detached->get_ownerDocument(&owner), S_OK);
    LONG length = 0;
    children->get_length(&length);
    EXPECT_EQ(length, 1);

    // A node removed from a document that is gone, and a reloaded document, keep held nodes too.
    IXMLDOMNodePtr removed;
    ASSERT_EQ(parent->removeChild(deep, &removed), S_OK);
    // Drops the pointers to the upper tree, the document and the list, so that the removed node
    // has to stand without their help.
    parent = nullptr;
    owner = nullptr;
    children = nullptr;
    EXPECT_EQ(Xml(deep), "<b k=\"v\"/>");

    IXMLDOMDocument2Ptr reloaded = Parse(u"<old><kept/></old>");
    IXMLDOMNodePtr kept = Find(reloaded, u"//kept");
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // Loading new text replaces the tree but must not destroy a node somebody holds. The old
    // element stays above it, cut off from the document, which now contains new.
    ASSERT_EQ(reloaded->loadXML(_bstr_t(u"<new/>"), &loaded), S_OK);
    EXPECT_EQ(Xml(kept), "<kept/>");
    EXPECT_EQ(kept->get_parentNode(&parent), S_OK) << "it keeps its detached parent";
    EXPECT_EQ(Name(parent), "old");
}

// Goes beyond reading: the held node is edited after its document has loaded other content and the
// test has let go of it.
TEST(XmlDocumentTest, HeldNodesStayEditableAfterTheirDocumentIsGone)
{
    IXMLDOMNodePtr held;
    {
        IXMLDOMDocument2Ptr document = Parse(u"<r xmlns:p='urn:p'><p:a k='v'/><b/></r>");
        held = Find(document, u"//p:a");
        // The success flag is optional, so null is passed for it.
        document->loadXML(_bstr_t(u"<other/>"), nullptr); // the tree held goes out of the document
    }
    // Its owner makes new nodes beside the old ones, and both read and write as before.
    IXMLDOMDocument2Ptr owner;
    ASSERT_EQ(held->get_ownerDocument(&owner), S_OK);
    // The owner is still the same document, but its content is the newly loaded one; the held tree
    // no longer belongs to what it writes out.
    EXPECT_EQ(Xml(owner), "<other/>");
    IXMLDOMNodePtr added;
    ASSERT_EQ(
        owner->createNode(_variant_t(static_cast<short>(NODE_ELEMENT)), _bstr_t(u"p:c"), _bstr_t(u"urn:p"), &added),
        S_OK);
    // The new node comes from the owner, while the tree it joins has been out of that document
    // since the reload. Appending works because both still have the same owner.
    ASSERT_EQ(held->appendChild(added, nullptr), S_OK);
    ASSERT_EQ(IXMLDOMElementPtr(held)->setAttribute(_bstr_t(u"k"), _variant_t(u"changed")), S_OK);
    // From here on, the checks read the edited tree with the test no longer holding its owner
    // directly.
    owner = nullptr;
    // The declaration of p is written on r. Serialized alone, the held node must repeat it, while
    // the output from the parent below shows it once, on r.
    EXPECT_EQ(Xml(held), "<p:a xmlns:p=\"urn:p\" k=\"changed\"><p:c/></p:a>");
    EXPECT_EQ(NamespaceUri(Find(held, u"p:c")), "urn:p");
    IXMLDOMNodePtr parent;
    ASSERT_EQ(held->get_parentNode(&parent), S_OK);
    EXPECT_EQ(Xml(parent), "<r xmlns:p=\"urn:p\"><p:a k=\"changed\"><p:c/></p:a><b/></r>");
}

// Moves a subtree with its own namespaces into a second document, lets the first one go, and later
// does the same again with a third. Names and queries must not depend on the document a node came
// from.
TEST(XmlDocumentTest, AMovedSubtreeLivesOnInItsNewDocumentAfterTheOldOneIsGone)
{
    // The target binds f but not g. The moved subtree needs both, so its output has to add a
    // declaration for g and must not repeat the one for f.
    IXMLDOMDocument2Ptr target = Parse(u"<t xmlns:f='urn:f'/>");
    IXMLDOMNodePtr detached;
    {
        IXMLDOMDocument2Ptr source =
            Parse(u"<s xmlns:f='urn:f' xmlns:g='urn:g'><f:m g:a='1' b='2'><g:n>text</g:n><!--c--></f:m><k/></s>");
        ASSERT_EQ(DocumentElement(target)->appendChild(Find(source, u"//f:m"), nullptr), S_OK);
        IXMLDOMNodePtr k;
        // Makes a node that has been in the tree and was taken out again. It is what the test
        // still holds of the source once the block ends.
        ASSERT_EQ(Find(source, u"//k")->cloneNode(VARIANT_TRUE, &k), S_OK);
        ASSERT_EQ(DocumentElement(source)->appendChild(k, nullptr), S_OK);
        ASSERT_EQ(DocumentElement(source)->removeChild(k, &detached), S_OK);
    }
    // Names, namespaces, values and queries of the moved nodes are the new document's.
    EXPECT_EQ(Xml(target),
              "<t xmlns:f=\"urn:f\"><f:m xmlns:g=\"urn:g\" g:a=\"1\" b=\"2\"><g:n>text</g:n><!--c--></f:m></t>");
    EXPECT_EQ(NamespaceUri(Find(target, u"//g:n")), "urn:g");
    EXPECT_EQ(NamespaceUri(Find(target, u"//@g:a")), "urn:g");
    std::vector<std::string> selected;
    // Attributes come before the child element, as document order asks, although the query names
    // g:n first. The declaration xmlns:g seen in the output is not selected by @*.
    ASSERT_EQ(Select(target, u"//f:m[@b='2']/g:n|//f:m/@*", selected), S_OK);
    EXPECT_EQ(selected, (std::vector<std::string>{"@g:a=1", "@b=2", "g:n"}));

    // A detached node of the gone document moves in too, and the source's names go with it.
    ASSERT_EQ(DocumentElement(target)->appendChild(detached, nullptr), S_OK);
    // Gives up the test's last pointer to a node that came from the source document; the node
    // itself stays in the target.
    detached = nullptr;
    IXMLDOMNodePtr m;
    ASSERT_EQ(Find(target, u"//f:m")->cloneNode(VARIANT_TRUE, &m), S_OK);
    IXMLDOMDocument2Ptr third = NewDocument();
    // The copy belongs to target and becomes the document element of third, so appending at
    // document level also takes a node over from another document.
    ASSERT_EQ(third->appendChild(m, nullptr), S_OK);
    target = nullptr;
    // With no parent element to bind them, f and g are both declared on f:m now. Compare the
    // output above, where f was bound on t.
    EXPECT_EQ(Xml(third), "<f:m xmlns:f=\"urn:f\" xmlns:g=\"urn:g\" g:a=\"1\" b=\"2\"><g:n>text</g:n><!--c--></f:m>");
    EXPECT_EQ(Dump(third),
              "9:#document({urn:f}f:m[ {urn:g}g:a='1' {}b='2']({urn:g}g:n[](3:#text='text' ) 8:#comment='c' ) )");
}

// Takes one child list at the start and uses it throughout, while the parent is edited, emptied
// and moved to another document. No step fetches a new list for root.
TEST(XmlDocumentTest, LiveChildListsFollowEveryEdit)
{
    IXMLDOMDocument2Ptr document = Parse(u"<r><a/><b/><c/><d/></r>");
    IXMLDOMElementPtr root = DocumentElement(document);
    IXMLDOMNodeListPtr children;
    ASSERT_EQ(root->get_childNodes(&children), S_OK);
    // Reads the list by index from the start and also asks for the position just behind the end,
    // which must answer S_FALSE. Length and items are thus checked against each other at each
    // call.
    auto names = [&children] {
        std::string listed;
        LONG length = 0;
        children->get_length(&length);
        for (LONG i = 0; i < length; ++i)
        {
            IXMLDOMNodePtr item;
            EXPECT_EQ(children->get_item(i, &item), S_OK) << i;
            // The "?" keeps Name from being called on an empty pointer, so a missing item shows up
            // as a wrong string.
            listed += item ? Name(item) : "?";
        }
        IXMLDOMNodePtr past;
        EXPECT_EQ(children->get_item(length, &past), S_FALSE);
        return listed;
    };
    // Fetches a single item, so that the tests can jump about in the list instead of walking
    // through it; "-" stands for no item.
    auto item = [&children](LONG index) {
        IXMLDOMNodePtr node;
        children->get_item(index, &node);
        return node ? Name(node) : std::string("-");
    };
    EXPECT_EQ(names(), "abcd");
    // Jumps back and forth: 2, 1, 3, 0 gives c, b, d, a. A list that remembers where it was last
    // has to find its way in both directions.
    EXPECT_EQ(item(2) + item(1) + item(3) + item(0), "cbda") << "out of order";

    // Each edit shows at once, before and after the item reached last.
    EXPECT_EQ(item(2), "c");
    IXMLDOMNodePtr removed;
    // The list was last read at index 2, which was c. With a gone the items move up by one, so the
    // same index must now give d; a remembered position would still give c.
    ASSERT_EQ(root->removeChild(Find(root, u"a"), &removed), S_OK);
    EXPECT_EQ(item(2), "d");
    EXPECT_EQ(names(), "bcd");
    ASSERT_EQ(root->insertBefore(removed, _variant_t(static_cast<IUnknown*>(Find(root, u"c"))), nullptr), S_OK);
    EXPECT_EQ(names(), "bacd");
    ASSERT_EQ(root->put_text(_bstr_t(u"t")), S_OK);
    EXPECT_EQ(names(), "#text");

    // The parent moves to another document and its children change there.
    IXMLDOMDocument2Ptr other = Parse(u"<o><x/><y/></o>");
    IXMLDOMNodePtr text;
    ASSERT_EQ(root->get_firstChild(&text), S_OK);
    // The new child comes from another document, so one call takes y out of there and removes the
    // text here.
    ASSERT_EQ(root->replaceChild(Find(other, u"/o/y"), text, nullptr), S_OK);
    EXPECT_EQ(names(), "y");
    // The parent itself now changes documents. The list belongs to the parent, not to the
    // document, and must still show y.
    ASSERT_EQ(DocumentElement(other)->appendChild(root, nullptr), S_OK);
    EXPECT_EQ(item(0), "y");
    ASSERT_EQ(root->appendChild(Find(other, u"/o/x"), nullptr), S_OK);
    EXPECT_EQ(names(), "yx");

    // A document's own children, across a reload.
    IXMLDOMNodeListPtr top;
    // The list is taken while the document has no children, because its element was just moved
    // away, and must show the three nodes of the text loaded next.
    ASSERT_EQ(document->get_childNodes(&top), S_OK);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    ASSERT_EQ(document->loadXML(_bstr_t(u"<?pi?><!--c--><n/>"), &loaded), S_OK);
    LONG length = 0;
    top->get_length(&length);
    EXPECT_EQ(length, 3);
    IXMLDOMNodePtr last;
    ASSERT_EQ(top->get_item(2, &last), S_OK);
    EXPECT_EQ(Name(last), "n");
}

// The collection has each URI once, in the order in which the document first brings it up, with
// the element appended last at the end.
TEST(XmlDocumentTest, NamespacesListsDeclaredAndUsedUrisOnce)
{
    IXMLDOMDocument2Ptr document =
        Parse(u"<r xmlns='urn:d' xmlns:p='urn:p' xmlns:u='urn:unused'><p:a p:k='1'/><b xmlns='urn:b'/><c/></r>");
    IXMLDOMNodePtr created;
    // No declaration in the document names urn:created. It reaches the list through the element
    // that uses it, just as urn:unused gets there through its declaration alone.
    document->createNode(_variant_t(LONG{1}), _bstr_t(u"q:e"), _bstr_t(u"urn:created"), &created);
    DocumentElement(document)->appendChild(created, nullptr);

    IXMLDOMSchemaCollectionPtr namespaces;
    ASSERT_EQ(document->get_namespaces(&namespaces), S_OK);
    LONG length = 0;
    namespaces->get_length(&length);
    std::vector<std::string> uris;
    for (LONG i = 0; i < length; ++i)
    {
        _bstr_t uri;
        ASSERT_EQ(namespaces->get_namespaceURI(i, uri.GetAddress()), S_OK);
        uris.push_back(U8(uri));
    }
    // urn:d is used by both r and c, and urn:p by an element and an attribute, yet each is listed
    // once.
    EXPECT_EQ(uris, (std::vector<std::string>{"urn:d", "urn:p", "urn:unused", "urn:b", "urn:created"}));
    _bstr_t outside;
    // The index counts from 0, so the length itself is the first one out of range.
    EXPECT_EQ(namespaces->get_namespaceURI(length, outside.GetAddress()), E_INVALIDARG);
}

// Checks which declarations the property accepts, that it gives them back unchanged, and what they
// mean for a query.
TEST(XmlDocumentTest, SelectionNamespacesIsCheckedAndKept)
{
    IXMLDOMDocument2Ptr document = Parse(u"<r/>");
    const _bstr_t name(u"SelectionNamespaces");
    // Mixes both kinds of quotes, an entity reference and a blank at the end. The value read back
    // must equal this text exactly, so the reference is not expanded and the blank is not trimmed.
    const char16_t* valid = u"xmlns:fdt='x-schema:FDTDataTypesSchema.xml' xmlns:a=\"urn:a&amp;b\" ";
    ASSERT_EQ(document->setProperty(name, _variant_t(valid)), S_OK);
    _variant_t value;
    ASSERT_EQ(document->getProperty(name, &value), S_OK);
    EXPECT_EQ(U8(_bstr_t(value.bstrVal)), Utf16ToUtf8(valid));

    // Each text breaks one rule: the value needs quotes, the name must start with xmlns, a blank
    // must separate two declarations, the entity must be known, the quote must be closed and the
    // prefix must not be empty.
    for (const char16_t* invalid :
         {u"xmlns:fdt=x", u"fdt='x'", u"xmlns:a='u'xmlns:b='v'", u"xmlns:a='&bad;'", u"xmlns:a='u", u"xmlns:='u'"})
    {
        SCOPED_TRACE(Utf16ToUtf8(invalid));
        EXPECT_EQ(document->setProperty(name, _variant_t(invalid)), E_FAIL);
    }
    // A property that is not supported gives E_INVALIDARG, both on setting and on getting, which
    // keeps it apart from the E_FAIL for a bad value.
    EXPECT_EQ(document->setProperty(_bstr_t(u"SelectionLanguage"), _variant_t(u"XPath")), E_INVALIDARG);
    EXPECT_EQ(document->getProperty(_bstr_t(u"Other"), value.GetAddress()), E_INVALIDARG);

    // Declared prefixes still match only as written.
    IXMLDOMDocument2Ptr prefixed = Parse(u"<p:r xmlns:p='urn:r'/>");
    prefixed->setProperty(name, _variant_t(u"xmlns:q='urn:r'"));
    std::vector<std::string> selected;
    // q is bound to the same URI as the p of the document, yet /q:r selects nothing. The query
    // itself succeeds, so the mismatch shows as an empty result and not as an error.
    ASSERT_EQ(Select(prefixed, u"/q:r", selected), S_OK);
    EXPECT_TRUE(selected.empty());
}

// Helpers for the schema cache tests: the fixture schemas, caches made through
// the class table, validating loads with their outcome, and a scratch
// directory for schema files written by a test.
#pragma once

#include "platform/xml/MsXml.h"

#include "platform/com/ErrorDescription.h"
#include "platform/com/Utf.h"

#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace schematest {

inline constexpr std::u16string_view kTypes = u"x-schema:Types.xml";
inline constexpr std::u16string_view kDocument = u"x-schema:Document.xml";

/// A fixture schema of tests/platform/xml/fixtures.
inline std::u16string Fixture(std::string_view name)
{
    return Utf8ToUtf16(std::string(XML_FIXTURES_DIR) + "/" + std::string(name));
}

inline IXMLDOMSchemaCollectionPtr NewCache()
{
    IXMLDOMSchemaCollectionPtr cache;
    EXPECT_EQ(CoCreateInstance(CLSID_XMLSchemaCache30, nullptr, CLSCTX_ALL, IID_IXMLDOMSchemaCollection,
                               reinterpret_cast<void**>(&cache)),
              S_OK);
    return cache;
}

inline HRESULT Add(IXMLDOMSchemaCollection* cache, std::u16string_view namespaceUri, const std::u16string& path)
{
    return cache->add(_bstr_t(namespaceUri), _variant_t(path.c_str()));
}

/// How a validating load ended: line 0 when it succeeded.
struct Outcome
{
    LONG code = 0;
    LONG line = 0;
    LONG linepos = 0;
    std::string reason;
    std::string srcText;
};

/// Loads `text` into `document` with `cache` as its schemas.
inline Outcome Load(IXMLDOMDocument2* document, IXMLDOMSchemaCollection* cache, std::u16string_view text)
{
    EXPECT_EQ(document->putref_schemas(_variant_t(static_cast<IUnknown*>(cache))), S_OK);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->loadXML(_bstr_t(text), &loaded);
    IXMLDOMParseErrorPtr error;
    EXPECT_EQ(document->get_parseError(&error), S_OK);
    Outcome outcome;
    error->get_errorCode(&outcome.code);
    error->get_line(&outcome.line);
    error->get_linepos(&outcome.linepos);
    _bstr_t reason, source;
    error->get_reason(reason.GetAddress());
    error->get_srcText(source.GetAddress());
    outcome.reason = xmltest::U8(reason);
    outcome.srcText = xmltest::U8(source);
    EXPECT_EQ(loaded == VARIANT_TRUE, outcome.code == 0) << outcome.reason;
    return outcome;
}

inline Outcome Load(IXMLDOMSchemaCollection* cache, std::u16string_view text)
{
    return Load(xmltest::NewDocument(), cache, text);
}

// A scratch directory for schema files, removed afterwards.
class SchemaFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_directory = std::filesystem::temp_directory_path() /
                      (std::string("xdr-") + info->name() + "-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(m_directory);
    }
    void TearDown() override { std::filesystem::remove_all(m_directory); }

    /// Writes `text` to `name` (which may hold sub-folders) below the scratch directory.
    std::u16string Write(const std::string& name, const std::string& text)
    {
        std::filesystem::path path = m_directory / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return Utf8ToUtf16(path.string());
    }
    std::u16string Path(const std::string& name) const { return Utf8ToUtf16((m_directory / name).string()); }

    std::filesystem::path m_directory;
};

} // namespace schematest

// CUserInfo: the frame's user-information document and the user level it
// grants.
//
// The framework implementation keeps one and loads the text the frame hands
// in; the user level gates parameter writes and is reported to the user
// interfaces. A document is held only once it parsed, validated and carries
// the user-information namespace, so a rejected text never changes the level.
//
//   CUserInfo info;
//   info.LoadFromXML(frameText);                       // raises CBaseException 526
//   if (info.GetUserLevel() == FdtUserLevel::Observer) ...
#pragma once

#include "framework/foundation/FdtEnums.h"

#include "platform/xml/MsXml.h"

/// Belongs to one DTM instance, which serialises its use; no lock.
class CUserInfo
{
public:
    /// No document.
    CUserInfo() = default;
    virtual ~CUserInfo() = default;
    CUserInfo(const CUserInfo&) = delete;
    CUserInfo& operator=(const CUserInfo&) = delete;

    /// Loads `text` with validation and the FDT-common prefixes and checks the
    /// namespace "x-schema:FDTUserInformationSchema.xml". A text that does not
    /// parse or validate, or a document of another namespace (details: the
    /// URI), raises CBaseException 526 and keeps the earlier document.
    void LoadFromXML(const _bstr_t& text);

    /// The first userLevel attribute of the document; Observer without a
    /// document, without the attribute or for an unknown text.
    FdtUserLevel GetUserLevel() const;

private:
    IXMLDOMDocument2Ptr m_document; // null until a load succeeded
};

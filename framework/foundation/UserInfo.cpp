// Loading the user-information document and reading its user level.
#include "framework/foundation/UserInfo.h"

#include "framework/foundation/NamespaceManager.h"
#include "framework/foundation/StandardCatchSet.h"
#include "framework/foundation/XMLLoader.h"
#include "framework/foundation/XMLUtilities.h"

void CUserInfo::LoadFromXML(const _bstr_t& text)
{
    StandardCatchSet::Rethrow(DTM_HANDLER_LOCATION(u"CUserInfo::LoadFromXML"), [&] {
        // Loading goes into a local document, so the member is untouched while parsing or the
        // namespace check can still fail.
        IXMLDOMDocument2Ptr document;
        GetXMLLoader()->LoadFromString(document, text, true, GetFdtCommonNamespaceManager());
        GetXMLLoader()->CheckNamespace(document, u"x-schema:FDTUserInformationSchema.xml");
        // Must stay the last step: an exception from either call above skips it and the earlier
        // document remains.
        m_document = document;
    });
}

FdtUserLevel CUserInfo::GetUserLevel() const
{
    // Preset to Observer, which is what remains when no document is held.
    FdtUserLevel level = FdtUserLevel::Observer;
    if (m_document)
        FdtEnums::UserLevelFromString(CXMLUtilities::GetNodeValue(m_document, u"//@userLevel", false), level);
    return level;
}

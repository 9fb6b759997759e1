// Fuzz target: CUserInfo::LoadFromXML, the frame's user-information document,
// validated against the fixture user-information schema.
//
// Promises checked: a text fails only with CBaseException 526 and then keeps
// the earlier document and its user level; a text that loads gives one of the
// four user levels.
#include "FuzzSupport.h"

#include "framework/foundation/BaseException.h"
#include "framework/foundation/UserInfo.h"
#include "framework/foundation/XMLLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool schemas = GetXMLLoader()->AddSchemas(_bstr_t(DTM_FUZZ_FOUNDATION_FIXTURES "/userinfo"),
                                                           {u"FDTUserInformationSchema.xml"});
    FUZZ_CHECK(schemas, "the user-information schema does not load");

    CUserInfo info;
    info.LoadFromXML(u"<FDT xmlns='x-schema:FDTUserInformationSchema.xml' userLevel='maintenance'/>");
    FUZZ_CHECK(info.GetUserLevel() == FdtUserLevel::Maintenance, "the fixed user information gives another level");
    try
    {
        info.LoadFromXML(_bstr_t(fuzz::TextOf(data, size)));
    }
    catch (const CBaseException& e)
    {
        FUZZ_CHECK(e.GetErrorCode() == ERR_INVALID_XML_FORMAT, "a user information fails with another error");
        FUZZ_CHECK(info.GetUserLevel() == FdtUserLevel::Maintenance, "a refused user information changes the level");
        return 0;
    }
    const FdtUserLevel level = info.GetUserLevel();
    FUZZ_CHECK(level == FdtUserLevel::Observer || level == FdtUserLevel::Operator ||
                   level == FdtUserLevel::Maintenance || level == FdtUserLevel::PlanningEngineer,
               "a user information gives a level outside the four");
    return 0;
}

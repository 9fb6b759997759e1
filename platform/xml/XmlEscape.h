// EscapeXmlAttribute: an attribute value written into literal XML text.
//
// The five markup characters become entity references, so the value may stand
// between either kind of quote; every other character, NUL included, stays as
// it is. The one escape of the documents the DTM and the test kit write as
// text (the serializer of the XML stand-in has its own rules). Any thread.
//
//   text += u" tag='" + EscapeXmlAttribute(tag) + u"'";   // a'b -> a&apos;b
#pragma once

#include "platform/PlatformApi.h"

#include <string>
#include <string_view>

/// `value` with &, <, >, ' and " written as &amp; &lt; &gt; &apos; &quot;.
DTM_PLATFORM_API std::u16string EscapeXmlAttribute(std::u16string_view value);

// ExpatFloor: the anchor of the XML benchmarks: expat parsing a text with a
// handler for every event the stand-in's loader takes, each doing nothing (the
// floor of any DOM built on a parser). Any benchmark may call it.
//
//   Check(ExpatFloor::Parse(utf8), "expat does not parse the document");
#pragma once

#include <string_view>

namespace ExpatFloor {

/// Parses `utf8` in one piece; false when expat refuses it.
bool Parse(std::string_view utf8);

} // namespace ExpatFloor

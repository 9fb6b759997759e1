// The documents the transmitter device part carries in the library: the
// localisation (English and German), the functions template with the one
// offline-parameterisation function, and the DTM information template. The
// device class loads them from its hooks. Constant texts, any thread.
#pragma once

#include <string_view>

namespace DeviceDocuments {

/// The localisation document: languages 1033 (en) and 1031 (de), key FunctionName1.
extern const std::u16string_view kLocalization;
/// The functions template: "OfflineParameterize", function id 2.
extern const std::u16string_view kFunctions;
/// The DTM information template with its stylesheet instruction and one empty device type.
extern const std::u16string_view kInformationTemplate;

/// The function id of the offline parameterisation, the user interface.
inline constexpr long kUserInterfaceFunctionId = 2;
/// The test function: not in the functions document, handled by the function hook.
inline constexpr long kTestFunctionId = 1;

} // namespace DeviceDocuments

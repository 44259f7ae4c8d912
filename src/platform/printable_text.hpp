#pragma once
#include <string>
#include <string_view>

namespace ravelpix {

// Bytes of a file as a message may quote them: UTF-8 text as it is, control characters
// and bytes that are no UTF-8 as \xHH, so that no quoted file can move a terminal's cursor
// or change its colours.
std::string printable(std::string_view bytes);

} // namespace ravelpix

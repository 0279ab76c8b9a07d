// How the host writes numbers and texts in its reports and traces.
#pragma once

#include <string>
#include <string_view>

#include "world.h"

namespace dv::engine {

// Shortest text that reads back as the same double: "5", "-2.5", "1e+300".
std::string FormatNumber(double value);
// Text in double quotes; quotes, backslashes and bytes outside printable ASCII escaped.
std::string QuoteText(std::string_view text);
// A variable's value as the report shows it: a number, or quoted text.
std::string FormatValue(const Value& value);

}  // namespace dv::engine

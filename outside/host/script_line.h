// How the engine reads a script line such as
//   #PutEnemy("goblin.ene", x!, 3, 1)
//
// - The command name is what follows the optional leading blanks and one "#",
//   up to the first "(" or blank, with A-Z lower-cased.
// - The argument list is the text after the first "(" up to the ")" that
//   closes it; "(" and ")" inside double quotes do not count, and nested pairs
//   are kept whole. Without a closing ")" the list runs to the end of the line;
//   without "(" it is empty.
// - Arguments are split at commas that are neither inside double quotes nor
//   inside nested parentheses, and trimmed of blanks. A blank list has no
//   arguments; otherwise there is one more argument than splitting commas,
//   so "a," has two arguments, the second empty. An unclosed quote runs to the
//   end of the list. Quotes are kept: stripping them is the caller's business.
// - An argument is a number ("num", kArgNum) when it names a numeric variable (ends
//   with "!") or is a decimal number: optional sign, digits with at most one
//   ".", at least one digit. Everything else is text ("lit", kArgLit): a quoted
//   literal, a name ending with "$", a bare word, an empty argument.
//
// Every function takes any bytes and runs in time linear in its input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host_services.h"

namespace dv::engine {

bool IsBlank(char c);
std::string_view TrimBlanks(std::string_view text);

std::string ParseCommandName(std::string_view line);
std::string ParseArgumentList(std::string_view line);
std::size_t CountArguments(std::string_view list);
// Argument n counted from 1; empty when the list has no such argument.
std::string ArgumentAt(std::string_view list, long long n);
int32_t ArgumentType(std::string_view argument);  // kArgNum or kArgLit
bool IsDecimalNumber(std::string_view text);

// One double quote dropped from each end, if there.
std::string_view StripQuotes(std::string_view text);
std::string LowerAscii(std::string_view text);

}  // namespace dv::engine

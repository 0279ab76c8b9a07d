/*
 * Splits script lines into a command name and arguments, and classifies the arguments.
 * ParseArgumentList cuts out the text between the outer parentheses; CountArguments and ArgumentAt
 * then walk that list through ForEachArgument, so both split it alike. Quotes and nested
 * parentheses shield commas in this walk. No state is kept between calls.
 */
#include "script_line.h"

namespace dv::engine {
namespace {

// Calls visit(piece) for each argument of the list until it answers false.
template <typename Visit>
void ForEachArgument(std::string_view list, Visit visit) {
  // A blank list has no arguments, but an empty piece between commas counts: "a,,b" has three.
  if (TrimBlanks(list).empty()) return;
  bool quoted = false;
  std::size_t depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    char c = list[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // A stray ")" must not take the unsigned depth below zero, which would stop later commas
      // from splitting.
      if (depth > 0) --depth;
    } else if (c == ',' && depth == 0) {
      if (!visit(TrimBlanks(list.substr(start, i - start)))) return;
      start = i + 1;
    }
  }
  // The last piece has no comma after it. For "a,b",f(1,2),3 the pieces are "a,b" then f(1,2) then
  // 3.
  visit(TrimBlanks(list.substr(start)));
}

}  // namespace

// Fixed comparisons keep the locale out and accept bytes above ASCII, which isspace may not as
// negative chars.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string ParseCommandName(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i < line.size() && line[i] == '#') ++i;
  std::size_t end = i;
  while (end < line.size() && line[end] != '(' && !IsBlank(line[end])) ++end;
  return LowerAscii(line.substr(i, end - i));
}

std::string ParseArgumentList(std::string_view line) {
  std::size_t open = line.find('(');
  if (open == std::string_view::npos) return {};
  std::size_t start = open + 1;
  bool quoted = false;
  // Starts at 1 for the parenthesis already passed: "#Foo(a, (b)) x" gives "a, (b)".
  std::size_t depth = 1;
  for (std::size_t i = start; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == '(') {
      ++depth;
    } else if (!quoted && c == ')' && --depth == 0) {
      return std::string(line.substr(start, i - start));
    }
  }
  // Without a closing parenthesis the rest of the line is the list.
  return std::string(line.substr(start));
}

std::size_t CountArguments(std::string_view list) {
  std::size_t count = 0;
  ForEachArgument(list, [&](std::string_view) {
    ++count;
    return true;
  });
  return count;
}

// Counts from 1; a position below 1 or past the end gives empty text, the same as an empty
// argument.
std::string ArgumentAt(std::string_view list, long long n) {
  std::string found;
  if (n < 1) return found;
  long long index = 0;
  ForEachArgument(list, [&](std::string_view piece) {
    if (++index < n) return true;
    found = piece;
    return false;
  });
  return found;
}

// Accepts "5", "-2.5", ".5" and "5."; rejects "", "+", "." and "1e5", since at least one digit and
// no exponent is required.
bool IsDecimalNumber(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  bool digits = false;
  bool point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

// Tests in the same order as EvaluateArgument, so the reported type agrees with the value's kind.
int32_t ArgumentType(std::string_view argument) {
  std::string_view text = TrimBlanks(argument);
  if (text.empty() || text.front() == '"') return kArgLit;
  if (text.back() == '!') return kArgNum;
  if (text.back() == '$') return kArgLit;
  return IsDecimalNumber(text) ? kArgNum : kArgLit;
}

std::string_view StripQuotes(std::string_view text) {
  if (!text.empty() && text.front() == '"') text.remove_prefix(1);
  // Each end is tested separately: an unclosed "abc loses its one quote, and a lone quote becomes
  // empty text.
  if (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return text;
}

}  // namespace dv::engine

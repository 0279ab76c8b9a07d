// Compile-time proof that a function, or a function-pointer type, uses the
// stdcall convention that every export and every service table of this
// system speaks. On 32-bit x86 the convention is part of the function type,
// so a mismatch fails the build here instead of unbalancing the stack at run
// time; 64-bit Windows and the native builds have one convention, and every
// check holds there.
#pragma once

#include <type_traits>

namespace dv {

template <class F>
struct IsStdcall : std::false_type {};

#if defined(_WIN32)
template <class R, class... A>
struct IsStdcall<R(__stdcall*)(A...)> : std::true_type {};
#else
template <class R, class... A>
struct IsStdcall<R (*)(A...)> : std::true_type {};
#endif

// True for stdcall functions and pointers to them alike.
template <class F>
inline constexpr bool kIsStdcall = IsStdcall<std::decay_t<F>>::value;

template <class... F>
inline constexpr bool kAllStdcall = (kIsStdcall<F> && ...);

}  // namespace dv

// The message catalogue: every text the component shows or raises, in
// Spanish (identifiers 1..84 for the run's messages, 90 on for what a run
// reports, 101 on for the texts of the library's own errors, named in
// message_numbers.h) and English (the same plus 1000). GetMessage answers in
// the language of the process-wide base that the control sets; the base is 0
// (Spanish) until a control is created. UTF-8 throughout.
#pragma once

#include <cstdint>
#include <string>

namespace dbupdate {

inline constexpr int32_t kSpanishBase = 0;
inline constexpr int32_t kEnglishBase = 1000;

// The text of entry LanguageBase() + n. Throws Error 6 when the identifier
// leaves the 16-bit range and Error 326 (naming the identifier) when the
// catalogue has no such entry; there is no fallback to the other language.
std::string GetMessage(int32_t n);

// Stores base as the language of every later lookup, for all controls.
// No check of its own: the control's Language put checks first.
void SetLanguageBase(int32_t base);
int32_t LanguageBase();

}  // namespace dbupdate

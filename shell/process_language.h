// The language of the process's own native parts. The window's GTK and
// WebKit parts (the file dialogs, the date pop-up, the toolkit's messages)
// speak Turkish whatever the desktop's locale, as the page does; what the
// process reads and writes follows no locale at all.
#pragma once

#include <string>
#include <vector>

namespace ov {

struct ProcessLanguage {
  // A Turkish locale was found: month and weekday names, and the first day
  // of the week, are Turkish too. Without one they stay the desktop's.
  bool turkish_dates = false;
};

// Takes the locale from the environment as a toolkit would, then: numbers
// are formatted and read as in the C locale (under a Turkish locale "%.6f"
// would write a decimal comma); a character set that is not UTF-8 (the plain
// C locale) becomes C.UTF-8's, which keeps ASCII's letter cases; dates and
// messages come from tr_TR.UTF-8 where the system has it; and the message
// language is Turkish (LANGUAGE, which the web processes inherit; gettext
// heeds it only outside the plain C locale, so messages are in C.UTF-8 at
// the least). Call once, first thing in main, before any other thread runs
// and before the toolkit starts (with its own setlocale turned off).
ProcessLanguage use_turkish_for_own_parts();

// The environment for a program started for the user (the browser): the
// process's own, with the desktop's message language put back.
std::vector<std::string> user_program_environment();

}  // namespace ov

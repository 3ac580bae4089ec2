#pragma once
// The session's language for this run, for the native side and the pages alike.

namespace lumbrex::app {

// Picks the catalog from LANGUAGE, LC_ALL, LC_MESSAGES and LANG and turns it on. First thing in
// main, before any text is made or any other thread exists.
void use_session_language();

}  // namespace lumbrex::app

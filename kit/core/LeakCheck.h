#pragma once
// Leak checks (AddressSanitizer builds) and the GL driver.
//
// The driver is loaded with the first GL context and unloaded when the
// window system ends, before the leak check runs at exit. The blocks its
// globals still pointed at then look leaked, and the check cannot even name
// the library that made them, as it is gone. Kept loaded to the end, its
// globals stay roots of the check, and what a library truly leaks is
// reported under its own name, which the suppressions file can match.

namespace kit {

// In a leak-checked build, keeps every shared library loaded now loaded
// until the process ends; elsewhere it does nothing. Called once a GL
// context exists, so that the driver is among them.
void keepLibrariesLoadedForLeakCheck();

}  // namespace kit

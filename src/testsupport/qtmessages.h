#pragma once

// Makes every Qt warning, critical or fatal message a failure of the running test (the
// message is still printed). Debug and info messages only print, and so do the headless
// platform's notes on features it lacks. Installed by both test mains.
namespace re50test {

void failTestsOnQtWarnings();

} // namespace re50test

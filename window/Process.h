#pragma once

namespace tolvar {

// The process as the system around it treats it, each platform in its own file.
//
// Run once before the game exists and before the library opens anything (tolvar::play): on
// POSIX, standard descriptors that are closed are opened on /dev/null, so that no connection
// or file the library opens takes the log's place; SIGPIPE is ignored, so a log reader gone
// loses the log, never the game; SIGTERM, SIGINT and SIGHUP ask for the end. On Windows the
// console's Ctrl+C, Ctrl+Break, close, logoff and shutdown ask for it. In a browser nothing.
void preparePlatformProcess();

// Asks the game to end as the window's close button does. Safe in a signal handler.
void requestEnd();
// True once the system asked the process to end: the window reads it with its close button.
bool endRequested();

}  // namespace tolvar

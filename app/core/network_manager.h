#pragma once

class QNetworkAccessManager;

namespace net {

// A network manager for the program's lifetime, deleted when the application object is
// destroyed, before anything else of it goes. A manager left to outlive the application keeps
// its HTTP thread running after it, and a request still on the wire then delivers its events
// into a torn-down application (a crash at exit, after every sale was already safe).
// Call on the window's thread.
QNetworkAccessManager* newManager();

}  // namespace net

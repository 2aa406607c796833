#pragma once

// The ways the answer to a write is lost after the store acted on it, for the tests of what a
// screen shows then: the store holds the record, the program never learns it.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fakestore/server.h"

namespace harness {

struct LostAnswer {
    const char* name;
    std::function<fakestore::Response()> instead;  // what reaches the program
};

inline std::vector<LostAnswer> lostAnswers() {
    return {
        {"the connection closed once the store had acted",
         [] {
             fakestore::Response closed;
             closed.drop = true;
             return closed;
         }},
        {"a gateway's time-out page came instead of the answer",
         [] {
             return fakestore::Response::text("<html><body><h1>504 Gateway Time-out</h1></body></html>", 504,
                                              "text/html");
         }},
    };
}

// From now on the store acts on every `method` request to a path matching `pathPattern`, and
// the program gets what `way` gives instead of the answer.
inline void loseAnswers(fakestore::Server& server, std::string method, std::string pathPattern, const LostAnswer& way) {
    server.after(std::move(method), std::move(pathPattern),
                 [instead = way.instead](const fakestore::Request&, fakestore::Response) { return instead(); });
}

}  // namespace harness

#pragma once

// Everything a test or tool needs to run the fake store service.
#include "fakestore/seeded_store.h"
#include "fakestore/self_signed_cert.h"
#include "fakestore/server.h"

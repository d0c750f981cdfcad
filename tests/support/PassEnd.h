// For the benchmarks that drive the program: a pass runs on its worker while
// the caller goes on, so the caller waits for its end before timing it.
#pragma once

namespace tessaly {
class TSession;
}

namespace tessaly::test {

// Runs the event loop until the pass that runs, if any, has ended; whether it
// ended well.
bool RunUntilPassEnds(TSession& session);

}  // namespace tessaly::test

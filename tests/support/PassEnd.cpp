/*
 * Turns a session's end-of-pass signals into a blocking wait with a yes-or-no result.
 */
#include "PassEnd.h"

#include <QEventLoop>

#include "app/session/Session.h"

namespace tessaly::test {

bool RunUntilPassEnds(TSession& session) {
  // With no pass running, the loop below could wait for a signal that does not come.
  if (!session.PassRunning()) return true;
  bool failed = false;
  QEventLoop loop;
  QObject::connect(&session, &TSession::passFinished, &loop, &QEventLoop::quit);
  QObject::connect(&session, &TSession::passFailed, &loop, [&] {
    failed = true;
    loop.quit();
  });
  loop.exec();
  return !failed;
}

}  // namespace tessaly::test

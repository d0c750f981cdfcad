/*
 * Drives SaveFileSafely against real files, links, FIFOs and devices, then checks what is on disk
 * afterwards. The usual path is to put known old bytes in a TempDir, save new bytes through a
 * sink, and compare the target's text, the entries around it and any dot-named leftovers.
 * Redirected output, size limits, signal handlers and death by signal are tried in a forked child,
 * which reports through its wait status. The working folder and the umask are changed in the test
 * process itself, so the tests that touch them put them back.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <stdexcept>
#include <thread>

#include "../TestSupport.h"
#include "platform/Error.h"
#include "platform/SafeFile.h"

using namespace tessaly;
using namespace tessaly::test;
namespace fs = std::filesystem;

namespace {

const std::string kOld = "the old contents";

// Since 7 and 26 share no factor, the pattern runs through all 26 letters before it repeats: a, h,
// o, v, then 28 % 26 = 2 gives c. Lost, repeated or shifted bytes therefore show up in a
// comparison unless the shift is a multiple of 26.
std::string NewBytes(std::size_t n = 600) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i * 7 % 26);
  return s;
}

// Hands over all bytes in a single Write. Errors pass straight through to the caller, and tests
// that need a pause or a failure midway call SaveFileSafely with a producer of their own.
void Save(const std::string& name, const std::string& bytes) {
  SaveFileSafely(name, [&](IFileSink& sink) { sink.Write(bytes.data(), bytes.size()); });
}

std::string Text(const std::string& path) {
  const std::vector<std::uint8_t> b = ReadFile(path);
  return {b.begin(), b.end()};
}

void Put(const std::string& path, const std::string& text) { WriteFile(path, {text.begin(), text.end()}); }

// Every entry under dir with its kind (and a link's target): a save changes none of them.
std::map<std::string, std::string> Kinds(const fs::path& dir) {
  // A sorted map, because directory iteration has no fixed order and the tests compare two of
  // these listings.
  std::map<std::string, std::string> kinds;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // symlink_status looks at the link itself. Following it would report the target's kind, and a
    // link replaced by a regular file would go unnoticed.
    const fs::file_status s = e.symlink_status();
    // Keys are relative to dir, so that they can be matched with names such as "sub/deep/c.bmp" in
    // the table of cases.
    kinds[e.path().lexically_relative(dir).string()] =
        fs::is_symlink(s) ? "link to " + fs::read_symlink(e.path()).string() : std::to_string(int(s.type()));
  }
  return kinds;
}

// A name the save left behind: every temporary file starts with '.'.
std::string LeftOver(const fs::path& dir) {
  // Gives the path and not just a yes or no, so that a failed comparison with "" prints which file
  // was left.
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string()[0] == '.') return e.path().string();
  return "";
}

// Repeats whole units and pads with 'x', so a multi-byte character is not cut. With the two-byte
// unit and 255 bytes, 127 units make 254 bytes and one 'x' fills the rest. The unit must not be
// empty, or the loop would not end.
std::string LongName(const std::string& unit, std::size_t bytes) {
  std::string s;
  while (s.size() + unit.size() <= bytes) s += unit;
  return s + std::string(bytes - s.size(), 'x');
}

// The effective user counts here, since file permissions are checked against it.
bool IsRoot() { return ::geteuid() == 0; }

// Runs body in a child process and gives its wait status.
template <class F>
int InChild(F body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // An exception that left this block would unwind into the child's copy of the test runner and
    // run tests there. _exit also skips exit handlers and the flushing of stdio buffers copied
    // from the parent.
    try {
      body();
    } catch (...) {
      ::_exit(90);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The raw status, not the exit code: 0 means a normal exit with code 0, while an escaped
  // exception gives 90 * 256 = 23040 on Linux. Callers can thus test for success by comparing with
  // 0.
  return status;
}

}  // namespace

// Each row builds its target in a fresh folder, and one loop body checks them all: the error text,
// the entries before and after, and the bytes in the holder file.
TEST(SaveFileSafely, EveryKindOfTarget) {
  struct Case {
    const char* what;
    std::function<std::string(const TempDir&)> make;  // builds the target, gives the name to save to
    // Empty when the case has no file whose bytes can be checked, as with a device, a folder or a
    // loop of links.
    std::string holder;   // the file that holds the new bytes after, the old ones after a failure
    std::string reason;   // the system's reason when the save fails
    bool asUser = false;  // permissions do not hold back root
  };
  // 255 bytes is the usual limit for one name on Linux file systems, so a temporary name made by
  // adding to the target's name would be too long.
  const std::string name255 = LongName("x", 255), utf8Name255 = LongName("\xc3\xa9", 255);
  const Case cases[] = {
      {"new file", [](const TempDir& d) { return d.File("new.bmp"); }, "new.bmp", ""},
      {"regular file", [](const TempDir& d) { return Put(d.File("a.bmp"), kOld), d.File("a.bmp"); }, "a.bmp", ""},
      {"name relative to the working folder",
       [](const TempDir& d) {
         // Changes the folder of the whole test process; the loop below goes back to workingFolder
         // after the checks.
         fs::current_path(d.Path());
         return std::string("relative.bmp");
       },
       "relative.bmp", ""},
      {"link",
       [](const TempDir& d) {
         Put(d.File("a.bmp"), kOld);
         // A relative link target is resolved from the link's own folder, not from the working
         // folder, which is elsewhere in this case.
         fs::create_symlink("a.bmp", d.File("l.bmp"));
         return d.File("l.bmp");
       },
       "a.bmp", ""},
      {"chain of relative and absolute links into another folder",
       [](const TempDir& d) {
         fs::create_directories(d.File("sub/deep"));
         Put(d.File("sub/deep/c.bmp"), kOld);
         fs::create_symlink(d.File("sub/deep/c.bmp"), d.File("b.bmp"));
         // The path to follow is sub/l.bmp, then ../b.bmp seen from sub, which is b.bmp at the
         // top, then the absolute path of sub/deep/c.bmp. Only that last file may change; both
         // links must stay.
         fs::create_symlink("../b.bmp", d.File("sub/l.bmp"));
         return d.File("sub/l.bmp");
       },
       "sub/deep/c.bmp", ""},
      {"dangling link",
       [](const TempDir& d) {
         // The save has to create missing.bmp through the link and leave l.bmp a link.
         fs::create_symlink("missing.bmp", d.File("l.bmp"));
         return d.File("l.bmp");
       },
       "missing.bmp", ""},
      {"255-byte name", [&](const TempDir& d) { return Put(d.File(name255), kOld), d.File(name255); }, name255, ""},
      {"255-byte name of two-byte characters", [&](const TempDir& d) { return d.File(utf8Name255); }, utf8Name255, ""},
      {"character device", [](const TempDir&) { return std::string("/dev/null"); }, "", ""},
      {"device that is full", [](const TempDir&) { return std::string("/dev/full"); }, "", "No space left on device"},
      {"folder", [](const TempDir& d) { return fs::create_directory(d.File("f")), d.File("f"); }, "", "Is a directory"},
      {"missing folder", [](const TempDir& d) { return d.File("no/such.bmp"); }, "", "No such file or directory"},
      {"loop of links",
       [](const TempDir& d) {
         fs::create_symlink("b", d.File("a"));
         fs::create_symlink("a", d.File("b"));
         return d.File("a");
       },
       "", "Too many levels of symbolic links"},
      {"read-only folder",
       [](const TempDir& d) {
         fs::create_directory(d.File("ro"));
         Put(d.File("ro/a.bmp"), kOld);
         // Set last, because a.bmp could not be created in a folder without write permission. The
         // file itself stays writable, so the refusal comes from the folder alone.
         fs::permissions(d.File("ro"), fs::perms(0555));
         return d.File("ro/a.bmp");
       },
       "ro/a.bmp", "Permission denied", true},
  };
  const std::string bytes = NewBytes();
  // Remembered before the first case runs, as one of them moves into its own folder.
  const fs::path workingFolder = fs::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Skipped before dir is made, so there are no permissions to restore for this case.
    if (c.asUser && IsRoot()) continue;
    TempDir dir;
    const std::string name = c.make(dir);
    // Asked after make and before the save; it tells a replaced file from one that the save
    // creates.
    const bool existed = !c.holder.empty() && fs::exists(dir.File(c.holder));
    const auto before = Kinds(dir.Path());
    // Stays empty when nothing is thrown, so the single comparison below covers success and
    // failure alike.
    std::string reason;
    try {
      Save(name, bytes);
    } catch (const EPlatformError& e) {
      // The message carries the name as it was given, even where a link leads to another file.
      EXPECT_EQ(e.Message(), "Cannot create file " + name);
      reason = e.Reason();
    }
    EXPECT_EQ(reason, c.reason);
    auto after = Kinds(dir.Path());
    // A newly created file is the one difference allowed. For the dangling link, after holds l.bmp
    // and missing.bmp while before holds only l.bmp, so missing.bmp is taken out before comparing.
    if (!existed && c.reason.empty()) after.erase(c.holder);
    EXPECT_EQ(after, before);
    EXPECT_EQ(LeftOver(dir.Path()), "");
    if (!c.holder.empty()) {
      EXPECT_EQ(Text(dir.File(c.holder)), c.reason.empty() ? bytes : kOld);
    }
    // Has to happen before dir goes out of scope, so that the process does not stay in a folder
    // that is being removed.
    fs::current_path(workingFolder);
    // Entries can be removed only from a writable folder, so the 0555 set by the read-only case is
    // undone before the folder is cleared up.
    if (fs::exists(dir.File("ro"))) fs::permissions(dir.File("ro"), fs::perms::owner_all);
  }
  // A save run as root that renamed a new file over the name would have turned the device into a
  // regular file.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(SaveFileSafely, DevicesAndFifosAreWrittenWhereTheyAre) {
  TempDir dir;
  const std::string bytes = NewBytes(300000);  // more than a pipe holds at once
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  std::string received;
  // The reader must run before the save starts: opening a FIFO for writing waits for a reader, and
  // a write larger than the pipe's room waits until someone drains it.
  std::thread reader([&] { received = Text(dir.File("fifo")); });
  Save(dir.File("fifo"), bytes);
  // received belongs to the reader thread until this join; reading it earlier would be a race.
  reader.join();
  EXPECT_EQ(received, bytes);
  EXPECT_TRUE(fs::is_fifo(dir.File("fifo")));

  // Device 1, 3 is the null device on Linux. Making one inside dir lets LeftOver search the very
  // folder the device is in. The skip comes here so that the FIFO part has already run for every
  // user.
  if (::mknod(dir.File("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) GTEST_SKIP() << "no mknod: not root";
  Save(dir.File("null"), bytes);
  EXPECT_TRUE(fs::is_character_file(dir.File("null")));
  EXPECT_EQ(LeftOver(dir.Path()), "");
}

TEST(SaveFileSafely, StandardOutputAsTarget) {
  TempDir dir;
  const std::string bytes = NewBytes(100000);
  // Standard output a pipe: the bytes come through it.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  std::string received;
  // Started before the child, because InChild waits for the child to end and 100000 bytes exceed
  // the default pipe size of 65536. Without a reader both processes would wait for ever.
  std::thread reader([&] {
    char buf[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) received.append(buf, static_cast<std::size_t>(n));
  });
  int status = InChild([&] {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    // /dev/stdout leads to the descriptor of the process that opens it, so the save has to run in
    // the child whose output was redirected.
    Save("/dev/stdout", bytes);
  });
  ::close(pipeFds[1]);
  // The reader sees the end of the data only when every write end is closed, the parent's
  // included, so that close must come before this join.
  reader.join();
  ::close(pipeFds[0]);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(received, bytes);

  // Standard output a file: the file holds the bytes.
  Put(dir.File("out.bmp"), kOld);
  status = InChild([&] {
    ::dup2(::open(dir.File("out.bmp").c_str(), O_WRONLY), STDOUT_FILENO);
    Save("/dev/stdout", bytes);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Text(dir.File("out.bmp")), bytes);
  EXPECT_EQ(LeftOver(dir.Path()), "");
}

TEST(SaveFileSafely, ReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
  TempDir dir;
  Put(dir.File("a.bmp"), kOld);
  // 0604 is a mode the umask below would not produce: a new file gets 0666 without 027, which is
  // 0640, and 0604 filtered by the umask would be 0600. Either mistake is visible in the final
  // check.
  fs::permissions(dir.File("a.bmp"), fs::perms(0604));
  fs::create_symlink("a.bmp", dir.File("l.bmp"));
  const mode_t mask = ::umask(027);
  Save(dir.File("l.bmp"), "x");
  Save(dir.File("new.bmp"), "y");
  // Restores the umask and at the same time checks that the saves left it at 027, since umask
  // returns the value it replaces.
  EXPECT_EQ(::umask(mask), 027u);
  EXPECT_EQ(fs::status(dir.File("a.bmp")).permissions(), fs::perms(0604));
  EXPECT_EQ(fs::status(dir.File("new.bmp")).permissions(), fs::perms(0640));
}

// A file the user may not write stays as it was, as cp leaves it, also when
// a link leads to it.
TEST(SaveFileSafely, ReadOnlyFileIsRefused) {
  TempDir dir;
  // Anyone may create and rename entries in this folder, so a refusal can come only from the mode
  // of the file itself.
  fs::permissions(dir.Path(), fs::perms(0777));
  Put(dir.File("out.bmp"), kOld);
  fs::permissions(dir.File("out.bmp"), fs::perms(0444));
  fs::create_symlink("out.bmp", dir.File("link.bmp"));
  const int status = AsOrdinaryUser([&] {
    for (const std::string& name : {dir.File("out.bmp"), dir.File("link.bmp")}) {
      try {
        Save(name, "new");
        // Reached only when the save did not throw, which means that the read-only file was
        // replaced.
        return 1;
      } catch (const EPlatformError& e) {
        // The message must name the link when the link was given, and the reason must be the
        // refused permission.
        if (e.Message() != msg::CannotCreateFile(name) || e.Reason() != SystemReason(EACCES)) return 2;
      }
    }
    return 0;
  });
  EXPECT_EQ(status, 0) << "1: replaced, 2: another error";
  EXPECT_EQ(Text(dir.File("out.bmp")), kOld);
  EXPECT_EQ(fs::status(dir.File("out.bmp")).permissions(), fs::perms(0444));
  EXPECT_EQ(LeftOver(dir.Path()), "");
}

TEST(SaveFileSafely, ReplacedFileKeepsItsOwner) {
  if (!IsRoot()) GTEST_SKIP() << "only root may give a file away";
  TempDir dir;
  Put(dir.File("a.bmp"), kOld);
  ASSERT_EQ(::chown(dir.File("a.bmp").c_str(), 65534, 65534), 0);
  // Must follow the chown, because Linux clears the set-user-ID bit of an executable file when its
  // owner changes. The same rule applies to a save that restores owner and mode.
  fs::permissions(dir.File("a.bmp"), fs::perms(04755));
  Save(dir.File("a.bmp"), "x");
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("a.bmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  // The mask keeps the nine permission bits and the set-ID and sticky bits, and drops the file
  // type.
  EXPECT_EQ(st.st_mode & 07777, 04755u);
}

TEST(SaveFileSafely, AFailureMidwayLeavesTheOldFile) {
  TempDir dir;
  const std::string target = dir.File("a.bmp");
  const std::string bytes = NewBytes(200000);
  Put(target, kOld);
  // A generic lambda, so that error keeps its own type; passed by value as a base class, it would
  // be sliced and thrown as that base.
  auto failAfter = [&](auto error) {
    SaveFileSafely(target, [&](IFileSink& sink) {
      // Half of the bytes are handed over before the throw, so the save has something to undo.
      sink.Write(bytes.data(), 100000);
      throw error;
    });
  };
  EXPECT_THROW(failAfter(EPlatformError("Stream read error")), EPlatformError);
  // An exception that is not the platform's own must come out with its type unchanged, and the old
  // file must survive it as well.
  EXPECT_THROW(failAfter(std::runtime_error("of the producer's own")), std::runtime_error);
  // The file system refuses more than 4096 bytes per file.
  const int status = InChild([&] {
    // Going over the size limit raises SIGXFSZ, which ends a process by default. When it is
    // ignored, the write fails with an error that the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Exit codes: 0 for the expected reason, 2 for another one, 1 when the save went through
    // despite the limit.
    try {
      Save(target, bytes);
    } catch (const EPlatformError& e) {
      ::_exit(e.Reason() == "File too large" ? 0 : 2);
    }
    ::_exit(1);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Text(target), kOld);
  EXPECT_EQ(LeftOver(dir.Path()), "");
}

namespace {

// How the process had arranged for the signal before the save.
enum class Before { kDefault, kIgnored, kOwnHandler };

// volatile sig_atomic_t is the type a handler may set while other code reads it. Each forked child
// has its own copy, so the parent's stays 0 and every case starts afresh.
volatile std::sig_atomic_t gHandled = 0;
void OwnHandler(int) { gHandled = 1; }

// A null new action makes sigaction only report the current one. The flag is tested first, because
// with SA_SIGINFO the handler is kept in the other member and sa_handler has no meaning.
bool Disposition(int sig, void (*handler)(int)) {
  struct sigaction now {};
  ::sigaction(sig, nullptr, &now);
  return !(now.sa_flags & SA_SIGINFO) && now.sa_handler == handler;
}

}  // namespace

TEST(SaveFileSafely, InterruptedSaveRemovesItsTemporaryFile) {
  struct Case {
    int sig;
    Before before;
    bool fromParent;  // the parent sends the signal midway; else the producer raises it
  };
  std::vector<Case> cases;
  for (int sig : {SIGINT, SIGTERM, SIGHUP})
    for (bool fromParent : {false, true}) cases.push_back({sig, Before::kDefault, fromParent});
  cases.insert(cases.end(), {{SIGHUP, Before::kIgnored, false},
                             {SIGTERM, Before::kIgnored, true},
                             {SIGINT, Before::kOwnHandler, false},
                             {SIGTERM, Before::kOwnHandler, true}});
  const std::string bytes = NewBytes(1 << 20);
  const std::size_t half = bytes.size() / 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + " before " + std::to_string(int(c.before)) +
                 (c.fromParent ? " from the parent" : " raised"));
    TempDir dir;
    const std::string target = dir.File("a.bmp");
    Put(target, kOld);
    // ready tells the parent that half the bytes are written; goOn lets the child continue once
    // the signal has been sent.
    int ready[2], goOn[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(goOn), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      void (*handler)(int) = c.before == Before::kIgnored      ? SIG_IGN
                             : c.before == Before::kOwnHandler ? OwnHandler
                                                               : SIG_DFL;
      // Set before the save begins, so that it is the arrangement the save finds and has to put
      // back.
      std::signal(c.sig, handler);
      // Exit codes: 0 saved and the signal's arrangement is back, 12 saved but it is not, 10
      // failed as interrupted with the handler run and back, 11 failed otherwise, 20 a broken
      // handshake.
      try {
        SaveFileSafely(target, [&](IFileSink& sink) {
          sink.Write(bytes.data(), half);
          char b = 0;
          if (!c.fromParent)
            ::raise(c.sig);
          else if (::write(ready[1], &b, 1) != 1 || ::read(goOn[0], &b, 1) != 1)
            ::_exit(20);
          // Reached after the signal was raised or sent. When it is ignored, this second half
          // completes the file.
          sink.Write(bytes.data() + half, bytes.size() - half);
        });
      } catch (const EPlatformError& e) {
        ::_exit(e.Reason() == "Interrupted system call" && gHandled && Disposition(c.sig, handler) ? 10 : 11);
      }
      ::_exit(Disposition(c.sig, handler) ? 0 : 12);
    }
    char b = 0;
    if (c.fromParent) {
      // Waits until the child is in the middle of its save, so the signal cannot come too early.
      ASSERT_EQ(::read(ready[0], &b, 1), 1);
      ::kill(pid, c.sig);
      // Sent after the kill, so the child cannot start its second half before the signal is on its
      // way.
      ASSERT_EQ(::write(goOn[1], &b, 1), 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // All four ends are closed in every round, so descriptors do not pile up over the ten cases.
    for (int fd : {ready[0], ready[1], goOn[0], goOn[1]}) ::close(fd);
    switch (c.before) {
      case Before::kDefault:
        // Clearing up must not swallow the signal: the child still has to die of it, so that its
        // parent sees an interrupted process and not an ordinary exit.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
        EXPECT_EQ(Text(target), kOld);
        break;
      case Before::kIgnored:
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(Text(target), bytes);
        break;
      case Before::kOwnHandler:  // the handler ran, the save failed, the handler is back
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 10) << status;
        EXPECT_EQ(Text(target), kOld);
        break;
    }
    EXPECT_EQ(LeftOver(dir.Path()), "");
  }
}

// SIGKILL cannot be caught: only a file that has no name until it is whole
// leaves nothing behind (where the file system makes unnamed files).
TEST(SaveFileSafely, AProcessKilledWhileSavingLeavesNothingBehind) {
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
    TempDir dir;
    const std::string target = dir.File("a.bmp");
    if (replacing) Put(target, kOld);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const std::string bytes = NewBytes(1 << 20);
      SaveFileSafely(target, [&](IFileSink& sink) {
        // Every byte is handed over, yet the producer has not returned, so the save is still
        // unfinished when the kill arrives.
        sink.Write(bytes.data(), bytes.size());
        char b = 0;
        if (::write(ready[1], &b, 1) != 1) ::_exit(20);
        ::pause();
      });
      ::_exit(0);
    }
    char b = 0;
    // Blocks until the child has written all its data and is about to pause.
    ASSERT_EQ(::read(ready[0], &b, 1), 1);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    if (replacing) EXPECT_EQ(Text(target), kOld);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    // Compares the whole folder and not only dot-named files, so a partial file under the target's
    // own name would be found too. At most one entry is expected, which is why the names need no
    // sorting.
    EXPECT_EQ(names, replacing ? std::vector<std::string>{"a.bmp"} : std::vector<std::string>{});
  }
}

// The operations layer as every front end meets it: the argument rules, the
// failure texts, and a long operation stopped through its progress.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>

#include "../TestSupport.h"
#include "engine/CryptEngine.h"
#include "operations/Failure.h"
#include "operations/Operations.h"
#include "operations/Validation.h"
#include "platform/Error.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// ---- Validation: each rule's refusal text, or the value accepted.

struct RuleCase {
  // Doubles as the gtest case name in the instantiation below, so it may hold just letters, digits
  // and underscores and must be unique in its list.
  const char* name;
  // An accepted case carries its own EXPECT_EQ on the returned value in here, since the runner
  // sees only whether the call threw.
  std::function<void()> check;
  const char* refusal;  // nullptr: accepted
};

// gtest finds this by argument-dependent lookup when it prints a parameter. Without it a failing
// case would be shown as the raw bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class Rule : public ::testing::TestWithParam<RuleCase> {};

// Splits on the refusal pointer: with none, the call must not throw; with one, it must throw
// ERefused carrying that exact text. Another exception type is not caught here, so gtest reports
// it as a failure of the case.
TEST_P(Rule, RefusesWithItsTextOrAccepts) {
  const RuleCase& c = GetParam();
  if (!c.refusal) {
    EXPECT_NO_THROW(c.check());
    return;
  }
  try {
    c.check();
    // Reached only when the call returned, which for a case with a refusal text means the rule let
    // the value through.
    ADD_FAILURE() << "accepted";
  } catch (const ERefused& e) {
    EXPECT_EQ(e.Message(), c.refusal);
  }
}

// The numeric cases sit on the edges of their ranges: 4096 jobs pass and 4097 do not, and
// 18446744073709551615, the largest 64-bit value, passes as a seed while one more is refused
// instead of wrapping to 0. Trailing text ("1x") and a leading sign ("+2") are refused too,
// although a lenient number parser would take both.
INSTANTIATE_TEST_SUITE_P(
    Operations, Rule,
    ::testing::Values(
        RuleCase{"KeyEmpty", [] { CheckedKey(""); }, "the key is empty"},
        RuleCase{"KeyGiven", [] { EXPECT_EQ(CheckedKey("k"), "k"); }, nullptr},
        RuleCase{"StrengthTooHigh", [] { StrengthFrom("4.5"); }, "the strength '4.5' is not a number from 0.25 to 4"},
        RuleCase{"StrengthTrailing", [] { StrengthFrom("1x"); }, "the strength '1x' is not a number from 0.25 to 4"},
        RuleCase{"StrengthInRange", [] { EXPECT_EQ(StrengthFrom("0.25"), 0.25); }, nullptr},
        RuleCase{"JobsZero", [] { JobsFrom("0"); }, "--jobs takes a number from 1 to 4096, not 0"},
        RuleCase{"JobsTooMany", [] { JobsFrom("4097"); }, "--jobs takes a number from 1 to 4096, not 4097"},
        RuleCase{"JobsSigned", [] { JobsFrom("+2"); }, "--jobs takes a number from 1 to 4096, not +2"},
        RuleCase{"JobsMost", [] { EXPECT_EQ(JobsFrom("4096"), 4096u); }, nullptr},
        RuleCase{"SeedPastRange", [] { SeedFrom("18446744073709551616"); },
                 "--seed takes a whole number from 0 to 18446744073709551615, not 18446744073709551616"},
        RuleCase{"SeedMost", [] { EXPECT_EQ(SeedFrom("18446744073709551615"), ~std::uint64_t{0}); }, nullptr},
        RuleCase{"SchemeUnknown", [] { SchemeFrom("fragile"); },
                 "unknown scheme 'fragile': attack takes --scheme hidden or --scheme robust"},
        RuleCase{"ChannelUnknown", [] { PlaneChannelFrom("alpha"); }, "--channel takes r, g, b or grey, not alpha"},
        RuleCase{"BitTooHigh", [] { PlaneBitFrom("8"); }, "--bit takes a number from 0 to 7, not 8"},
        RuleCase{"PayloadId", [] { EXPECT_EQ(PayloadFromId("0x10").Id(), 16u); }, nullptr},
        RuleCase{
            "OutputFormatNotWritten",
            [] {
              // The list of inputs is empty, so there is no source the output could collide with
              // and the refusal has to come from the .gif ending.
              RefuseWrites({}, {{"output", "/tmp/x.gif"}});
            },
            "cannot write /tmp/x.gif: GIF is lossy and would destroy the hidden bits; use .bmp, .png, .tif or .webp"}),
    [](const auto& info) { return std::string(info.param.name); });

// Rules whose text is the robust mark's or the attack list's own: refused
// all the same, as ERefused.
TEST(Operations, EveryRefusalOfARuleIsERefused) {
  // These three check the exception type alone, so the wording can change without touching this
  // test.
  EXPECT_THROW(PayloadFromId("x"), ERefused);
  EXPECT_THROW(PayloadFromText(""), ERefused);
  EXPECT_THROW(AttackListFrom("nosuch"), ERefused);
}

TEST(Operations, AnOutputThatIsTheSourceIsRefused) {
  TempDir dir;
  // The source has to exist on disk; its single byte is no valid picture, which shows that the
  // check does not depend on decoding it.
  WriteFile(dir.File("a.bmp"), {1});
  try {
    // Both names reach one file but are spelled differently, so a plain comparison of the strings
    // would miss the match. The message must quote each path as the caller gave it.
    RefuseWrites({{"source", dir.File("a.bmp")}}, {{"output", dir.File("./a.bmp")}});
    ADD_FAILURE() << "accepted";
  } catch (const ERefused& e) {
    EXPECT_EQ(e.Message(), "the output " + dir.File("./a.bmp") + " is the source " + dir.File("a.bmp") +
                               "; saving would replace the source.");
  }
  // An output in the same folder that does not exist yet is no conflict.
  EXPECT_NO_THROW(RefuseWrites({{"source", dir.File("a.bmp")}}, {{"output", dir.File("b.bmp")}}));
}

TEST(Operations, AKeyFileThatIsAFolderCannotBeOpened) {
  TempDir dir;
  try {
    // A folder must fail as a system error with EISDIR kept, not be read as an empty key, which
    // would end as ERefused like the last case here.
    ReadKeyFile(dir.Path().string());
    ADD_FAILURE() << "read";
  } catch (const EPlatformError& e) {
    EXPECT_EQ(e.Message(), msg::CannotOpenFile(dir.Path().string()));
    EXPECT_EQ(e.ErrorNumber(), EISDIR);
  }
  // The key is the first line without its line ending: of k, CR, LF, x only "k" remains. A file
  // whose first line is empty is refused even though text follows on the next line.
  WriteFile(dir.File("key"), {'k', '\r', '\n', 'x'});
  EXPECT_EQ(ReadKeyFile(dir.File("key")), "k");
  WriteFile(dir.File("empty"), {'\n', 'x'});
  EXPECT_THROW(ReadKeyFile(dir.File("empty")), ERefused);
}

// ---- Failure: one sentence from any exception, errno kept.

struct FailureCase {
  const char* name;
  std::function<void()> raise;
  TFailure::TKind kind;
  const char* sentence;
  // Zero where the exception carries no errno.
  int errorNumber;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureTextOf : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureTextOf, IsOneSentence) {
  const FailureCase& c = GetParam();
  // Holds the exception beyond the catch block, whatever its type, so that even a thrown int can
  // be handed to FailureOf.
  std::exception_ptr error;
  try {
    c.raise();
  } catch (...) {
    error = std::current_exception();
  }
  const TFailure f = FailureOf(error);
  EXPECT_EQ(f.Kind, c.kind);
  EXPECT_EQ(f.Sentence(), c.sentence);
  // The shortcut that returns just the text must agree with the full TFailure built from the same
  // exception.
  EXPECT_EQ(FailureText(error), c.sentence);
  EXPECT_EQ(f.ErrorNumber, c.errorNumber);
}

using K = TFailure::TKind;
// Message and reason are joined by a colon and closed with one full stop. A message that already
// ends in a stop loses it first, so "o." with "Permission denied" reads "o: Permission denied." An
// EPlatformError with the out-of-memory text counts as OutOfMemory, the same kind as
// std::bad_alloc, while the texts of ERefused, ECancelled and other standard exceptions pass
// through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Operations, FailureTextOf,
    ::testing::Values(
        FailureCase{"FileWithReason",
                    [] { throw EPlatformError(msg::CannotOpenFile("a.bmp"), "No such file or directory", ENOENT); },
                    K::System, "Cannot open file a.bmp: No such file or directory.", ENOENT},
        FailureCase{"StreamWithReason", [] { throw EPlatformError(msg::kStreamRead, "end of stream"); }, K::System,
                    "Stream read error: end of stream.", 0},
        FailureCase{"NameEndingInAFullStop",
                    [] { throw EPlatformError(msg::CannotCreateFile("o."), "Permission denied", EACCES); }, K::System,
                    "Cannot create file o: Permission denied.", EACCES},
        FailureCase{"WithoutReason", [] { throw EPlatformError(msg::kBitmapInvalid); }, K::System,
                    "Bitmap image is not valid.", 0},
        FailureCase{"PlatformOutOfMemory", [] { throw EPlatformError(msg::kOutOfMemory); }, K::OutOfMemory,
                    "Out of memory.", 0},
        FailureCase{"BadAlloc", [] { throw std::bad_alloc(); }, K::OutOfMemory, "Out of memory.", 0},
        FailureCase{"Refused", [] { throw ERefused("the watermark is larger than 255 x 255 pixels"); }, K::Refused,
                    "the watermark is larger than 255 x 255 pixels", 0},
        FailureCase{"Cancelled", [] { throw ECancelled(); }, K::Cancelled, "cancelled", 0},
        FailureCase{"OtherException", [] { throw std::runtime_error("boom"); }, K::Internal, "boom", 0},
        FailureCase{"NotAnException", [] { throw 3; }, K::Internal, "Internal error.", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Cancel: a long operation stops at its next check.

// Asks to stop once the operation has reported `after` steps.
class TStopAfter final : public IProgress {
 public:
  explicit TStopAfter(std::size_t after) : after_(after) {}
  // Counts calls and ignores the step and total it is given. The counter is a plain integer
  // without a lock, so calls must not overlap.
  void Progress(std::size_t, std::size_t) override { ++reported_; }
  bool Cancelled() const override { return reported_ >= after_; }

 private:
  const std::size_t after_;
  std::size_t reported_ = 0;
};

TEST(Operations, CancelStopsTheAttackBenchBetweenAttacks) {
  TAttackRequest request;
  request.Source = RandomBitmap24(64, 48, 7);
  request.Watermark = MakeGrey8(4, 3, [](int x, int y) { return x * 50 + y; });
  request.Attacks = AttackListFrom("noise:1,noise:2,noise:3,noise:4,noise:5,noise:6,noise:7,noise:8");
  // One job keeps the attacks in list order, which makes the number of finished rows predictable.
  request.Jobs = 1;
  // Cancelled() turns true with the second report, so the bench must stop with exactly two rows
  // and skip the other six attacks.
  TStopAfter progress(2);
  const TAttackResult r = RunAttackBench(request, &progress);
  EXPECT_TRUE(r.Cancelled);
  // Attacks tells how many were asked for, not how many ran; the rows tell that.
  EXPECT_EQ(r.Attacks, 8u);
  EXPECT_EQ(r.Rows.size(), 2u);

  // The same request run to its end must give the same second row, so stopping early does not
  // alter results that were already complete.
  TAttackRequest whole = request;
  const TAttackResult all = RunAttackBench(whole);
  EXPECT_FALSE(all.Cancelled);
  ASSERT_EQ(all.Rows.size(), 8u);
  EXPECT_EQ(all.Rows[1].BitErrorRate, r.Rows[1].BitErrorRate);
}

TEST(Operations, CancelStopsAPassOfTheEngine) {
  // Once without and once with lists to fill, as the cancel check has to work in both ways of
  // running the pass.
  for (const bool lists : {false, true}) {
    TPassLists kept;
    TCancelFlag stop;
    // Set before the run starts, so the outcome does not depend on timing. Unlike the attack
    // bench, which returns the rows it has, the engine pass throws and gives no partial result.
    stop.Cancel();
    EXPECT_THROW(
        RunEncrypt({RandomBitmap24(64, 48, 3), MakeGrey8(4, 3, [](int, int) { return 9; }), lists ? &kept : nullptr},
                   &stop),
        ECancelled)
        << lists;
  }
}

TEST(Operations, EncryptWithAndWithoutListsMakesOnePicture) {
  const TBitmap source = RandomBitmap24(40, 30, 5), mark = MakeGrey8(5, 4, [](int x, int y) { return x * 9 + y; });
  TPassLists lists;
  const TEncryptResult plain = RunEncrypt({source, mark});
  const TEncryptResult listed = RunEncrypt({source, mark, &lists});
  // Collecting the lists may only observe the pass, never change a pixel of the picture it makes.
  EXPECT_EQ(Compare(*plain.Marked, *listed.Marked).PixelsDiffering, 0u);
  EXPECT_TRUE(plain.WatermarkGrey);
  EXPECT_GT(lists.Unsort.Items.Count(), 0);
  const TDecryptResult got = RunDecrypt({source, *plain.Marked});
  // The optional must hold a value and that value must be 0: an empty one, with no count at all,
  // would fail here.
  EXPECT_EQ(got.TamperedPixels, std::optional<std::uint64_t>(0));
  EXPECT_TRUE(got.Warning.empty());
  // The watermark's size is not passed to RunDecrypt, so the width of 5 has to come out of the two
  // pictures.
  EXPECT_EQ(got.Watermark->Width(), 5);
}

}  // namespace

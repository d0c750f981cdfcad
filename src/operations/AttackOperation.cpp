// The attack bench for every front end: the scheme set up from the request,
// the attacked pictures saved and the progress reported as the threads
// finish them.
#include <atomic>
#include <mutex>
#include <stdexcept>

#include "analysis/RobustAttackBench.h"
#include "engine/CryptEngine.h"
#include "engine/Marking.h"
#include "operations/AttackScheme.h"
#include "operations/Operations.h"
#include "operations/Validation.h"
#include "platform/SafeFile.h"

namespace tessaly {

// Joins one sentence per kind of damage with spaces; a count that is absent adds nothing, and the
// result is empty when no test applies. A size mismatch is reported alone.
std::string NotWholeText(const TWholeness& w) {
  if (!w.SameSize) return "the marked picture is not of the source's size";
  std::string text;
  if (w.TamperedPixels.value_or(0) > 0) text = NotWholeWarning(*w.TamperedPixels);
  const auto add = [&text](const std::string& sentence) { text += (text.empty() ? "" : " ") + sentence; };
  if (!w.HeaderFits) add("Its header asks for more carriers than the source has.");
  if (w.TamperedCarriers.value_or(0) > 0)
    add(std::to_string(*w.TamperedCarriers) + " carriers hold other hidden bits than Encrypt writes.");
  return text;
}

std::unique_ptr<const IAttackScheme> MakeAttackScheme(const TAttackRequest& request, TAttackResult& result,
                                                      IProgress* progress) {
  if (request.Scheme == TMarkScheme::Robust)
    return std::make_unique<const TRobustAttackBench>(request.Source, request.Payload, request.Key, request.Strength);
  std::shared_ptr<const TBitmap> made;  // by Encrypt, when no marked picture is given
  if (request.Marked) {
    const TWholeness w = CheckWholeness(request.Source, *request.Marked, &request.Watermark);
    result.MarkedWholeness = w;
    // A picture of another size gets no note here, though the result already records its
    // wholeness.
    if (w.SameSize && !w.Whole() && progress) progress->Note(NotWholeText(w));
  } else {
    made = MarkPicture(request.Source, request.Watermark).Embedded;
  }
  return std::make_unique<const TAttackBench>(request.Source, made ? *made : *request.Marked, request.Watermark);
}

void RunAttackScheme(const IAttackScheme& scheme, const TAttackRequest& request, TAttackResult& result,
                     IProgress* progress) {
  const std::vector<TAttackSpec> attacks = request.Attacks.empty() ? DefaultAttacks(request.Scheme) : request.Attacks;
  result.Attacks = attacks.size();
  // With "/." appended, SaveDir itself is the folder part of the path, not its parent.
  if (!request.SaveDir.empty()) PrepareFolderFor(request.SaveDir + "/.");
  // Starts out true when the cancel came before the run. The callback below holds stop, mutex and
  // done by reference, so it must not be called once this function has returned.
  std::atomic<bool> stop{progress && progress->Cancelled()};
  std::mutex mutex;
  std::size_t done = 0;
  TBenchOptions options;
  options.Seed = request.Seed;
  options.Jobs = static_cast<int>(request.Jobs);
  options.Cancel = &stop;
  options.OnDone = [&](std::size_t i, const TAttackOutcome& outcome, const TAttackPicture& attacked) {
    // Held for the whole callback, so saving, counting and reporting happen for one attack at a
    // time. A request.OnDone that re-entered this callback would deadlock.
    const std::lock_guard lock(mutex);
    if (!request.SaveDir.empty()) {
      const std::string stem = request.SaveDir + "/" + outcome.Attack.FileStem();
      attacked.ToBitmap().SaveToFile(stem + ".png");
      if (outcome.Rebuilt) outcome.Rebuilt->ToBitmap().SaveToFile(stem + "-watermark.png");
    }
    ++done;
    // Called after saving, so the attack's files are already written. Here i tells which attack
    // finished, while done counts finishes in whatever order they come.
    if (request.OnDone) request.OnDone(i, outcome, attacked);
    if (progress) {
      progress->Progress(done, attacks.size());
      if (progress->Cancelled()) stop = true;
    }
  };
  result.Rows = scheme.Run(attacks, options);
  // A cancel that arrives with the last attack leaves nothing out: 5 rows of 5 attacks is not
  // reported as cancelled, 3 of 5 is.
  result.Cancelled = stop && result.Rows.size() < attacks.size();
}

// Only an invalid_argument from building the scheme becomes ERefused; whatever the run itself
// throws passes through unchanged.
TAttackResult RunAttackBench(TAttackRequest request, IProgress* progress) {
  TAttackResult result;
  std::unique_ptr<const IAttackScheme> scheme;
  try {
    scheme = MakeAttackScheme(request, result, progress);
  } catch (const std::invalid_argument& e) {  // a watermark or source the mark does not fit
    throw ERefused(e.what());
  }
  RunAttackScheme(*scheme, request, result, progress);
  return result;
}

}  // namespace tessaly

/*
 * Compares a marked picture with its source and tells whether anything beyond the hidden bits
 * differs. Run takes one of two routes to the same kind of result: a streamed comparison when
 * neither a map nor a watermark is asked for, or both pictures loaded whole. Whichever route was
 * taken, the result then goes to one JSON or text writer and decides the exit status.
 */
#include <ostream>

#include "analysis/BenchReport.h"
#include "analysis/FiguresText.h"
#include "analysis/Wholeness.h"
#include "cli/CommandSupport.h"
#include "cli/CommandTable.h"
#include "operations/Operations.h"
#include "operations/StreamedOperations.h"
#include "pictures/PictureFile.h"

namespace tessaly {

namespace {

const TOptionSyntax kMapOption{"--map", nullptr, "MAP.png",
                               "verify: write the tamper map: the source in dim grey,\n"
                               "changed pixels red, changed carriers orange",
                               TCompletion::Output};

// Exit status of a marked picture that is not whole, or not of the source's size.
constexpr int kNotWhole = 3;

void WriteWholenessText(std::ostream& out, const TWholeness& w) {
  // Pictures of different sizes cannot be compared pixel by pixel, so the other fields hold no
  // findings and must not be printed.
  if (!w.SameSize) {
    out << LineText({"Sizes", "differ; nothing else checked"}) << "\n";
    return;
  }
  // The box is empty when no pixel differs beyond the hidden bits, and has to be tested before its
  // members are read.
  const std::string box = w.Box ? "x " + std::to_string(w.Box->X) + ", y " + std::to_string(w.Box->Y) + ", " +
                                      SizeText(w.Box->Width, w.Box->Height)
                                : "none";
  // An empty count means that the carriers were not compared, which must not look like a count of
  // 0, the result of a check that found nothing.
  const std::string carriers =
      w.TamperedCarriers ? std::to_string(*w.TamperedCarriers) : std::string("not checked (no --watermark)");
  out << LineText({"Whole", w.Whole() ? "yes" : "no"}) << "\n"
      << LineText({"Changed pixels", std::to_string(w.TamperedPixels.value_or(0))}) << "\n"
      << LineText({"Where", box}) << "\n"
      << LineText({"Changed carriers", carriers}) << "\n";
  // Printed only when it applies, as an extra line after the usual four.
  if (!w.HeaderFits) out << LineText({"Header", "asks for more carriers than the source has"}) << "\n";
}

}  // namespace

const TCommandSyntax& TVerifyCommand::Syntax() const {
  static const TCommandSyntax syntax{
      "verify",
      "SOURCE MARKED",
      2,
      2,
      "two pictures",
      "Is MARKED whole? A marked picture made from SOURCE differs from it only\n"
      "in the hidden bits of the carriers; count the pixels that differ beyond\n"
      "them and their bounding box, and with --watermark the carriers whose\n"
      "hidden bits differ from what Encrypt writes. Exit status 3 when it is\n"
      "not whole or not of the source's size.",
      "tessaly-cli verify photo.bmp photo-marked.bmp --map tampered.png",
      {{&kWatermarkOption}, {&kMapOption}, {&kJsonOption}},
      TCompletion::Picture,
      "",
      "  verify:\n"
      "    source, marked     the two pictures as named\n"
      "    sameSize           true when the sizes match; else the counts are null\n"
      "    whole              true when nothing differs beyond the hidden bits\n"
      "    tamperedPixels     pixels that differ beyond the hidden bits\n"
      "    box                {\"x\", \"y\", \"width\", \"height\"} around them; null when none\n"
      "    tamperedCarriers   carriers whose hidden bits differ from what Encrypt\n"
      "                       writes; null without --watermark\n"};
  return syntax;
}

int TVerifyCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  const std::string& source = args.arguments[0];
  const std::string& marked = args.arguments[1];
  // The map is the one picture this command writes, so without --map there is no path to check.
  // The check precedes all loading, and the watermark joins the files read when given.
  if (args.Has(kMapOption)) {
    std::vector<TRoleFile> read = {{"source", source}, {"marked picture", marked}};
    if (args.Has(kWatermarkOption)) read.push_back({"watermark", args.Value(kWatermarkOption)});
    RefuseWrites(read, {{"tamper map", args.Value(kMapOption)}});
  }
  // Without a watermark or a map, a pair that streams is never loaded whole.
  std::optional<TWholeness> streamed;
  // Stays empty when a map or watermark rules streaming out, and also when RunVerifyStreamed
  // returns nothing for this pair; both cases lead to the full load below.
  if (!args.Has(kMapOption) && !args.Has(kWatermarkOption)) streamed = RunVerifyStreamed(source, marked);
  TVerifyResult r;
  if (!streamed) {
    TVerifyRequest request{LoadPictureFile(source), LoadPictureFile(marked), std::nullopt, args.Has(kMapOption)};
    // Set after construction, as the request starts with no watermark; leaving it so is what makes
    // the carriers count as not checked.
    if (args.Has(kWatermarkOption)) request.Watermark = LoadPictureFile(args.Value(kWatermarkOption));
    r = RunVerify(request);
    if (r.Map) r.Map->SaveToFile(args.Value(kMapOption));
  }
  // Refers to whichever result was filled without copying it; both objects are declared outside
  // the block above, so the reference holds to the end of Run.
  const TWholeness& w = streamed ? *streamed : r.Wholeness;
  if (args.Has(kJsonOption))
    WriteWholenessJson(io.out, source, marked, w);
  else
    WriteWholenessText(io.out, w);
  // Depends on Whole() alone, so the status does not vary with the output form or the route taken.
  return w.Whole() ? 0 : kNotWhole;
}

}  // namespace tessaly

/*
 * Compares the whole output of the bench report writers with literal JSON and CSV, so key order,
 * spacing, line breaks and digits all count. The outcomes are filled in by hand rather than
 * measured and leave some optional figures unset. An unset figure must come out as null in JSON
 * and as an empty field in CSV.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "analysis/BenchReport.h"

namespace tessaly {
namespace {

// The two rows complement each other: resave leaves Psnr unset and jpeg leaves Ncc unset, and only
// jpeg has a strength, 50. Header and Exact of the jpeg row keep their defaults, which the tests
// expect to print as false.
std::vector<TAttackOutcome> Rows() {
  TAttackOutcome resave;
  resave.Attack = ParseAttackList("resave")[0];
  resave.Ssim = 1;
  resave.BitErrorRate = 0;
  resave.Nc = 1;
  resave.Ncc = 1;
  resave.Header = resave.Exact = true;
  TAttackOutcome jpeg;
  jpeg.Attack = ParseAttackList("jpeg:50")[0];
  jpeg.Psnr = 35.25;
  jpeg.Ssim = 0.1 + 0.2;  // 0.30000000000000004: every digit kept
  jpeg.BitErrorRate = 0.5;
  jpeg.Nc = 0.75;
  return {resave, jpeg};
}

TEST(BenchReport, JsonHasOneObjectPerRowAndNullsWhereNothingIs) {
  std::ostringstream out;
  WriteBenchJson(out, "a \"b\".png", "w\\m.bmp", 7, Rows());
  EXPECT_EQ(out.str(),
            "{\"source\": \"a \\\"b\\\".png\", \"watermark\": \"w\\\\m.bmp\", \"seed\": 7, \"attacks\": [\n"
            "  {\"attack\": \"resave\", \"strength\": null, \"psnr\": null, \"ssim\": 1, \"bitErrorRate\": 0, "
            "\"nc\": 1, \"ncc\": 1, \"header\": true, \"exact\": true},\n"
            "  {\"attack\": \"jpeg\", \"strength\": 50, \"psnr\": 35.25, \"ssim\": "
            "0.30000000000000004, \"bitErrorRate\": 0.5, \"nc\": 0.75, \"ncc\": null, \"header\": false, "
            "\"exact\": false}\n"
            "]}\n");
}

TEST(BenchReport, JsonOfNoRows) {
  std::ostringstream out;
  // With no rows the list closes on the same line as [] instead of starting a new one.
  WriteBenchJson(out, "s", "w", 1, {});
  EXPECT_EQ(out.str(), "{\"source\": \"s\", \"watermark\": \"w\", \"seed\": 1, \"attacks\": []}\n");
}

TEST(BenchReport, CsvHasTheColumnsAndEmptyFieldsForNull) {
  std::ostringstream out;
  WriteBenchCsv(out, Rows());
  // The jpeg row's empty ncc still keeps its comma, so header and exact stay in the eighth and
  // ninth columns.
  EXPECT_EQ(out.str(),
            "attack,strength,psnr,ssim,bitErrorRate,nc,ncc,header,exact\n"
            "resave,,,1,0,1,1,true,true\n"
            "jpeg,50,35.25,0.30000000000000004,0.5,0.75,,false,false\n");
}

// The robust mark's rows: its own columns; a chain by its whole name; no
// PSNR or SSIM once the size changed.
TEST(BenchReport, RobustRowsHaveTheirOwnColumns) {
  TAttackOutcome chain;
  chain.Scheme = TMarkScheme::Robust;
  chain.Attack = ParseAttackList("resize:0.5+jpeg:75")[0];
  chain.SameSize = false;
  chain.BitErrorRate = 0.25;
  chain.Read = true;
  chain.Nc = 1;  // not a column of the robust rows
  // The copy takes over Scheme, BitErrorRate 0.25 and Nc, so only the fields set below differ.
  TAttackOutcome jpeg = chain;
  jpeg.Attack = ParseAttackList("jpeg:50")[0];
  jpeg.SameSize = true;
  jpeg.Psnr = 30;
  jpeg.Read = false;
  std::ostringstream json, csv;
  WriteRobustBenchJson(json, "s.png", "Ann", 1, {chain, jpeg});
  EXPECT_EQ(json.str(),
            "{\"source\": \"s.png\", \"scheme\": \"robust\", \"payload\": \"Ann\", \"seed\": 1, \"attacks\": [\n"
            "  {\"attack\": \"resize:0.5+jpeg:75\", \"strength\": null, \"psnr\": null, \"ssim\": null, "
            "\"bitErrorRate\": 0.25, \"read\": true},\n"
            "  {\"attack\": \"jpeg\", \"strength\": 50, \"psnr\": 30, \"ssim\": null, \"bitErrorRate\": 0.25, "
            "\"read\": false}\n"
            "]}\n");
  WriteBenchCsv(csv, {chain, jpeg}, TMarkScheme::Robust);
  EXPECT_EQ(csv.str(),
            "attack,strength,psnr,ssim,bitErrorRate,read\n"
            "resize:0.5+jpeg:75,,,,0.25,true\n"
            "jpeg,50,30,,0.25,false\n");
  // Cells follow the hidden bits' column order even for a robust row: index 2 is psnr and 5 is nc,
  // which stays without a number although chain.Nc is 1.
  const auto cells = BenchCells(chain);
  EXPECT_EQ(BenchCellText(kBenchColumns[2], cells[2]), "-");  // not "inf": undefined, not identical
  EXPECT_FALSE(cells[5].number);                              // nc belongs to the hidden bits
}

TEST(BenchReport, WholenessJson) {
  TWholeness w;
  w.SameSize = w.HeaderFits = true;
  w.TamperedPixels = 2;
  w.Box = TTamperBox{1, 2, 3, 4};
  std::ostringstream out;
  WriteWholenessJson(out, "s.png", "m\n.png", w);
  EXPECT_EQ(out.str(),
            "{\"source\": \"s.png\", \"marked\": \"m\\u000a.png\", \"sameSize\": true, \"whole\": false, "
            "\"tamperedPixels\": 2, \"box\": {\"x\": 1, \"y\": 2, \"width\": 3, \"height\": 4}, "
            "\"tamperedCarriers\": null}\n");
  std::ostringstream other;
  WriteWholenessJson(other, "s", "m", TWholeness{});
  EXPECT_EQ(other.str(),
            "{\"source\": \"s\", \"marked\": \"m\", \"sameSize\": false, \"whole\": false, \"tamperedPixels\": null, "
            "\"box\": null, \"tamperedCarriers\": null}\n");
}

}  // namespace
}  // namespace tessaly

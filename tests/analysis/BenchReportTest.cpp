#include <gtest/gtest.h>

#include <sstream>

#include "analysis/BenchReport.h"

namespace tessaly {
namespace {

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
  WriteBenchJson(out, "s", "w", 1, {});
  EXPECT_EQ(out.str(), "{\"source\": \"s\", \"watermark\": \"w\", \"seed\": 1, \"attacks\": []}\n");
}

TEST(BenchReport, CsvHasTheColumnsAndEmptyFieldsForNull) {
  std::ostringstream out;
  WriteBenchCsv(out, Rows());
  EXPECT_EQ(out.str(),
            "attack,strength,psnr,ssim,bitErrorRate,nc,ncc,header,exact\n"
            "resave,,,1,0,1,1,true,true\n"
            "jpeg,50,35.25,0.30000000000000004,0.5,0.75,,false,false\n");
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

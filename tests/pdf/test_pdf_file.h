#pragma once
// A small PDF written by hand: page 1 is 300 x 200 points with coloured
// boxes, a frame and a line of text; page 2 is 200 x 400 points with three
// boxes (one dark), turned by 90 degrees (shown 400 wide and 200 high).
#include <cstdint>
#include <string>
#include <vector>

#include "common/hand_written_pdf.h"

namespace pdftest {

inline constexpr double kPage1Width = 300, kPage1Height = 200;
inline constexpr double kPage2Width = 200, kPage2Height = 400;

inline std::vector<uint8_t> TwoPagePdf() {
  const std::string page1 =
      "1 0 0 rg 20 20 100 60 re f\n"
      "0 0 1 rg 150 100 120 80 re f\n"
      "0 0.5 0 RG 4 w 10 10 280 180 re S\n"
      "BT 0 0 0 rg /F1 24 Tf 30 130 Td (Contract) Tj ET\n";
  const std::string page2 =
      "0 0.6 0 rg 20 20 160 100 re f\n1 0.8 0 rg 50 250 100 120 re f\n0 0 0.4 rg 20 140 60 80 re f\n";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 5 0 R "
      "/Resources << /Font << /F1 7 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 400] /Rotate 90 /Contents 6 0 R >>",
      "<< /Length " + std::to_string(page1.size()) + " >>\nstream\n" + page1 + "endstream",
      "<< /Length " + std::to_string(page2.size()) + " >>\nstream\n" + page2 + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  const std::string out = AssemblePdf(objects);
  return std::vector<uint8_t>(out.begin(), out.end());
}

}  // namespace pdftest

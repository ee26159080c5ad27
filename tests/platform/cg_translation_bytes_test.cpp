// Cg translations as bytes: a translation comes back whole, and bytes cut short, run on or holding
// impossible values are an error rather than a translation.
#include "platform/cg_translation_bytes.h"

#include <gtest/gtest.h>

#include "support/cg_bump_programs.h"

namespace kv {
namespace {

TEST(CgTranslationBytes, ATranslationComesBackWhole) {
  for (const auto& [kind, program] : {std::pair(TCgProgramKind::Vertex, test::kBumpVertexProgram),
                                      std::pair(TCgProgramKind::Fragment, test::kBumpFragmentProgram)}) {
    const TCgTranslation& made = *TranslateCgProgram(kind, program, "main", {});
    const std::string bytes = TranslationBytes(made);
    const TCgTranslation back = TranslationFromBytes(bytes);
    EXPECT_EQ(back.Kind, made.Kind);
    EXPECT_EQ(back.Glsl, made.Glsl);
    ASSERT_EQ(back.Parameters.size(), made.Parameters.size());
    EXPECT_EQ(back.Parameters.back().Name, made.Parameters.back().Name);
    EXPECT_EQ(back.Parameters.back().SamplerUnit, made.Parameters.back().SamplerUnit);
    EXPECT_EQ(TranslationBytes(back), bytes);  // every field, through the one encoding
  }
}

TEST(CgTranslationBytes, BytesCutShortRunningOnOrOutOfRangeAreAnError) {
  TCgTranslation t;
  t.Glsl = "void main() {}";
  t.Parameters.push_back({"tex", "cgf.tex", true, false, TCgValueKind::Sampler2D, 1, 1, 0});
  t.Attributes.push_back({"cgv_1", 14});
  const std::string bytes = TranslationBytes(t);
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_THROW(TranslationFromBytes(bytes.substr(0, cut)), ECgCompileError) << cut;
  EXPECT_THROW(TranslationFromBytes(bytes + 'x'), ECgCompileError);
  std::string badKind = bytes;
  badKind[0] = 7;  // no such program kind
  EXPECT_THROW(TranslationFromBytes(badKind), ECgCompileError);
  std::string hugeCount = bytes;
  hugeCount.replace(4 + 4 + t.Glsl.size(), 4, "\xff\xff\xff\x7f");  // more parameters than bytes
  EXPECT_THROW(TranslationFromBytes(hugeCount), ECgCompileError);
}

}  // namespace
}  // namespace kv

// Cg programs translated to GLSL: their parameters, the built-ins their varyings become, the
// compiler's messages and the cache by source text.
#include "platform/cg_translator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/cg_bump_programs.h"

namespace kv {
namespace {

using test::kBumpFragmentProgram;
using test::kBumpVertexProgram;

const TCgTranslatedParameter* Find(const TCgTranslation& t, const std::string& name) {
  for (const TCgTranslatedParameter& p : t.Parameters)
    if (p.Name == name) return &p;
  return nullptr;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CgTranslator, TheBumpVertexProgramListsItsParametersAndReadsTheCompatibilityBuiltIns) {
  auto t = TranslateCgProgram(TCgProgramKind::Vertex, kBumpVertexProgram, "main", {});
  ASSERT_EQ(t->Kind, TCgProgramKind::Vertex);
  const TCgTranslatedParameter* mvp = Find(*t, "ModelViewProj");
  ASSERT_NE(mvp, nullptr);
  EXPECT_TRUE(mvp->Uniform);
  EXPECT_EQ(mvp->GlslName, "cgv.ModelViewProj");
  EXPECT_EQ(std::pair(mvp->Rows, mvp->Columns), std::pair(4, 4));
  const TCgTranslatedParameter* light = Find(*t, "lightpos");
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(std::pair(light->Rows, light->Columns), std::pair(1, 3));
  const TCgTranslatedParameter* normal = Find(*t, "IN.normal");
  ASSERT_NE(normal, nullptr);
  EXPECT_FALSE(normal->Uniform);
  EXPECT_FALSE(normal->Output);
  // Inputs from the fixed-function arrays, outputs to what the fragment stage reads.
  for (const char* part : {"gl_Vertex", "gl_Normal", "gl_MultiTexCoord0.xy", "gl_Position", "gl_TexCoord[0].xy",
                           "gl_TexCoord[1].xyz", "#version 120"})
    EXPECT_TRUE(Has(t->Glsl, part)) << part << "\n" << t->Glsl;
  EXPECT_TRUE(t->Attributes.empty());
}

TEST(CgTranslator, SamplersTakeUnitsInOrderUnlessTheProgramGivesOne) {
  auto t = TranslateCgProgram(TCgProgramKind::Fragment, kBumpFragmentProgram, "main", {});
  ASSERT_NE(Find(*t, "tex1"), nullptr);
  EXPECT_EQ(Find(*t, "tex1")->Kind, TCgValueKind::Sampler2D);
  EXPECT_EQ(Find(*t, "tex1")->SamplerUnit, 0);
  EXPECT_EQ(Find(*t, "tex2")->SamplerUnit, 1);
  EXPECT_EQ(Find(*t, "lightcolor")->Columns, 4);
  EXPECT_TRUE(Has(t->Glsl, "gl_FragData[0]")) << t->Glsl;

  // Cg's TEXUNITn: the named unit first, the others fill the free ones.
  auto pinned = TranslateCgProgram(TCgProgramKind::Fragment, R"(
    float4 main(float2 uv : TEXCOORD0, uniform sampler2D a : TEXUNIT0, uniform sampler2D b,
                uniform sampler2D c : TEXUNIT1) : COLOR { return tex2D(a, uv) + tex2D(b, uv) + tex2D(c, uv); })",
                                   "main", {});
  EXPECT_EQ(Find(*pinned, "a")->SamplerUnit, 0);
  EXPECT_EQ(Find(*pinned, "b")->SamplerUnit, 2);
  EXPECT_EQ(Find(*pinned, "c")->SamplerUnit, 1);
}

TEST(CgTranslator, CgSpellingsStructuresArraysGenericAttributesAndTheEntryName) {
  auto t = TranslateCgProgram(TCgProgramKind::Vertex, R"(
    struct Light { float3 pos; fixed4 color; };
    void shade(float4 p : POSITION, float3 tangent : TANGENT, out float4 hpos : POSITION,
               out fixed4 col : COLOR0, uniform Light light, uniform float w[2]) {
      hpos = p; col = light.color * w[1] + float4(tangent * SCALE, 0);
    })",
                              "shade", {"-DSCALE=2.0", "-fastprecision"});
  for (const char* name : {"light.pos", "light.color", "w[0]", "w[1]"}) {
    const TCgTranslatedParameter* p = Find(*t, name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_TRUE(p->Uniform);
    EXPECT_FALSE(p->GlslName.empty());
  }
  ASSERT_NE(Find(*t, "col"), nullptr);
  EXPECT_TRUE(Find(*t, "col")->Output);
  EXPECT_TRUE(Has(t->Glsl, "gl_FrontColor")) << t->Glsl;
  ASSERT_EQ(t->Attributes.size(), 1u);
  EXPECT_EQ(t->Attributes[0].Index, 14);  // TANGENT, as the ARB profiles placed it
}

TEST(CgTranslator, FaultsGiveTheCompilersLineOrNameWhatIsNotSupported) {
  struct TCase {
    TCgProgramKind Kind;
    const char* Source;
    std::vector<std::string> Arguments;
    const char* Expected;
  } cases[] = {
      {TCgProgramKind::Fragment, "float4 main() : COLOR {\n  return float4(1, 0, 0, 1)\n}\n", {}, "0:3"},
      {TCgProgramKind::Fragment, "float4 main() : COLOR { return undefinedThing; }", {}, "undefinedThing"},
      {TCgProgramKind::Vertex, "float4 other(float4 p : POSITION) : POSITION { return p; }", {}, "main"},
      {TCgProgramKind::Vertex, "float4 main(float4 p : POSITION) : POSITION { return p; }", {"-fsomething"},
       "-fsomething"},
      {TCgProgramKind::Vertex, "void main(float4 p : POSITION, out float4 o : FANCY) { o = p; }", {}, "FANCY"},
      // The HLSL front end crashes on a bracket where a parameter's name belongs: a listing like any
      // other fault's, whatever it says, and this process goes on.
      {TCgProgramKind::Fragment, "float4 main(float [t) : COLOR { return 0; }", {}, ""},
  };
  for (const TCase& c : cases) {
    try {
      TranslateCgProgram(c.Kind, c.Source, "main", c.Arguments);
      ADD_FAILURE() << "translated: " << c.Source;
    } catch (const ECgCompileError& e) {
      EXPECT_TRUE(Has(e.what(), c.Expected)) << c.Source << "\n" << e.what();
    }
  }
}

TEST(CgTranslator, TranslationsAreCachedBySourceText) {
  ClearCgTranslationCache();
  auto first = TranslateCgProgram(TCgProgramKind::Vertex, kBumpVertexProgram, "main", {});
  for (int material = 0; material < 100; ++material)
    EXPECT_EQ(TranslateCgProgram(TCgProgramKind::Vertex, kBumpVertexProgram, "main", {}), first);
  EXPECT_EQ(CgTranslationCount(), 1u);
  // Another text, entry or argument list is another program.
  TranslateCgProgram(TCgProgramKind::Vertex, std::string(kBumpVertexProgram) + "\n", "main", {});
  TranslateCgProgram(TCgProgramKind::Vertex, kBumpVertexProgram, "main", {"-DX"});
  EXPECT_EQ(CgTranslationCount(), 3u);
  // A failure is remembered too: the same broken text fails again with the same listing, and the
  // compiler does not run for it again.
  std::string listings[2];
  for (std::string& listing : listings) {
    try {
      TranslateCgProgram(TCgProgramKind::Fragment, "broken", "main", {});
    } catch (const ECgCompileError& e) {
      listing = e.what();
    }
  }
  EXPECT_FALSE(listings[0].empty());
  EXPECT_EQ(listings[1], listings[0]);
  EXPECT_EQ(CgTranslationCount(), 4u);
}

std::string ListingOf(TCgProgramKind kind, const std::string& source) {
  try {
    TranslateCgProgram(kind, source, "main", {});
  } catch (const ECgCompileError& e) {
    return e.what();
  }
  return "(translated)";
}

// Programs made to exhaust the translator, or the OpenGL driver that compiles what it gives, fail
// with a listing that says which bound they passed.
TEST(CgTranslator, HostileProgramsAreRefusedNamingTheBoundTheyPass) {
  std::string macroBomb = "#define A0 x + x\n";
  for (int i = 1; i <= 40; ++i)
    macroBomb += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " + A" + std::to_string(i - 1) + "\n";
  macroBomb += "float4 main() : COLOR { float x = 1; return A40; }\n";
  // Few statements, but a long name in each: a program whose GLSL is large.
  const std::string name = "a" + std::string(1000, 'x');
  std::string statements = "float4 main(float4 c : COLOR0) : COLOR {\n  float4 " + name + " = c;\n";
  for (int i = 0; i < 200; ++i) statements += "  " + name + " = " + name + " * " + name + ".yzwx + 0.5;\n";
  statements += "  return " + name + ";\n}\n";
  const struct {
    const char* Name;
    std::string Source;
    const char* Expected;
  } cases[] = {
      {"doubling macros", macroBomb, "the compiler failed on this program"},
      {"a huge local array",
       "float4 main(float4 c : COLOR0) : COLOR { float a[100000000]; a[int(c.x)] = 1; return a[int(c.y)]; }",
       "an array of 100000000 elements is more than the 65536 a program may declare"},
      {"arrays of arrays", "float4 main(float4 c : COLOR0) : COLOR { float a[1000][1000]; a[int(c.x)][int(c.y)] = 1;"
                           " return a[int(c.z)][int(c.w)]; }",
       "an array of 1000000 elements"},
      {"long names", statements, "bytes is more than the 262144 sent to OpenGL"},
  };
  for (const auto& c : cases) {
    const std::string listing = ListingOf(TCgProgramKind::Fragment, c.Source);
    EXPECT_TRUE(Has(listing, c.Expected)) << c.Name << ": " << listing.substr(0, 2000);
  }
  // Within the bounds: arrays as skinning programs hold them.
  EXPECT_EQ(ListingOf(TCgProgramKind::Vertex, "uniform float4x4 bones[256];\n"
                                                "float4 main(float4 p : POSITION, float4 i : BLENDINDICES) : POSITION"
                                                " { return mul(bones[int(i.x)], p); }"),
            "(translated)");
}

TEST(CgTranslator, OneBudgetBoundsTheTranslationsUntilTheNextStarts) {
  ClearCgTranslationCache();
  const auto vertex = TranslateCgProgram(TCgProgramKind::Vertex, kBumpVertexProgram, "main", {});
  StartCgTranslationBudget(std::chrono::milliseconds(0));
  EXPECT_EQ(TranslateCgProgram(TCgProgramKind::Vertex, kBumpVertexProgram, "main", {}), vertex)
      << "a program translated already is served";
  EXPECT_TRUE(Has(ListingOf(TCgProgramKind::Fragment, kBumpFragmentProgram),
                  "the program was not translated: the 0 s given to translating this map's programs are spent"));
  // The next budget translates it: a refusal for want of time is not remembered.
  StartCgTranslationBudget(kCgMapTranslationBudget);
  EXPECT_EQ(ListingOf(TCgProgramKind::Fragment, kBumpFragmentProgram), "(translated)");
  StartCgTranslationBudget(std::chrono::milliseconds::max());
}

}  // namespace
}  // namespace kv

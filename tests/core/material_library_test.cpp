// Materials, library materials, the material library and its stream, the shader base.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/persist/binary_archive.h"
#include "core/material/material_library.h"
#include "core/material/shader.h"
#include "core/image/tga_image.h"
#include "core/scene/base_scene_object.h"
#include "platform/assertion.h"
#include "recording_owner.h"

namespace kv {
namespace {

namespace fs = std::filesystem;


// A new material takes the lowest free name of the form LibMaterial, LibMaterial1 and so on. The
// static look-ups differ on bad input: FindMaterial answers null for a null library or an unknown
// name, while TextureOfMaterial throws ETexture for both.
TEST(MaterialLibrary, NamesAreUniqueAndCaseSensitive) {
  TGLMaterialLibrary library;
  TGLLibMaterials* materials = library.Materials();
  TGLLibMaterial* first = materials->NewMaterial();
  TGLLibMaterial* second = materials->NewMaterial();
  EXPECT_EQ(first->Name(), "LibMaterial");
  EXPECT_EQ(second->Name(), "LibMaterial1");
  second->SetName("LibMaterial");  // its own name still counts as taken
  EXPECT_EQ(second->Name(), "LibMaterial2");
  first->SetName("Stone");
  EXPECT_EQ(library.FindMaterial("Stone"), first);
  EXPECT_EQ(library.FindMaterial("stone"), nullptr);
  EXPECT_EQ(TGLMaterialLibrary::FindMaterial(nullptr, "Stone"), nullptr);
  EXPECT_EQ(LibMaterialNameHash(""), 0);
  // The hash is seeded with the name's length, then doubled before each character is added. For
  // "AB" that is 2, then 2 * 2 + 65 = 69, then 69 * 2 + 66 = 204. The empty name therefore hashes
  // to 0.
  EXPECT_EQ(LibMaterialNameHash("AB"), ((2 * 2 + 'A') * 2) + 'B');

  EXPECT_EQ(TGLMaterialLibrary::TextureOfMaterial(&library, "Stone"), first->Material()->Texture());
  EXPECT_EQ(TGLMaterialLibrary::MaterialNameOfTexture(&library, first->Material()->Texture()), "Stone");
  // An empty name means no texture was asked for, so it gives null where an unknown name throws.
  EXPECT_EQ(TGLMaterialLibrary::TextureOfMaterial(&library, ""), nullptr);
  try {
    TGLMaterialLibrary::TextureOfMaterial(&library, "Wood");
    // FAIL returns from the whole test, so a call that does not throw is reported here and nothing
    // after it runs.
    FAIL();
  } catch (const ETexture& e) {
    EXPECT_EQ(e.Message(), "Error: Material \"Wood\" not found in current Material Library!");
  }
  try {
    TGLMaterialLibrary::TextureOfMaterial(nullptr, "Wood");
    FAIL();
  } catch (const ETexture& e) {
    EXPECT_EQ(e.Message(), "Error: Material Library not defined!");
  }
}

// NewMaterial(name) names the material exactly as NewMaterial() then SetName(name) does, whatever
// the library already holds and whether or not it is loading.
TEST(MaterialLibrary, NamedNewMaterialMatchesTheTwoSteps) {
  struct TCase {
    std::vector<std::string> existing;
    std::string name;
    bool loading;
  };
  // The cases cover a free name, taken names with and without numbers, the empty name, and names
  // that clash with the default one which the two-step way holds for a moment.
  const TCase cases[] = {
      {{}, "Stone", false},
      {{"Stone"}, "Stone", false},
      {{"Stone", "Stone1"}, "Stone", false},
      {{"Stone"}, "Stone", true},
      {{}, "", false},
      {{""}, "", false},
      {{}, "LibMaterial", false},
      {{"LibMaterial"}, "LibMaterial", false},
      {{"LibMaterial"}, "LibMaterial1", false},  // the default name being made counts as taken
      {{"LibMaterial1"}, "LibMaterial", false},
      {{"LibMaterial", "LibMaterial1"}, "LibMaterial1", true},
      {{"LibMaterialX"}, "LibMaterialX", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("\"" + c.name + "\" after " + std::to_string(c.existing.size()) + (c.loading ? " (loading)" : ""));
    TGLMaterialLibrary twoSteps, named;
    // Both libraries are filled by the same calls, so any difference in the outcome comes from the
    // way the last material is named.
    for (TGLMaterialLibrary* library : {&twoSteps, &named}) {
      for (const std::string& name : c.existing) library->Materials()->NewMaterial()->SetName(name);
      // Loading starts only after the existing names are in, so they are still made unique and
      // only the material being compared gets its name taken as given.
      if (c.loading) library->Loading();
    }
    TGLLibMaterial* expected = twoSteps.Materials()->NewMaterial();
    expected->SetName(c.name);
    TGLLibMaterial* made = named.Materials()->NewMaterial(c.name);
    EXPECT_EQ(made->Name(), expected->Name());
    // The stored key has to belong to the final name, not the requested one: asking for "Stone"
    // beside an existing Stone must leave the hash of the numbered name.
    EXPECT_EQ(made->NameHashKey(), LibMaterialNameHash(made->Name()));
    EXPECT_EQ(made->Index(), int(c.existing.size()));
    EXPECT_EQ(made->Collection(), named.Materials());
  }
}

// Look-ups follow every way a name comes and goes: numbered names given up are handed out again
// first, and a name two materials hold while the library loads answers with the first of them in
// the collection's order.
TEST(MaterialLibrary, LookUpsFollowRenamesDeletionsAndNamesHeldTwice) {
  TGLMaterialLibrary library;
  TGLLibMaterials& materials = *library.Materials();
  for (int i = 0; i < 4; ++i) materials.NewMaterial("Stone");  // Stone, Stone1, Stone2, Stone3
  materials.Delete(2);
  EXPECT_EQ(materials.FindByName("Stone2"), nullptr);
  EXPECT_EQ(materials.NewMaterial("Stone")->Name(), "Stone2");
  // Stone2 has just been handed out again and Stone3 is still held, so the next free number is 4.
  // The collection's order is now Stone, Stone1, Stone3, Stone2, Stone4.
  EXPECT_EQ(materials.NewMaterial("Stone")->Name(), "Stone4");
  TGLLibMaterial* wood = materials.MaterialAt(1);
  wood->SetName("Wood");  // Stone1 given up
  EXPECT_EQ(materials.FindByName("Stone1"), nullptr);
  EXPECT_EQ(materials.FindByName("Wood"), wood);
  // MakeUniqueName only answers with a name and creates no material, so Stone1 stays free
  // afterwards.
  EXPECT_EQ(materials.MakeUniqueName("Stone"), "Stone1");

  library.Loading();  // names are taken as given: Stone, Wood, Stone3, Stone2, Stone4, Wood
  TGLLibMaterial* last = materials.NewMaterial("Wood");
  // Index 3 is the material that was given the freed name Stone2; it sits behind Stone3 because
  // new materials go to the end.
  TGLLibMaterial* middle = materials.MaterialAt(3);
  middle->SetName("Wood");
  // Three materials now hold Wood, at indexes 1, 3 and 5, and the lowest index answers.
  EXPECT_EQ(materials.FindByName("Wood"), wood);
  materials.Delete(1);
  // The material at index 5 got the name before this one did, yet this one stands earlier in the
  // collection. Position decides, not the time of naming.
  EXPECT_EQ(materials.FindByName("Wood"), middle);
  materials.MaterialAt(0)->SetName("Wood");
  // A rename can also put a new holder in front of the one that answered until now, so the look-up
  // may not keep its old answer.
  EXPECT_EQ(materials.FindByName("Wood"), materials.MaterialAt(0));
  materials.Delete(0);
  // The index is asked for afresh because the two deletions before it moved this material from 3
  // to 1.
  materials.Delete(materials.IndexOf(middle));
  EXPECT_EQ(materials.FindByName("Wood"), last);
  materials.Clear();
  EXPECT_EQ(materials.FindByName("Wood"), nullptr);
  EXPECT_EQ(materials.FindByName("Stone"), nullptr);
}

// A library material changed while nobody uses it tells no one; a user that links later hears each
// later change once, and no more once it has left.
TEST(MaterialLibrary, OnlyCurrentUsersHearOfChanges) {
  TGLMaterialLibrary library;
  TGLLibMaterial* stone = library.Materials()->NewMaterial("Stone");
  TGLFaceProperties* front = stone->Material()->FrontProperties();
  // These two changes come before any link exists; the count of 0 after linking shows that they
  // are not passed on late.
  front->Diffuse()->SetColorVector({1, 0, 0, 1});
  front->SetShininess(20);

  TRecordingOwner owner;
  TGLMaterial material(&owner);
  int changes = 0;
  material.OnNotifyChange = [&](TObject*) { ++changes; };
  material.SetMaterialLibrary(&library);
  material.SetLibMaterialName("Stone");
  // The handler was in place before the link was made, so this also shows that linking does not
  // itself count as a change of the library material.
  EXPECT_EQ(changes, 0);
  front->Diffuse()->SetColorVector({0, 1, 0, 1});
  // Setting a single colour component is reported once, just like setting a whole colour.
  front->Specular()->SetRed(0.5f);
  front->SetShininess(30);
  EXPECT_EQ(changes, 3);
  // An empty name ends the link and takes the material off the library material's list of users.
  material.SetLibMaterialName("");
  front->Ambient()->SetColorVector({0, 0, 1, 1});
  EXPECT_EQ(changes, 3);
}

// Follows one link through its life: name set before the library, link resolved, changes passed
// on, cycles refused, and the link dropped when its target is deleted. The order matters, as the
// change counts and the cycle steps build on what came before.
TEST(MaterialLibrary, LinksFollowTheLibraryAndRefuseCycles) {
  TGLMaterialLibrary library;
  TGLLibMaterial* a = library.Materials()->NewMaterial();
  a->SetName("A");
  TGLLibMaterial* b = library.Materials()->NewMaterial();
  b->SetName("B");
  // Done before the user links, so it does not enter the change counts below.
  a->Material()->Texture()->SetDisabled(false);

  TRecordingOwner owner;
  TGLMaterial material(&owner);
  int changes = 0;
  material.OnNotifyChange = [&](TObject*) { ++changes; };
  material.SetLibMaterialName("A");  // no library yet: nothing resolves
  EXPECT_EQ(material.CurrentLibMaterial(), nullptr);
  // The name set earlier is kept and resolved as soon as a library arrives, so the two setters may
  // be called in either order.
  material.SetMaterialLibrary(&library);
  EXPECT_EQ(material.CurrentLibMaterial(), a);
  // Two setters were called, but the owner is invalidated just once over both of them.
  EXPECT_EQ(owner.invalidations, 1);
  EXPECT_EQ(material.EffectiveTexture(), a->Material()->Texture());
  EXPECT_TRUE(a->IsUsedBy(&material));

  // Changes of the library material reach the objects that use it.
  a->Material()->SetBlendingMode(bmAdditive);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(material.NeedsBlending());
  a->TextureOffset()->SetX(0.5f);
  EXPECT_FALSE(a->TextureMatrixIsIdentity());
  // The offset lands in the matrix's last row, which holds the translation, so X is element
  // [3][0].
  EXPECT_FLOAT_EQ(a->TextureMatrix()[3][0], 0.5f);
  EXPECT_EQ(changes, 2);

  // Closing a cycle is refused: A's material links B, so B's may not link A (nor itself).
  a->Material()->SetMaterialLibrary(&library);
  a->Material()->SetLibMaterialName("B");
  b->Material()->SetMaterialLibrary(&library);
  // A already links B, so this link would lead from B to A and back to B.
  EXPECT_THROW(b->Material()->SetLibMaterialName("A"), EAssertionFailed);
  EXPECT_THROW(b->Material()->SetLibMaterialName("B"), EAssertionFailed);
  // A refused link leaves the name empty, so the material is not left holding a name that would
  // close the cycle later.
  EXPECT_EQ(b->Material()->LibMaterialName(), "");
  // Names can still make one: B's material links C, then A takes C's name.
  TGLLibMaterial* c = library.Materials()->NewMaterial();
  c->SetName("C");
  b->Material()->SetLibMaterialName("C");
  c->SetName("Old");
  // Renaming is not checked for cycles, so the loop is complete from here on: B's material names
  // C, which is now A, and A's material names B.
  a->SetName("C");
  TGLMaterial third(nullptr);
  third.SetMaterialLibrary(&library);
  try {
    // The cycle is found when a third material links into it. The check must go by names, since
    // the material that B first linked is now called Old and leads nowhere.
    third.SetLibMaterialName("B");
    FAIL();
  } catch (const EAssertionFailed& e) {
    // Only part of the text is compared, so the assertion may add details of its own around it.
    EXPECT_NE(e.Message().find("Error: Cyclic material reference detected!"), std::string::npos);
  }
  EXPECT_EQ(third.LibMaterialName(), "");

  // A dying library material unlinks its users.
  a->Material()->SetLibMaterialName("");
  library.Materials()->Delete(a->Index());
  EXPECT_EQ(material.CurrentLibMaterial(), nullptr);
  // The user loses the library as well as the name, so it has to be given both again before it can
  // link anew.
  EXPECT_EQ(material.MaterialLibrary(), nullptr);
  EXPECT_EQ(material.LibMaterialName(), "");
}

// A second texture is linked by name too, and the library material that names it counts as a user
// of its target. Deleting the target therefore clears the name.
TEST(MaterialLibrary, SecondTextureAndTexturePaths) {
  TGLMaterialLibrary library;
  TGLLibMaterial* base = library.Materials()->NewMaterial();
  TGLLibMaterial* detail = library.Materials()->NewMaterial();
  detail->SetName("Detail");
  base->SetTexture2Name("Detail");
  EXPECT_EQ(base->Texture2LibMaterial(), detail);
  EXPECT_TRUE(detail->IsUsedBy(base));
  library.Materials()->Delete(detail->Index());
  EXPECT_EQ(base->Texture2Name(), "");
  base->SetTexture2Name("Nothing");
  // The look-up comes before the name is read because a failed look-up is what drops the name. A
  // name set ahead of its material survives until then, as the stream round trip relies on.
  EXPECT_EQ(base->Texture2LibMaterial(), nullptr);
  EXPECT_EQ(base->Texture2Name(), "");

  library.SetTexturePaths("Textures;  More Textures\\  ;;");
  // The list is split at semicolons, spaces around each part are trimmed, a missing trailing
  // backslash is added and empty parts are dropped, so the five parts leave two paths.
  EXPECT_EQ(library.TexturePathList(), (std::vector<std::string>{"Textures\\", "More Textures\\"}));
  library.SetTexturePaths("");
  EXPECT_TRUE(library.TexturePathList().empty());
}

TEST(MaterialLibrary, TextureFilesAreSearchedInTheTexturePaths) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("kv_library_" + std::to_string(::getpid()));
  fs::create_directories(dir / "maps");
  TTGAImage tga;
  tga.SetSize(4, 4, TPixelFormat::pf24bit);
  tga.SaveToFile((dir / "maps" / "rock.tga").string());

  TGLMaterialLibrary library;
  // The first path is never created, so the search has to pass over it and go on to the second.
  library.SetTexturePaths((dir / "empty").string() + ";" + (dir / "maps").string() + "/");
  std::vector<std::string> asked;
  // The handler gets the name by reference and could replace it; here it only records what was
  // asked for.
  library.OnTextureNeeded = [&](TObject*, std::string& name) { asked.push_back(name); };
  TGLLibMaterial* rock = library.NewTextureMaterialFromFile("Rock", "rock.tga");
  // The handler is asked once, with the name as the caller gave it and not with a path from the
  // search.
  EXPECT_EQ(asked, (std::vector<std::string>{"rock.tga"}));
  TGLTexture* texture = rock->Material()->Texture();
  EXPECT_FALSE(texture->Disabled());
  EXPECT_EQ(texture->TextureMode(), tmModulate);
  EXPECT_EQ(texture->MinFilter(), miLinearMipmapLinear);
  EXPECT_EQ(texture->Image()->ImageWidth(), 4);
  // Rooted names are not searched in the texture paths.
  EXPECT_THROW(library.NewTextureMaterialFromFile("Bad", "\\rock.tga"), ETexture);
  TGLLibMaterial* lazy = library.NewTextureMaterialFromFile("Lazy", "rock.tga", false);
  EXPECT_EQ(lazy->Material()->Texture()->ImageClassName(), "TGLPicFileImage");
  // Asking for the bitmap is what shows that the file was found, so the folder must still exist at
  // this point.
  EXPECT_EQ(lazy->Material()->Texture()->Image()->ProduceBitmap32(kGLTexture2D)->Width(), 4);

  // Without a picture, the texture is made when first asked for (a copy too), set up as the others
  // are, and a picture given to it later is searched for in the texture paths as well.
  TGLLibMaterial* bare = library.NewTextureMaterialFromFile("Bare", "");
  TGLLibMaterial* copy = library.Materials()->NewMaterial("Copy");
  copy->Assign(bare);
  for (TGLLibMaterial* material : {bare, copy}) {
    SCOPED_TRACE(material->Name());
    EXPECT_TRUE(material->Material()->HasTexture());
    // This has to be read before Texture() is called below, because that call makes the texture.
    EXPECT_EQ(material->Material()->TextureIfMade(), nullptr);
    // At this point an unmade texture is itself a null pointer, so comparing pointers alone would
    // wrongly find this material.
    EXPECT_EQ(library.Materials()->IndexOfTexture(nullptr), -1);
    TGLTexture* made = material->Material()->Texture();
    EXPECT_EQ(material->Material()->TextureIfMade(), made);
    EXPECT_FALSE(made->Disabled());
    EXPECT_EQ(made->TextureMode(), tmModulate);
    EXPECT_EQ(made->MinFilter(), miLinearMipmapLinear);
    EXPECT_EQ(made->MagFilter(), maLinear);
    EXPECT_EQ(made->ImageClassName(), "TGLPersistentImage");
    EXPECT_EQ(library.Materials()->NameOfTexture(made), material->Name());
  }
  // The earlier loads were recorded too, so the list is emptied to show just the next request.
  asked.clear();
  bare->Material()->Texture()->Image()->LoadFromFile("rock.tga");
  EXPECT_EQ(asked, (std::vector<std::string>{"rock.tga"}));
  EXPECT_EQ(bare->Material()->Texture()->Image()->ImageWidth(), 4);
  fs::remove_all(dir);
}

// Fills a library with values unlike the defaults, writes it out, reads it into a library that
// already holds something, and compares field by field.
TEST(MaterialLibrary, StreamRoundTrip) {
  TGLMaterialLibrary library;
  TBitmap picture(4, 2, TPixelFormat::pf24bit);
  // Bytes in a 24-bit row run blue, green, red, so byte 2 is the red of the first pixel.
  picture.ScanLine(0)[2] = 255;  // top-left red
  TGLLibMaterial* painted = library.NewTextureMaterialFromGraphic("Painted", &picture);
  TGLMaterial* material = painted->Material();
  material->FrontProperties()->Diffuse()->SetRGBA(0.25f, 0.5f, 0.75f, 0.5f);
  material->FrontProperties()->Emission()->SetRGBA(1, 0, 0, 1);
  material->FrontProperties()->SetShininess(64);
  material->BackProperties()->SetPolygonMode(pmLines);
  material->SetBlendingMode(bmAlphaTest50);
  material->SetMaterialOptions(moNoLighting | moIgnoreFog);
  painted->TextureOffset()->SetX(0.25f);
  painted->TextureScale()->SetY(2.0f);
  // Plain does not exist yet, so the name is only stored. Asking for the second texture's material
  // before Plain is made would clear it.
  painted->SetTexture2Name("Plain");
  TGLTextureExItem* item = material->TextureEx()->NewItem();
  item->SetTextureIndex(3);
  item->Texture()->AssignObject(&picture);
  item->Texture()->SetDisabled(false);
  item->TextureScale()->SetX(4.0f);
  library.Materials()->NewMaterial()->SetName("Plain");

  TMemoryStream stream;
  library.StoreInStream(stream);
  stream.SetPosition(0);
  TGLMaterialLibrary loaded;
  // Restoring must replace the contents and not add to them, so this material has to be gone
  // afterwards.
  loaded.Materials()->NewMaterial()->SetName("Stale");
  loaded.RestoreFromStream(stream);
  // The reader has to stop exactly at the end of its own data; otherwise anything stored behind
  // the library in the same stream would be misread.
  EXPECT_EQ(stream.Position(), stream.Size());
  ASSERT_EQ(loaded.Materials()->Count(), 2);
  EXPECT_EQ(loaded.FindMaterial("Stale"), nullptr);
  TGLLibMaterial* back = loaded.FindMaterial("Painted");
  ASSERT_NE(back, nullptr);
  TGLMaterial* m = back->Material();
  EXPECT_EQ(m->FrontProperties()->Diffuse()->Color(), (TVector4f{0.25f, 0.5f, 0.75f, 0.5f}));
  EXPECT_EQ(m->FrontProperties()->Emission()->Color(), (TVector4f{1, 0, 0, 1}));
  EXPECT_EQ(m->FrontProperties()->Shininess(), 64);
  EXPECT_EQ(m->BackProperties()->PolygonMode(), pmLines);
  EXPECT_EQ(m->BlendingMode(), bmAlphaTest50);
  EXPECT_EQ(m->MaterialOptions(), moNoLighting | moIgnoreFog);
  EXPECT_FLOAT_EQ(back->TextureOffset()->X(), 0.25f);
  EXPECT_FLOAT_EQ(back->TextureScale()->Y(), 2.0f);
  EXPECT_EQ(back->Texture2Name(), "Plain");
  EXPECT_FALSE(m->Texture()->Disabled());
  TGLBitmap32* pixels = m->Texture()->Image()->ProduceBitmap32(kGLTexture2D);
  ASSERT_EQ(pixels->Width(), 4);
  // The 32-bit bitmap keeps its rows from the bottom up, so the top of two rows is row 1. Red
  // comes first in it, at byte 0 and not at byte 2 as in the source bitmap.
  EXPECT_EQ(pixels->RowAddress(1)[0], 255);  // top row (stored last) starts red
  ASSERT_EQ(m->TextureEx()->Count(), 1);
  TGLTextureExItem* itemBack = m->TextureEx()->Items(0);
  EXPECT_EQ(itemBack->TextureIndex(), 3);
  EXPECT_FLOAT_EQ(itemBack->TextureScale()->X(), 4.0f);
  EXPECT_FALSE(itemBack->Texture()->Disabled());
  EXPECT_EQ(itemBack->Texture()->Image()->ImageWidth(), 4);
  EXPECT_FALSE(loaded.FindMaterial("Plain")->Material()->HasTexture());
}

// Hand-written streams: older versions, extra option bytes, bad versions and broken data.
TEST(MaterialLibrary, StreamVersionsAndBrokenStreams) {
  // Builds the start that all versions share: version, a count of one material, its name, a false
  // flag with no picture after it, and 13 floats. The body adds whatever the version has beyond
  // that.
  auto stream = [](int version, auto&& body) {
    TMemoryStream s;
    TBinaryWriter w(s);
    w.WriteInteger(version);
    w.WriteInteger(1);
    w.WriteString("M");
    w.WriteBoolean(false);
    float colours[13] = {0.1f, 0.2f, 0.3f, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    w.Write(colours, 52);
    body(w);
    s.SetPosition(0);
    return s.Bytes();
  };
  // Folds blending mode and options into one number so that a single comparison checks both; the
  // hundreds carry the blending mode.
  auto load = [](const std::string& bytes) {
    TGLMaterialLibrary library;
    TMemoryStream s(bytes);
    library.RestoreFromStream(s);
    return library.FindMaterial("M")->Material()->BlendingMode() * 100 +
           library.FindMaterial("M")->Material()->MaterialOptions();
  };
  // Version 0 ends after the first block of floats, so blending mode and options must both come
  // out as zero.
  EXPECT_EQ(load(stream(0, [](TBinaryWriter&) {})), 0);
  auto version1 = [](int optionBytes) {
    // The count is captured by value because the returned writer is used after version1 has ended.
    return [optionBytes](TBinaryWriter& w) {
      uint8_t shininess = 10;
      w.Write(&shininess, 1);
      w.WriteInteger(pmFill);
      float back[13] = {};
      w.Write(back, 52);
      w.Write(&shininess, 1);
      w.WriteInteger(pmPoints);
      w.WriteInteger(bmAdditive);
      // The options are preceded by their length in bytes. A reader that knows one byte must still
      // step over the others, or the offset, scale and name behind them would be read from the
      // wrong place.
      w.WriteInteger(optionBytes);
      uint8_t options[3] = {moIgnoreFog, 0xEE, 0xEE};
      w.Write(options, optionBytes);
      float offsetScale[6] = {0, 0, 0, 1, 1, 1};
      w.Write(offsetScale, 24);
      w.WriteString("");
    };
  };
  EXPECT_EQ(load(stream(1, version1(1))), bmAdditive * 100 + moIgnoreFog);
  EXPECT_EQ(load(stream(1, version1(3))), bmAdditive * 100 + moIgnoreFog);  // extra bytes skipped

  try {
    load(stream(3, [](TBinaryWriter&) {}));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TGLMaterialLibrary : unknown archive version 3");
  }
  // Version 2 is the version 1 layout with one more integer at the end, here zero.
  std::string good = stream(2, [&](TBinaryWriter& w) {
    version1(1)(w);
    w.WriteInteger(0);
  });
  EXPECT_EQ(load(good), bmAdditive * 100 + moIgnoreFog);
  // Every seventh length is tried, from a single byte up to just short of the full stream, and
  // each must raise an error instead of yielding a half-read library.
  for (size_t cut = 1; cut < good.size(); cut += 7) EXPECT_THROW(load(good.substr(0, cut)), Exception) << cut;
  EXPECT_THROW(load(stream(1, [](TBinaryWriter& w) {
                 uint8_t shininess = 10;
                 w.Write(&shininess, 1);
                 w.WriteInteger(7);  // no such polygon mode
               })),
               EReadError);
}

// Records the order in which the base class calls its hooks. Set passes before use: DoEndUse
// counts it down and asks for another pass while it stays above zero, so 2 gives true, then false.
class TTestShader : public TGLShader {
public:
  using TGLShader::TGLShader;
  std::vector<std::string> calls;
  int passes = 1;

protected:
  void DoBeginUse(TRenderContextInfo&, TObject*) override { calls.push_back("begin"); }
  bool DoEndUse(TRenderContextInfo&) override {
    calls.push_back("end");
    return --passes > 0;
  }
  void DoPrepare() override { calls.push_back("prepare"); }
  void DoRelease() override { calls.push_back("release"); }
};

// Checks the rules of use: no second BeginUse before the last pass has ended, no change of state
// in between, and no EndUse without a BeginUse.
TEST(Shader, BalancedUsePassesAndRelease) {
  TTestShader shader;
  alignas(64) static char storage[4096];  // stands in for a render context the test shader never reads
  auto& rci = *reinterpret_cast<TRenderContextInfo*>(storage);
  shader.passes = 2;
  shader.BeginUse(rci, nullptr);
  EXPECT_THROW(shader.BeginUse(rci, nullptr), EAssertionFailed);
  EXPECT_THROW(shader.SetEnabled(false), EAssertionFailed);
  // A further pass keeps the shader in use, so EndUse is called again without another BeginUse.
  EXPECT_TRUE(shader.EndUse(rci));  // another pass
  EXPECT_FALSE(shader.EndUse(rci));
  EXPECT_THROW(shader.EndUse(rci), EAssertionFailed);
  // The refused calls left no trace, so they were stopped before reaching a hook. Preparation
  // happened once, ahead of the first begin.
  EXPECT_EQ(shader.calls, (std::vector<std::string>{"prepare", "begin", "end", "end"}));

  TGLMaterialLibrary library;
  TGLLibMaterial* user = library.Materials()->NewMaterial();
  TGLMaterial material(nullptr);
  material.SetMaterialLibrary(&library);
  material.SetLibMaterialName(user->Name());
  int changes = 0;
  material.OnNotifyChange = [&](TObject*) { ++changes; };
  TRecordingOwner owner;
  TGLMaterial ownedMaterial(&owner);
  ownedMaterial.OnNotifyChange = [&](TObject*) { ++changes; };
  ownedMaterial.SetMaterialLibrary(&library);
  ownedMaterial.SetLibMaterialName(user->Name());
  user->SetShader(&shader);
  // Both materials link the same library material and add to the same counter, yet the count rises
  // by one and not two: only one of the two handlers runs for a change.
  EXPECT_EQ(changes, 1);
  shader.SetEnabled(false);  // a change releases the shader and reaches the users
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(shader.calls.back(), "release");

  shader.SetFailedInitAction(fiaReRaiseException);
  try {
    shader.ReportInitFailure("");
    FAIL();
  } catch (const EGLShaderException& e) {
    // An empty message is replaced by a standard text. It names TGLShader because the test class
    // does not supply a name of its own.
    EXPECT_EQ(e.Message(), "Your hardware/driver doesn't support shader TGLShader!");
  }
  shader.SetFailedInitAction(fiaSilentDisable);
  EXPECT_NO_THROW(shader.ReportInitFailure("x"));
}

// The inner block ends the shader's life while the library lives on. The shader must clear itself
// from its users on the way out, or the material would keep a pointer to a destroyed object.
TEST(Shader, DestroyingAShaderClearsItFromItsMaterials) {
  TGLMaterialLibrary library;
  TGLLibMaterial* user = library.Materials()->NewMaterial();
  {
    TTestShader shader;
    user->SetShader(&shader);
  }
  EXPECT_EQ(user->Shader(), nullptr);
}

}  // namespace
}  // namespace kv

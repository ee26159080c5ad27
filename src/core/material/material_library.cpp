// TGLMaterialLibrary: lookups, texture materials, texture paths and the library stream.
#include "core/material/material_library.h"

#include "core/persist/binary_archive.h"
#include "core/persist/persistent_object.h"
#include "platform/assertion.h"
#include "platform/content_path.h"
#include "platform/text_utils.h"

namespace kv {

// Finds materials by name, builds texture materials, resolves texture file names and saves or
// loads the whole collection. Lookups go to the TGLLibMaterials collection the library owns. The
// stream is written by StoreInStream and read by RestoreFromStream through paired helpers that
// must agree on field order and size, since fields carry no tags. The version number at the front
// tells the reader where a material's record ends.
KV_REGISTER_CLASS(TGLMaterialLibrary, TGLCadenceAbleComponent)

TGLMaterialLibrary::TGLMaterialLibrary(TComponent* owner)
    : TGLCadenceAbleComponent(owner),
      materials_(std::make_unique<TGLLibMaterials>(this)),
      pictures_(std::make_shared<TPictureStore>()) {}

// A destructor cannot raise; an unbalanced application is dropped silently here.
TGLMaterialLibrary::~TGLMaterialLibrary() = default;

void TGLMaterialLibrary::Loaded() {
  // Matrices are recomputed before the base class runs its own Loaded step.
  materials_->RecomputeAllMatrices();
  TGLCadenceAbleComponent::Loaded();
}

const TContentPathResolver& TGLMaterialLibrary::ContentPaths() const {
  return contentPaths_ ? *contentPaths_ : GameContentPaths();
}

void TGLMaterialLibrary::SetTexturePaths(const std::string& paths) {
  texturePaths_ = paths;
  texturePathList_.clear();
  size_t start = 0;
  // The bound includes paths.size(), and a last piece sets start one past it, which ends the loop.
  // For "a;b" the pieces end at 1 and 3, start goes 0, 2, 4, and the list becomes "a\" and "b\".
  while (start <= paths.size()) {
    size_t end = paths.find(';', start);
    if (end == std::string::npos) end = paths.size();
    std::string piece = Trim(paths.substr(start, end - start));
    if (!piece.empty()) {
      if (piece.back() != '\\') piece += '\\';
      texturePathList_.push_back(piece);
    }
    start = end + 1;
  }
}

void TGLMaterialLibrary::ResolveTextureFileName(std::string& fileName) {
  if (OnTextureNeeded) OnTextureNeeded(this, fileName);
  // Tested after the handler ran, so a full path supplied by it is taken as it is. A colon
  // anywhere in the name counts as a drive.
  if (fileName.find(':') != std::string::npos || fileName.starts_with('\\') || fileName.starts_with('/')) return;
  for (const std::string& folder : texturePathList_) {
    std::string candidate = folder + fileName;
    // The name becomes folder plus file name, not the path LocateImageFile found; when no folder
    // has the file, the name stays as the handler left it.
    if (!LocateImageFile(ContentPaths(), candidate).empty()) {
      fileName = std::move(candidate);
      return;
    }
  }
}

TGLLibMaterial* TGLMaterialLibrary::FindMaterial(const TGLMaterialLibrary* library, const std::string& name) {
  return library ? library->materials_->FindByName(name) : nullptr;
}

TGLTexture* TGLMaterialLibrary::TextureOfMaterial(const TGLMaterialLibrary* library, const std::string& name) {
  // Checked before the name, so a null library raises even for an empty name.
  if (!library) throw ETexture("Error: Material Library not defined!");
  if (name.empty()) return nullptr;
  TGLLibMaterial* material = library->FindMaterial(name);
  if (!material)
    throw ETexture(Format("Error: Material \"%s\" not found in current Material Library!", name.c_str()));
  return material->Material()->Texture();
}

std::string TGLMaterialLibrary::MaterialNameOfTexture(const TGLMaterialLibrary* library, const TGLTexture* texture) {
  if (!library || !texture) return {};
  return library->materials_->NameOfTexture(texture);
}

namespace {

// The settings every texture material made from a file or a graphic starts with.
TGLTexture* SetUpTextureMaterial(TGLLibMaterial* material) {
  // When no texture exists yet this only sets a mark; the Texture() call below makes the texture,
  // and MakeTexture then applies the mark.
  material->Material()->StartTextureAsTextureMaterial();
  return material->Material()->Texture();
}

}  // namespace

TGLLibMaterial* TGLMaterialLibrary::NewTextureMaterialFromFile(const std::string& name, const std::string& fileName,
                                                               bool persistent) {
  TGLLibMaterial* material = materials_->NewMaterial(name);
  if (persistent && fileName.empty()) {
    // No picture: the texture (a persistent image, as made) waits until it is first asked for.
    material->Material()->StartTextureAsTextureMaterial();
    return material;
  }
  TGLTexture* texture = SetUpTextureMaterial(material);
  if (persistent) {
    texture->SetImageClassName("TGLPersistentImage");
    texture->Image()->LoadFromFile(fileName);
  } else {
    texture->SetImageClassName("TGLPicFileImage");
    // The cast relies on the image class name set just above; change both together.
    static_cast<TGLPicFileImage*>(texture->Image())->SetPictureFileName(fileName);
  }
  return material;
}

TGLLibMaterial* TGLMaterialLibrary::NewTextureMaterialFromGraphic(const std::string& name, const TGraphic* graphic) {
  TGLLibMaterial* material = materials_->NewMaterial(name);
  SetUpTextureMaterial(material)->AssignObject(graphic);
  return material;
}

// ---- Library stream

namespace {

constexpr int kLibraryStreamVersion = 2;

// The graphic of an enabled persistent image, nullptr when the texture carries none.
const TGraphic* StoredGraphic(TGLMaterial* material, TGLTexture* texture) {
  (void)material;
  if (!texture || texture->Disabled()) return nullptr;
  // An image of another class yields nullptr, so the material is stored as having no picture.
  auto* image = dynamic_cast<TGLPersistentImage*>(texture->Image());
  return image ? image->Picture()->Graphic() : nullptr;
}

// Writes a presence flag, then the graphic redrawn as a bitmap and saved into a string.
// ReadPicture needs the flag to know whether a string follows.
void WritePicture(TVirtualWriter& writer, const TGraphic* graphic) {
  writer.WriteBoolean(graphic != nullptr);
  if (!graphic) return;
  TBitmap bitmap;
  graphic->DrawTo(bitmap);
  TStringStream bmp;
  bitmap.SaveToStream(bmp);
  writer.WriteString(bmp.DataString());
}

std::unique_ptr<TBitmap> ReadPicture(TVirtualReader& reader) {
  if (!reader.ReadBoolean()) return nullptr;
  TStringStream bmp(reader.ReadString());
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->LoadFromStream(bmp);
  return bitmap;
}

void WriteRGB(TVirtualWriter& writer, const TGLColor* color) { writer.Write(color->ColorAddress(), 12); }

void ReadRGB(TVirtualReader& reader, TGLColor* color) {
  // Starting from the present colour keeps its fourth component, since the 12 bytes read replace
  // just the first three floats.
  TVector4f value = color->Color();
  reader.Read(&value, 12);
  color->SetColorVector(value);
}

// Colours take 12 + 16 + 12 + 12 = 52 bytes, diffuse alone keeping its alpha; one shininess byte
// and the polygon mode follow. ReadFaceColors and ReadFaceRest together read the same order.
void WriteFace(TVirtualWriter& writer, TGLFaceProperties* face) {
  WriteRGB(writer, face->Ambient());
  writer.Write(face->Diffuse()->ColorAddress(), 16);
  WriteRGB(writer, face->Emission());
  WriteRGB(writer, face->Specular());
  uint8_t shininess = face->Shininess();
  writer.Write(&shininess, 1);
  writer.WriteInteger(face->PolygonMode());
}

// An enumeration value from the stream, refused when outside 0..last.
int ReadEnum(TVirtualReader& reader, int last, const char* what) {
  int32_t value = reader.ReadInteger();
  if (value < 0 || value > last) throw EReadError(Format("Invalid %s %d in material library stream", what, value));
  return value;
}

// Separate from ReadFaceRest because a version 0 record holds the front colours and nothing more
// of a face.
void ReadFaceColors(TVirtualReader& reader, TGLFaceProperties* face) {
  ReadRGB(reader, face->Ambient());
  TVector4f diffuse;
  reader.Read(&diffuse, 16);
  face->Diffuse()->SetColorVector(diffuse);
  ReadRGB(reader, face->Emission());
  ReadRGB(reader, face->Specular());
}

void ReadFaceRest(TVirtualReader& reader, TGLFaceProperties* face) {
  uint8_t shininess = 0;
  reader.Read(&shininess, 1);
  face->SetShininess(shininess);
  face->SetPolygonMode(TPolygonMode(ReadEnum(reader, pmPoints, "polygon mode")));
}

void WriteCoordinates(TVirtualWriter& writer, const TGLCoordinates* coordinates) {
  writer.Write(coordinates->VectorAddress(), 12);
}

void ReadCoordinates(TVirtualReader& reader, TGLCoordinates* coordinates) {
  TVector4f value = coordinates->AsVector();
  reader.Read(&value, 12);
  coordinates->SetAsVector(value);
}

}  // namespace

// Any change to the fields here needs a new kLibraryStreamVersion and a matching branch in
// RestoreFromStream. Face culling and the material's own library link are not written.
void TGLMaterialLibrary::StoreInStream(TStream& stream) const {
  TBinaryWriter writer(stream);
  writer.WriteInteger(kLibraryStreamVersion);
  writer.WriteInteger(materials_->Count());
  for (int i = 0; i < materials_->Count(); ++i) {
    TGLLibMaterial* libMaterial = materials_->MaterialAt(i);
    TGLMaterial* material = libMaterial->Material();
    writer.WriteString(libMaterial->Name());
    // TextureIfMade keeps saving from building a texture that is merely marked as pending.
    WritePicture(writer, StoredGraphic(material, material->TextureIfMade()));
    WriteFace(writer, material->FrontProperties());
    WriteFace(writer, material->BackProperties());
    writer.WriteInteger(material->BlendingMode());
    // The number of option bytes that follow, which lets the reader step over a longer set.
    writer.WriteInteger(1);
    TMaterialOptions options = material->MaterialOptions();
    writer.Write(&options, 1);
    WriteCoordinates(writer, libMaterial->TextureOffset());
    WriteCoordinates(writer, libMaterial->TextureScale());
    writer.WriteString(libMaterial->Texture2Name());
    // Asking HasTextureEx first avoids making an empty set just to count it.
    int items = material->HasTextureEx() ? material->TextureEx()->Count() : 0;
    writer.WriteInteger(items);
    for (int k = 0; k < items; ++k) {
      TGLTextureExItem* item = material->TextureEx()->Items(k);
      WritePicture(writer, StoredGraphic(material, item->Texture()));
      writer.WriteInteger(item->TextureIndex());
      WriteCoordinates(writer, item->TextureOffset());
      WriteCoordinates(writer, item->TextureScale());
    }
  }
}

void TGLMaterialLibrary::RestoreFromStream(TStream& stream) {
  TBinaryReader reader(stream);
  int32_t version = reader.ReadInteger();
  if (version < 0 || version > kLibraryStreamVersion)
    TPersistentObject::RaiseUnknownArchiveVersion(StaticClass(), version);
  // Cleared after the version check, so an unknown version leaves the present materials alone; an
  // error further on leaves those read so far.
  materials_->Clear();
  int32_t count = reader.ReadInteger();
  if (count < 0) throw EReadError(Format("Invalid material count %d in material library stream", count));
  for (int32_t i = 0; i < count; ++i) {
    std::string name = reader.ReadString();
    TGLLibMaterial* libMaterial;
    if (std::unique_ptr<TBitmap> picture = ReadPicture(reader)) {
      libMaterial = NewTextureMaterialFromGraphic(name, picture.get());
    } else {
      libMaterial = materials_->NewMaterial();
      libMaterial->SetName(name);
    }
    TGLMaterial* material = libMaterial->Material();
    ReadFaceColors(reader, material->FrontProperties());
    // A version 0 record ends here, and the next bytes are the next material's name. Version 1
    // goes on through the second texture's name, version 2 adds the further textures.
    if (version < 1) continue;
    ReadFaceRest(reader, material->FrontProperties());
    ReadFaceColors(reader, material->BackProperties());
    ReadFaceRest(reader, material->BackProperties());
    // bmModulate is 5, the last mode, so a stored 6 raises EReadError before the cast can produce
    // a mode ApplyBlending does not know.
    material->SetBlendingMode(TBlendingMode(ReadEnum(reader, bmModulate, "blending mode")));
    // Only the first option byte means anything; later bytes (if a writer ever adds any) are skipped.
    int32_t optionBytes = reader.ReadInteger();
    if (optionBytes < 0 || optionBytes > stream.Remaining())
      throw EReadError(Format("Invalid option size %d in material library stream", optionBytes));
    if (optionBytes > 0) {
      uint8_t options = 0;
      reader.Read(&options, 1);
      // Unknown bits are dropped: a stored 7 becomes 3, both known options.
      material->SetMaterialOptions(options & (moIgnoreFog | moNoLighting));
      // One byte is already read, so a size of 3 skips 2 more and lands on the texture offset.
      stream.Seek(optionBytes - 1, TSeekOrigin::soCurrent);
    }
    ReadCoordinates(reader, libMaterial->TextureOffset());
    ReadCoordinates(reader, libMaterial->TextureScale());
    libMaterial->SetTexture2Name(reader.ReadString());
    if (version < 2) continue;
    int32_t items = reader.ReadInteger();
    if (items < 0) throw EReadError(Format("Invalid texture count %d in material library stream", items));
    for (int32_t k = 0; k < items; ++k) {
      TGLTextureExItem* item = material->TextureEx()->NewItem();
      if (std::unique_ptr<TBitmap> picture = ReadPicture(reader)) {
        item->Texture()->AssignObject(picture.get());
        item->Texture()->SetDisabled(false);
      }
      item->SetTextureIndex(reader.ReadInteger());
      ReadCoordinates(reader, item->TextureOffset());
      ReadCoordinates(reader, item->TextureScale());
    }
  }
}

}  // namespace kv

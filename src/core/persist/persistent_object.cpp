/*
 * Carries archived objects to and from streams, files and strings. Everything funnels into
 * SaveArchiveToStream and LoadArchiveFromStream, which make a writer or reader, handle the
 * signature and then call the virtual WriteToArchive or ReadFromArchive. Assign and Duplicate copy
 * by the same path, so a field that a subclass leaves out of its archive is not copied either.
 */
#include "core/persist/persistent_object.h"

#include "core/persist/application_file_io.h"
#include "platform/assertion.h"

namespace kv {

KV_CLASS_IMPL(TPersistentObject, TPersistent)

namespace {
std::unique_ptr<TVirtualWriter> MakeWriter(TVirtualWriterClass writerClass, TStream& stream) {
  return (writerClass ? writerClass : &TBinaryWriter::New)(stream);
}
std::unique_ptr<TVirtualReader> MakeReader(TVirtualReaderClass readerClass, TStream& stream) {
  return (readerClass ? readerClass : &TBinaryReader::New)(stream);
}
}  // namespace

void TPersistentObject::Assign(const TPersistent* source) {
  // The classes must match exactly, because a descendant's archive holds further fields that this
  // object's reader would not consume.
  if (source && source->ClassType() == ClassType()) {
    TStringStream archive;
    static_cast<const TPersistentObject*>(source)->SaveArchiveToStream(archive);
    // Saving leaves the position at the end, and loading starts from the current position.
    archive.SetPosition(0);
    LoadArchiveFromStream(archive);
    return;
  }
  TPersistent::Assign(source);
}

std::unique_ptr<TPersistentObject> TPersistentObject::Duplicate() const {
  TObject* made = ClassType()->Create ? ClassType()->Create(nullptr) : nullptr;
  KV_ASSERT_MSG(made, "Duplicate of a class that cannot be created");
  // Owned before Assign runs, so the new object is freed if the copy throws.
  std::unique_ptr<TPersistentObject> copy(static_cast<TPersistentObject*>(made));
  copy->Assign(this);
  return copy;
}

void TPersistentObject::WriteToArchive(TVirtualWriter&) const {}

void TPersistentObject::ReadFromArchive(TVirtualReader&) {}

void TPersistentObject::SaveArchiveToStream(TStream& stream, TVirtualWriterClass writerClass) const {
  std::unique_ptr<TVirtualWriter> writer = MakeWriter(writerClass, stream);
  std::string signature = ArchiveSignature();
  // Written raw, without a type byte, so loading can compare it before any typed read.
  if (!signature.empty()) writer->Write(signature.data(), int64_t(signature.size()));
  WriteToArchive(*writer);
}

void TPersistentObject::LoadArchiveFromStream(TStream& stream, TVirtualReaderClass readerClass) {
  std::unique_ptr<TVirtualReader> reader = MakeReader(readerClass, stream);
  std::string signature = ArchiveSignature();
  if (!signature.empty()) {
    std::string found(signature.size(), '\0');
    // A stream shorter than the signature counts as a mismatch too.
    if (stream.Read(found.data(), int64_t(found.size())) != int64_t(found.size()) || found != signature)
      throw EInvalidFileSignature("Invalid file signature");
  }
  ReadFromArchive(*reader);
}

void TPersistentObject::SaveArchiveToFile(const std::string& fileName,
                                          TVirtualWriterClass writerClass) const {
  std::unique_ptr<TStream> stream = OpenApplicationFileStream(fileName, fmCreate);
  try {
    // The default class is filled in here because the stream operation turns nullptr into
    // TBinaryWriter. A subclass with its own DefaultWriterClass therefore gets it for files, but
    // not for strings or Assign.
    SaveArchiveToStream(*stream, writerClass ? writerClass : DefaultWriterClass());
  } catch (...) {
    RethrowNamingFile(fileName);
  }
  stream->Flush();
}

void TPersistentObject::LoadArchiveFromFile(const std::string& fileName,
                                            TVirtualReaderClass readerClass) {
  std::unique_ptr<TStream> stream = OpenApplicationFileStream(fileName, fmOpenRead | fmShareDenyWrite);
  try {
    // Mirrors the choice made in SaveArchiveToFile; the two defaults of a subclass must understand
    // the same format.
    LoadArchiveFromStream(*stream, readerClass ? readerClass : DefaultReaderClass());
  } catch (...) {
    RethrowNamingFile(fileName);
  }
}

std::string TPersistentObject::SaveArchiveToString(TVirtualWriterClass writerClass) const {
  TStringStream stream;
  SaveArchiveToStream(stream, writerClass);
  return stream.DataString();
}

void TPersistentObject::LoadArchiveFromString(const std::string& data, TVirtualReaderClass readerClass) {
  TStringStream stream(data);
  LoadArchiveFromStream(stream, readerClass);
}

void TPersistentObject::RaiseUnknownArchiveVersion(int version) const {
  // Names the object's actual class. A base class reading its own part can call the static form to
  // name itself instead.
  RaiseUnknownArchiveVersion(ClassType(), version);
}

void TPersistentObject::RaiseUnknownArchiveVersion(const TClassInfo* cls, int version) {
  throw EFilerError(std::string(cls->Name) + " : unknown archive version " + std::to_string(version));
}

}  // namespace kv

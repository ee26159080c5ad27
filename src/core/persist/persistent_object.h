// Versioned binary persistence: objects that archive themselves through a writer and a reader,
// to streams, files and strings, optionally behind a signature.
#pragma once
#include <memory>
#include <string>

#include "core/persist/binary_archive.h"
#include "platform/exceptions.h"
#include "platform/persistent.h"

namespace kv {

// An archive does not start with the signature its class expects.
KV_EXCEPTION(EInvalidFileSignature, EReadError);

// Root of the engine's archived classes. Each class writes its own archive version integer first,
// then its fields; a subclass writes its base's part first, then its own version and fields.
// Archived classes are default-constructible so that archives and Duplicate can recreate them.
class TPersistentObject : public TPersistent {
  KV_CLASS(TPersistentObject)
public:
  TPersistentObject() = default;
  // From a source of exactly this class: a deep copy through the archive; other sources go to
  // the platform's assign.
  void Assign(const TPersistent* source) override;
  // Characters written before the archive and checked when it is loaded; empty in the base.
  virtual std::string ArchiveSignature() const { return {}; }
  // The writer and reader the file operations use when none is given.
  virtual TVirtualWriterClass DefaultWriterClass() const { return &TBinaryWriter::New; }
  virtual TVirtualReaderClass DefaultReaderClass() const { return &TBinaryReader::New; }

  // A new object of this object's class, assigned from this one.
  std::unique_ptr<TPersistentObject> Duplicate() const;
  // This object's fields; the base writes and reads nothing.
  virtual void WriteToArchive(TVirtualWriter& writer) const;
  virtual void ReadFromArchive(TVirtualReader& reader);

  // The signature, then the archive; writer class nullptr means TBinaryWriter.
  void SaveArchiveToStream(TStream& stream, TVirtualWriterClass writerClass = nullptr) const;
  // Checks the signature (EInvalidFileSignature "Invalid file signature" before any field is
  // read), then reads the archive; reader class nullptr means TBinaryReader.
  void LoadArchiveFromStream(TStream& stream, TVirtualReaderClass readerClass = nullptr);
  // As the stream operations on a file, created or opened through OpenApplicationFileStream;
  // nullptr means the default writer or reader class. A load failure names the file.
  void SaveArchiveToFile(const std::string& fileName, TVirtualWriterClass writerClass = nullptr) const;
  void LoadArchiveFromFile(const std::string& fileName, TVirtualReaderClass readerClass = nullptr);
  // The archive as a byte string, and back.
  std::string SaveArchiveToString(TVirtualWriterClass writerClass = nullptr) const;
  void LoadArchiveFromString(const std::string& data, TVirtualReaderClass readerClass = nullptr);

  // Raises EFilerError "<class name> : unknown archive version <n>"; readers call it for a
  // version they do not know.
  [[noreturn]] void RaiseUnknownArchiveVersion(int version) const;
  [[noreturn]] static void RaiseUnknownArchiveVersion(const TClassInfo* cls, int version);
};

}  // namespace kv

// Named binary properties.
#include "platform/binary_properties.h"

#include "platform/exceptions.h"
#include "platform/persistent.h"

namespace kv {

// Moves an object's named blocks through in-memory streams in both directions. The object's one
// DefineProperties serves for writing and reading, and the filer passed to it decides which of the
// two callbacks runs.
void TBinaryPropertyWriter::DefineBinaryProperty(const std::string& name, const TStreamProc&,
                                                 const TStreamProc& writeData, bool hasData) {
  if (!hasData || !writeData) return;
  TMemoryStream stream;
  writeData(stream);
  // A name defined twice keeps only the later block.
  properties_[name] = stream.Bytes();
}

void TBinaryPropertyReader::DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                                                 const TStreamProc&, bool) {
  auto it = properties_.find(name);
  // A property with no stored block is skipped without an error, and its reader is not called.
  if (it == properties_.end() || !readData) return;
  TMemoryStream stream(it->second);
  try {
    readData(stream);
  } catch (const EStreamError& e) {
    throw EReadError("Error reading " + name + ": " + e.what());
  }
  // A reader must consume its whole block: 12 bytes stored and 8 read raises with 4 left.
  if (stream.Remaining() != 0)
    throw EReadError("Error reading " + name + ": " + std::to_string(stream.Remaining()) +
                     " bytes left unread");
}

TBinaryProperties WriteBinaryProperties(TPersistent& object) {
  TBinaryPropertyWriter writer;
  object.DefineProperties(writer);
  return writer.Properties();
}

void ReadBinaryProperties(TPersistent& object, const TBinaryProperties& properties) {
  TBinaryPropertyReader reader(properties);
  object.DefineProperties(reader);
}

}  // namespace kv

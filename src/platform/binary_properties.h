// Named binary properties of component streams: an object lists the binary blocks it stores
// under its own names in DefineProperties, and a filer either collects them (writing) or hands
// stored blocks back to their readers (reading). Only the binary properties are streamed this
// way: windows and scenes are built in code, not read from stored forms.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "platform/streams.h"

namespace kv {

class TPersistent;

// Reads or writes one binary block over a stream.
using TStreamProc = std::function<void(TStream& stream)>;

// What DefineProperties talks to.
class TFiler {
public:
  virtual ~TFiler() = default;
  // Defines the binary property `name`: a writer calls writeData when hasData, a reader calls
  // readData when a block of that name was stored.
  virtual void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                                    const TStreamProc& writeData, bool hasData) = 0;
};

// The stored blocks, by property name.
using TBinaryProperties = std::map<std::string, std::string>;

// Collects the blocks an object writes.
class TBinaryPropertyWriter : public TFiler {
public:
  void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                            const TStreamProc& writeData, bool hasData) override;
  const TBinaryProperties& Properties() const { return properties_; }

private:
  TBinaryProperties properties_;
};

// Hands stored blocks to the readers of the properties an object defines; a reader that leaves
// bytes of its block unread raises EReadError "Error reading <name>: <n> bytes left unread".
class TBinaryPropertyReader : public TFiler {
public:
  explicit TBinaryPropertyReader(const TBinaryProperties& properties) : properties_(properties) {}
  void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                            const TStreamProc& writeData, bool hasData) override;

private:
  const TBinaryProperties& properties_;
};

// The binary properties `object` defines, written out.
TBinaryProperties WriteBinaryProperties(TPersistent& object);
// Gives `object` the stored blocks it defines (the others are ignored).
void ReadBinaryProperties(TPersistent& object, const TBinaryProperties& properties);

}  // namespace kv

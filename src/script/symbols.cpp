// Symbols: type acceptance, display texts, address generation and name lookup.
#include "script/symbols.h"

#include <algorithm>
#include <vector>

#include "platform/text_utils.h"

namespace kv {

// Models the names a script can use, decides which types may be assigned to each other, and lays
// out values in stack slots. A symbol copies its type's slot count when it is constructed, so a
// type must have its final Size before anything is declared with it. Adding a data symbol to a
// table with an address generator fixes its level and address from that Size. Type checks go
// through RootType to see past aliases, and lookups try a table's own names before those of its
// parents.
TSymbol::TSymbol(TSymbolKind kind, std::string name, TTypeSymbol* typ)
    : Name(std::move(name)), Typ(typ), Size(typ ? typ->Size : 0), kind_(kind) {}

// The default rule is identity: both must resolve to the same root object, so two separate types
// with equal names don't match.
bool TTypeSymbol::AcceptsType(TTypeSymbol* t) { return t && t->RootType() == RootType(); }

TBaseSymbol::TBaseSymbol(std::string name, TBaseTypeId id, TVariant defaultValue)
    : TTypeSymbol(TSymbolKind::Base, std::move(name), nullptr), DefaultValue(std::move(defaultValue)), Id(id) {
  Size = 1;
}

TBaseSymbol* BaseTypeOf(TTypeSymbol* t) {
  if (!t) return nullptr;
  // The root is taken before the enumeration test, so an alias of an enumeration also ends at the
  // enumeration's base type.
  TTypeSymbol* root = t->RootType();
  if (auto* e = TryAs<TEnumerationSymbol>(root)) root = e->Typ->RootType();  // counts as Integer
  return TryAs<TBaseSymbol>(root);
}

// Variant matches in both directions: Integer accepts a Variant as readily as Variant accepts an
// Integer. Other pairs need equal ids, so Float doesn't accept Integer here.
bool IsBaseCompatible(TBaseSymbol* accepting, TBaseSymbol* given) {
  return accepting->Id == given->Id || accepting->Id == btVariant || given->Id == btVariant;
}

bool IsValueOf(TTypeSymbol* t, TBaseTypeId id) {
  TBaseSymbol* b = BaseTypeOf(t);
  return b && (b->Id == id || b->Id == btVariant || id == btVariant);
}

bool TBaseSymbol::AcceptsType(TTypeSymbol* t) {
  TBaseSymbol* given = BaseTypeOf(t);
  return given && IsBaseCompatible(this, given);
}

// Recurses through the virtual call, so an alias of an alias ends at the real type. Typ must not
// be null.
TTypeSymbol* TAliasSymbol::RootType() { return Typ->RootType(); }

bool TNilSymbol::AcceptsType(TTypeSymbol* t) {
  return t && Is<TNilSymbol>(t->RootType());
}

std::string TValueSymbol::ShortText() const {
  return Typ ? Name + ": " + Typ->ShortText() : Name;
}

TConstSymbol::TConstSymbol(std::string name, TTypeSymbol* typ, std::vector<TVariant> data)
    : TValueSymbol(TSymbolKind::Const, std::move(name), typ), Data(std::move(data)) {}

std::string TConstSymbol::LongText() const {
  std::string text = "const " + (Typ ? Name + ": " + Typ->LongText() : Name);
  // Only a one-slot constant shows its value; a record or array constant shows just its name and
  // type.
  if (Data.size() == 1) text += " = " + Data[0].AsString();
  return text;
}

std::string TParamSymbol::LongText() const {
  std::string text = Name + ": " + (Typ ? Typ->Name : std::string("???"));
  if (DefaultValue.size() == 1) {
    const TVariant& v = DefaultValue[0];
    text += v.IsString() ? " = '" + v.AsString() + "'" : " = " + v.AsString();
  }
  return text;
}

std::string TVarParamSymbol::LongText() const {
  return (IsWritable ? "var " : "const ") + TParamSymbol::LongText();
}

TVarParamSymbol::TVarParamSymbol(std::string name, TTypeSymbol* typ, bool writable)
    : TParamSymbol(TSymbolKind::VarParam, std::move(name), typ), IsWritable(writable) {
  // Replaces the type's slot count: a three-slot record passed by reference still takes one slot.
  // It has to be set before the parameter joins a table, which reserves Size slots.
  Size = 1;
}

TStaticArraySymbol::TStaticArraySymbol(std::string name, TTypeSymbol* elementType, int lowBound, int highBound)
    : TTypeSymbol(TSymbolKind::StaticArray, std::move(name), elementType), LowBound(lowBound), HighBound(highBound),
      ElementCount(highBound - lowBound + 1) {
  // Bounds are inclusive: -1..3 with two-slot elements gives 3 - (-1) + 1 = 5 elements and 10
  // slots.
  Size = ElementCount * elementType->Size;
}

std::string TStaticArraySymbol::ShortText() const {
  return "array [" + std::to_string(LowBound) + ".." + std::to_string(HighBound) + "] of " +
         (Typ ? Typ->ShortText() : std::string("<unknown>"));
}

bool TStaticArraySymbol::AcceptsType(TTypeSymbol* t) {
  auto* other = t ? TryAs<TStaticArraySymbol>(t->RootType()) : nullptr;
  // Only the number of elements counts, not the bounds, so 0..4 accepts 1..5 if the element types
  // agree.
  return other && other->ElementCount == ElementCount && Typ->AcceptsType(other->Typ);
}

void TStaticArraySymbol::WriteDefaults(TVariant* data) const {
  if (ElementCount <= 0) return;
  // The first element is filled through its type and then serves as the pattern for the one-slot
  // case.
  Typ->WriteDefaults(data);
  // A one-slot default that holds no string or object is copied into the other elements; only an
  // element that holds one (a declaration run again) has anything to release.
  if (Typ->Size == 1 && !data->IsHeap()) {
    const TVariant value = *data;
    TVariant* const end = data + ElementCount;  // read once: a slot's type byte may alias the count
    for (TVariant* slot = data + 1; slot != end; ++slot) {
      if (slot->IsHeap()) [[unlikely]] *slot = value;
      else slot->InitPlain(value);
    }
    return;
  }
  // Elements of several slots, and defaults holding a string or object, are written one by one
  // through their type. With three-slot elements, element 2 starts at slot 6.
  for (int i = 1; i < ElementCount; ++i) Typ->WriteDefaults(data + i * Typ->Size);
}

TDynamicArraySymbol::TDynamicArraySymbol(std::string name, TTypeSymbol* elementType)
    : TTypeSymbol(TSymbolKind::DynamicArray, std::move(name), elementType) {
  Size = 1;
}

std::string TDynamicArraySymbol::ShortText() const {
  if (!Name.empty()) return Name;
  return "array of " + (Typ ? Typ->ShortText() : std::string("<unknown>"));
}

// Element types must match exactly: the value is shared, not converted.
bool TDynamicArraySymbol::AcceptsType(TTypeSymbol* t) {
  auto* other = t ? TryAs<TDynamicArraySymbol>(t->RootType()) : nullptr;
  if (!other || !Typ || !other->Typ) return false;
  // Acceptance in one direction isn't enough: a routine type accepts nil, but nil doesn't accept a
  // routine.
  return other->Typ->RootType() == Typ->RootType() || (Typ->AcceptsType(other->Typ) && other->Typ->AcceptsType(Typ));
}

TRecordSymbol::TRecordSymbol(std::string name) : TTypeSymbol(TSymbolKind::Record, std::move(name), nullptr) {
  // Starts empty; AddMember adds each member's slots.
  Size = 0;
}
TRecordSymbol::~TRecordSymbol() = default;

std::string TRecordSymbol::ShortText() const {
  if (!Name.empty()) return Name;
  std::string text = "record";
  for (size_t i = 0; i < Members.size(); ++i) text += (i ? ", " : " ") + Members[i]->Typ->ShortText();
  return text + " end";
}

bool TRecordSymbol::AcceptsType(TTypeSymbol* t) {
  auto* other = t ? TryAs<TRecordSymbol>(t->RootType()) : nullptr;
  // Records match by structure: the same number of members with accepting types in the same order.
  // Member names play no part.
  if (!other || other->Members.size() != Members.size()) return false;
  for (size_t i = 0; i < Members.size(); ++i)
    if (!Members[i]->Typ->AcceptsType(other->Members[i]->Typ)) return false;
  return true;
}

void TRecordSymbol::WriteDefaults(TVariant* data) const {
  for (auto& m : Members) m->Typ->WriteDefaults(data + m->Offset);
}

TMemberSymbol* TRecordSymbol::AddMember(const std::string& name, TTypeSymbol* typ) {
  // The current Size is the new member's offset, so it must be read before it grows. Members of 1,
  // 3 and 1 slots get offsets 0, 1 and 4, and the record ends at 5 slots.
  Members.push_back(std::make_unique<TMemberSymbol>(name, typ, Size));
  Size += typ->Size;
  return Members.back().get();
}

TMemberSymbol* TRecordSymbol::FindMember(const std::string& name) const {
  for (auto& m : Members)
    if (SameText(m->Name, name)) return m.get();
  return nullptr;
}

// Positive mode returns the old end, negative mode the new one, so the address is the lowest slot
// of the value either way. For sizes 1 and 2, positive gives 0 and 1, negative gives -1 and -3;
// DataSize is 3 in both.
int TAddrGenerator::NextAddr(int size) {
  if (Mode == Positive) {
    int addr = size_;
    size_ += size;
    return addr;
  }
  size_ -= size;
  return size_;
}

// ParamTable keeps the address of the AddrGenerator member, so that member must be constructed
// first, as the class declares it, and the symbol must stay at its place in memory.
TFuncSymbol::TFuncSymbol(TSymbolKind symbolKind, std::string name, TFuncKind kind, int level)
    : TTypeSymbol(symbolKind, std::move(name), nullptr),
      Kind(kind),
      Level(level),
      AddrGenerator(level, TAddrGenerator::Negative),
      ParamTable(std::make_unique<TSymbolTable>(nullptr, &AddrGenerator)) {
  // A value of routine type is one slot, whatever the routine takes or returns.
  Size = 1;
}

TFuncSymbol::~TFuncSymbol() = default;

const char* DeclarationKindText(TFuncKind declared) {
  static const char* kinds[] = {"Declaration should be FUNCTION!", "Declaration should be PROCEDURE!",
                                "Declaration should be CONSTRUCTOR!", "Declaration should be DESTRUCTOR!"};
  return kinds[static_cast<int>(declared)];
}

void TFuncSymbol::PrepareForRun() {
  // A negative Level exempts the routine from the check.
  if (Level >= 0 && !Executable)
    throw Exception(Format("The function \"%s\" was forward declared but not implemented!", Name.c_str()));
}

void TFuncSymbol::AddParam(std::unique_ptr<TParamSymbol> param) {
  // Adding to the table also assigns the address, so parameters must be added in declaration
  // order.
  Params.push_back(ParamTable->Add(std::move(param)));
}

void TFuncSymbol::SetResultType(TTypeSymbol* typ) {
  Typ = typ;
  // Result takes the next address after the parameters added so far: two one-slot parameters at -1
  // and -2 put a one-slot Result at -3. ParamSize then counts 3 slots. Size isn't touched, since
  // it describes the routine value.
  Result = ParamTable->Add(std::make_unique<TDataSymbol>("Result", typ));
}

bool TFuncSymbol::AcceptsType(TTypeSymbol* t) {
  if (!t) return false;
  TTypeSymbol* root = t->RootType();
  // Nil fits every routine type and is tested first, as it has no parameters to compare.
  if (Is<TNilSymbol>(root)) return true;
  auto* f = TryAs<TFuncSymbol>(root);
  if (!f || f->Size != Size || f->Kind != Kind || f->ParamCount() != ParamCount()) return false;
  // Parameters must take the same slots the same way, or a call through the value would read
  // a by-reference slot as a value (or the reverse).
  for (int i = 0; i < ParamCount(); ++i) {
    bool byRef = Is<TVarParamSymbol>(Params[i]);
    if (byRef != Is<TVarParamSymbol>(f->Params[i]) ||
        Params[i]->Typ->Size != f->Params[i]->Typ->Size)
      return false;
  }
  // Both must return something or neither; the results are compared by slot count, not by type.
  return (Typ == nullptr) == (f->Typ == nullptr) && (!Typ || Typ->Size == f->Typ->Size);
}

std::string TFuncSymbol::ShortText() const {
  std::string text = Name;
  if (text.empty()) text = Kind == TFuncKind::Procedure ? "procedure " : "function ";
  if (!Params.empty()) {
    text += "(";
    for (size_t i = 0; i < Params.size(); ++i)
      text += (i ? ", " : "") + (Params[i]->Typ ? Params[i]->Typ->Name : std::string("???"));
    text += ")";
  }
  if (Typ) text += ": " + Typ->Name;
  return text;
}

std::string TFuncSymbol::LongText() const {
  std::string text = (Kind == TFuncKind::Procedure ? "procedure " : "function ") + Name;
  if (!Params.empty()) {
    text += "(";
    for (size_t i = 0; i < Params.size(); ++i)
      text += (i ? "; " : "") + Params[i]->Name + ": " + (Params[i]->Typ ? Params[i]->Typ->Name : "???");
    text += ")";
  }
  if (Kind == TFuncKind::Function) text += ": " + (Typ ? Typ->Name : std::string("???"));
  return text;
}

TSymbolTable::TSymbolTable(TSymbolTable* parent, TAddrGenerator* gen) : AddrGenerator(gen) {
  if (parent) Parents.push_back(parent);
}

TSymbolTable::~TSymbolTable() {
  // Newest first, so a symbol never outlives one it refers to.
  deferred_.reset();
  while (!symbols_.empty()) symbols_.pop_back();
}

void TSymbolTable::AddEntry(std::unique_ptr<TSymbol> symbol) {
  // Parameters count as data symbols too; types, constants and record members get no address.
  if (auto* data = TryAs<TDataSymbol>(symbol.get()); data && AddrGenerator) {
    data->Level = AddrGenerator->Level;
    data->StackAddr = AddrGenerator->NextAddr(data->Size);
  }
  // A later symbol of the same name hides the older one, which stays in symbols_. This must come
  // before the move, which leaves the pointer null.
  byName_[symbol->Name] = symbol.get();
  symbols_.push_back(std::move(symbol));
}

size_t TSymbolTable::NameHash(std::string_view name) {
  size_t h = 14695981039346656037ull;  // FNV-1a over the upper-cased bytes
  // Must agree with SameText, or equal names would land in different buckets: "ab" and "AB" hash
  // alike because 97 - 32 = 65. Only ASCII letters are folded.
  for (char c : name) h = (h ^ static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c)) * 1099511628211ull;
  return h;
}

bool TSymbolTable::TNameEqual::operator()(const std::string& a, const std::string& b) const { return SameText(a, b); }

TSymbol* TSymbolTable::FindOwn(const THashedName& name) const {
  // Deferred symbols count as the newest, so they win over an added symbol of the same name.
  if (deferred_)
    if (TSymbol* made = deferred_->Find(name.Name, name.Hash)) return made;
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

TSymbol* TSymbolTable::LookupOwn(const std::string& name) const { return FindOwn(THashedName{name, NameHash(name)}); }

TSymbol* TSymbolTable::Lookup(const std::string& name) const { return Lookup(THashedName{name, TNameHash()(name)}); }

// Depth first through the parents, in order, by a loop: a chain of parents (a class hierarchy) is
// as long as its source, and a call per table would overflow the native stack on a long one.
TSymbol* TSymbolTable::Lookup(const THashedName& name) const {
  const TSymbolTable* table = this;
  std::vector<const TSymbolTable*> later;  // parents after the first of the tables passed, last on top
  for (;;) {
    if (TSymbol* found = table->FindOwn(name)) return found;
    if (!table->Parents.empty()) {
      // Pushed in reverse so the second parent ends on top. With parents A, B and C, the search
      // enters A, finishes A's ancestors, then takes B and last C. Parents must not form a cycle,
      // or a search for an unknown name would never end.
      for (size_t i = table->Parents.size(); i-- > 1;) later.push_back(table->Parents[i]);
      table = table->Parents[0];
    } else if (!later.empty()) {
      table = later.back();
      later.pop_back();
    } else {
      return nullptr;
    }
  }
}

void TSymbolTable::PrepareAll() {
  // Runs in insertion order and stops at the first symbol that throws. PrepareForRun must not add
  // to this table, as that could invalidate the iteration.
  for (auto& s : symbols_) s->PrepareForRun();
}

// Hands ownership to the caller, or gives null when this table doesn't own the symbol, as with one
// added by AddShared. The stack address it was given isn't reused.
std::unique_ptr<TSymbol> TSymbolTable::Remove(TSymbol* symbol) {
  for (auto it = symbols_.begin(); it != symbols_.end(); ++it)
    if (it->get() == symbol) {
      auto owned = std::move(*it);
      symbols_.erase(it);
      // The name now means the newest remaining symbol that has it, if any.
      auto entry = byName_.find(owned->Name);
      // If a newer symbol already holds the name, the entry stays as it is.
      if (entry != byName_.end() && entry->second == symbol) {
        // Erased rather than overwritten, because the map would otherwise keep the removed
        // symbol's spelling as its key.
        byName_.erase(entry);
        for (auto older = symbols_.rbegin(); older != symbols_.rend(); ++older)
          if (SameText((*older)->Name, owned->Name)) {
            byName_[(*older)->Name] = older->get();
            break;
          }
      }
      return owned;
    }
  return nullptr;
}

}  // namespace kv

// Compiler: class and class-of types, forward classes, method headers and implementations,
// member access, class references and inherited.
#include "platform/text_utils.h"
#include "script/classes.h"
#include "script/compiler.h"
#include "script/expr_calls.h"
#include "script/expr_data.h"
#include "script/expr_objects.h"
#include "script/routine.h"

namespace kv {

// class of Name: the named class's own class-of type, or a new one under the declared name.
TTypeSymbol* TScrCompiler::ReadClassOfType(const std::string& name) {
  if (!tok_->CheckName()) Error("Name expected");
  std::string className = tok_->Current().Text;
  TSymbol* sym = scope_.Table->Lookup(className);
  if (!sym) Error(Format("Class \"%s\" not found", className.c_str()));
  TClassSymbol* cls = ClassOf(TryAs<TTypeSymbol>(sym));
  if (!cls) Error(Format("\"%s\" is not a class", className.c_str()));
  Record(sym, tok_->TestPos(), UsageBit(suReference));
  tok_->Drop();
  if (name.empty()) return cls->ClassOfSymbol.get();
  return scope_.Table->AddToDestructionList(std::make_unique<TClassOfSymbol>(name, cls));
}

// class; (forward) | class of Name | class(Parent) members end
TTypeSymbol* TScrCompiler::ReadClassType(const std::string& name) {
  if (tok_->Accept(ttOF)) return ReadClassOfType(name);
  TSymbol* found = name.empty() ? nullptr : scope_.Table->Lookup(name);
  TClassSymbol* cls = ClassOf(TryAs<TTypeSymbol>(found));
  if (found && !cls) Error(Format("Name \"%s\" already exists", found->ShortText().c_str()));
  if (!cls || !cls->IsForward) {
    // Visible at once: fields, parameters and results may be of the class being declared.
    cls = scope_.Table->Add(std::make_unique<TClassSymbol>(name, nullptr));
    prog_->ClassSymbols.push_back(cls);
  } else if (tok_->Check(ttSEMI)) {
    ErrorContinue(tok_->TestPos(), "There is already a forward declaration of this class!");
  }
  cls->IsForward = true;  // also while the parent is read: a class cannot derive from itself
  if (tok_->Check(ttSEMI)) return cls;
  TClassSymbol* parent = ClassOf(TryAs<TTypeSymbol>(prog_->SystemTable->LookupOwn("TObject")));
  if (tok_->Accept(ttBLEFT)) {
    if (!tok_->CheckName()) Error("Name expected");
    std::string parentName = tok_->Current().Text;
    parent = ClassOf(TryAs<TTypeSymbol>(scope_.Table->Lookup(parentName)));
    if (!parent) Error(Format("\"%s\" is not a class", parentName.c_str()));
    if (parent->IsForward) Error(Format("Class \"%s\" not fully implemented.", parentName.c_str()));
    Record(parent, tok_->TestPos(), UsageBit(suReference));
    tok_->Drop();
    Expect(ttBRIGHT, "\")\" expected.");
  }
  cls->IsForward = false;
  cls->DeriveFrom(parent);
  if (!ReadClassMembers(cls)) return cls;
  Expect(ttEND, "END expected");
  return cls;
}

// Methods, properties, fields and visibility sections up to END; false when a property's
// accessor was not found, which ends the class where it stands.
bool TScrCompiler::ReadClassMembers(TClassSymbol* cls) {
  for (;;) {
    bool isClassMethod = tok_->Accept(ttCLASS);
    if (isClassMethod && !tok_->Check(ttPROCEDURE) && !tok_->Check(ttFUNCTION))
      Error("PROCEDURE or FUNCTION expected");
    if (tok_->Check(ttPROCEDURE) || tok_->Check(ttFUNCTION) || tok_->Check(ttCONSTRUCTOR) ||
        tok_->Check(ttDESTRUCTOR)) {
      TTokenType k = tok_->Current().Kind;
      tok_->Drop();
      TFuncKind kind = k == ttPROCEDURE ? TFuncKind::Procedure : k == ttFUNCTION ? TFuncKind::Function
                       : k == ttCONSTRUCTOR ? TFuncKind::Constructor : TFuncKind::Destructor;
      ReadMethodHeader(cls, kind, isClassMethod);
    } else if (tok_->Accept(ttPROPERTY)) {
      if (!ReadProperty(cls)) return false;  // an accessor not found ends the member list
    } else if (tok_->Accept(ttPRIVATE) || tok_->Accept(ttPROTECTED) || tok_->Accept(ttPUBLIC) ||
               tok_->Accept(ttPUBLISHED)) {
    } else if (CheckNameStart()) {
      auto names = ReadNameList();
      Expect(ttCOLON, "Colon \":\" expected");
      TTypeSymbol* typ = ReadType();
      CheckDataSize(cls->InstanceSize, typ, names.size(), names[0].second);
      for (auto& [field, pos] : names) {
        if (cls->Members->LookupOwn(field)) ErrorAt(pos, Format("Name \"%s\" already exists", field.c_str()));
        Record(cls->AddField(field, typ), pos, UsageBit(suDeclaration));
      }
      if (!tok_->Accept(ttSEMI) && !tok_->Check(ttEND)) break;
    } else {
      break;
    }
  }
  return true;
}

void TScrCompiler::ReadMethodHeader(TClassSymbol* cls, TFuncKind kind, bool isClassMethod) {
  if (!tok_->CheckName()) Error("Name expected");
  std::string name = tok_->Current().Text;
  TScriptPos namePos = tok_->TestPos();
  tok_->Drop();
  TSymbol* found = cls->Members->Lookup(name);
  auto* inherited = TryAs<TMethodSymbol>(found);
  if (Is<TFieldSymbol>(found)) Error(Format("There is already a field with name \"%s\"", name.c_str()));
  if (Is<TPropertySymbol>(found))
    Error(Format("There is already a property with name \"%s\"", name.c_str()));
  if (inherited && inherited->ClassSymbol == cls)
    Error(Format("There is already a method with name \"%s\"", name.c_str()));
  auto method = std::make_unique<TMethodSymbol>(name, kind, cls, isClassMethod);
  method->ParentMeth = inherited;
  method->IsOverlap = inherited != nullptr;
  TNamedParams params = ReadParams(*method);
  if (kind == TFuncKind::Function) {
    if (!tok_->Accept(ttCOLON)) ErrorAt(namePos, "Function type expected");
    method->SetResultType(ReadType());
  }
  if (!tok_->Accept(ttSEMI)) ErrorAt(namePos, "\";\" expected.");
  bool hidesVirtual = inherited && inherited->IsVirtual;
  bool silenced = false;  // override and reintroduce say that the hiding is meant
  if (tok_->Accept(ttVIRTUAL)) {
    method->IsVirtual = true;
    if (tok_->Check(ttSEMI) && tok_->PeekIs(ttABSTRACT)) {
      tok_->Accept(ttSEMI);
      method->IsAbstract = tok_->Accept(ttABSTRACT);
    }
    Expect(ttSEMI, "\";\" expected.");
  } else if (tok_->Accept(ttOVERRIDE)) {
    if (!inherited)
      ErrorAt(namePos, Format("No method \"%s\" found in class: \"override\" not applicable", name.c_str()));
    if (!inherited->IsVirtual)
      ErrorAt(namePos, Format("Inherited method \"%s\" isn't virtual. \"override\" not applicable", name.c_str()));
    if (std::string mismatch = OverrideMismatch(*inherited, *method); !mismatch.empty()) ErrorAt(namePos, mismatch);
    method->IsVirtual = method->IsOverride = true;
    silenced = true;
    Expect(ttSEMI, "\";\" expected.");
  } else if (tok_->Accept(ttREINTRODUCE)) {
    if (!hidesVirtual) ErrorAt(namePos, Format("Method \"%s\" isn't overlapping a virtual method", name.c_str()));
    silenced = true;
    Expect(ttSEMI, "\";\" expected.");
  }
  if (hidesVirtual && !silenced)
    prog_->Msgs.AddCompilerWarning(namePos, Format("Method \"%s\" overlaps a virtual method", name.c_str()));
  Record(cls->AddMethod(std::move(method)), namePos, UsageBit(suDeclaration));
  RecordParams(params);
}

// [class] function TFoo.Bar...; the declared method gets the body.
TMethodSymbol* TScrCompiler::ReadMethodImplementation(TClassSymbol* cls, TFuncKind kind, bool isClassMethod) {
  Expect(ttDOT, "Name expected");
  if (!tok_->CheckName()) Error("Name expected");
  std::string name = tok_->Current().Text;
  TScriptPos namePos = tok_->TestPos();
  tok_->Drop();
  TSymbol* found = cls->Members->Lookup(name);
  auto* method = TryAs<TMethodSymbol>(found);
  if (!method) Error("Member is not a method");
  if (method->ClassSymbol != cls)
    Error(Format("\"%s\" is not a method of class \"%s\"", name.c_str(), cls->Name.c_str()));
  if (method->IsAbstract)
    ErrorContinue(namePos, Format("\"%s.%s\" is declared abstract. No implementation allowed!", cls->Name.c_str(),
                                  method->Name.c_str()));
  if (method->IsClassMethod() && !isClassMethod) Error("Declaration should start with CLASS!");
  if (!method->IsClassMethod() && isClassMethod) Error("Declaration shouldn't start with \"class\"!");
  if (method->Executable) Error(Format("Name \"%s\" already exists", name.c_str()));
  Record(method, namePos, UsageBit(suImplementation));
  auto written = std::make_unique<TMethodSymbol>(name, kind, cls, isClassMethod);
  if (tok_->Accept(ttSEMI)) {
    CompareHeaders(*method, *written, false);
  } else {
    ReadParams(*written);
    if (kind == TFuncKind::Function) {
      Expect(ttCOLON, "Function type expected");
      written->SetResultType(ReadType());
    }
    Expect(ttSEMI, "\";\" expected.");
    CompareHeaders(*method, *written, true);
  }
  ReadRoutineBody(method);
  return method;
}

// A call of `method` on `base`, without arguments yet: `base` is an object, or a class reference
// when it is of a class-of type. Constructors on a class reference make a new object; virtual
// ones of the class the reference holds at run time. Class methods run on the class; virtual
// ones resolve from the object's or the referenced class. Virtual methods dispatch on the
// run-time class unless the call is forced static.
std::unique_ptr<TScriptCallExpr> TScrCompiler::MakeMethodCall(TMethodSymbol* method, TExprPtr base,
                                                              const TScriptPos& pos, bool isInstruction,
                                                              bool forceStatic) {
  auto call = std::make_unique<TScriptCallExpr>(pos, method, scope_.Level, isInstruction);
  call->Virtual = method->IsVirtual && !forceStatic;
  TClassSymbol* refClass = ClassRefOf(base->Typ);
  if (method->Kind == TFuncKind::Constructor && refClass) {
    call->NewClass = refClass;
    call->Typ = refClass;
    if (call->Virtual) call->ClassRefExpr = std::move(base);
    else if (refClass->IsAbstract) ErrorContinue(pos, "Trying to create an instance of an abstract class");
  } else if (method->IsClassMethod()) {
    (refClass ? call->ClassRefExpr : call->SelfExpr) = std::move(base);
  } else {
    if (method->Kind == TFuncKind::Constructor) call->Typ = base->Typ;  // the object it ran on
    call->SelfExpr = std::move(base);
  }
  return call;
}

TExprPtr TScrCompiler::ReadMethodCall(TMethodSymbol* method, TExprPtr base, const TScriptPos& pos,
                                      bool isInstruction, bool forceStatic) {
  auto call = MakeMethodCall(method, std::move(base), pos, isInstruction, forceStatic);
  ReadArguments(call->Args, method);
  CheckArguments(method, call->Args, pos);
  TellCallMade(*call);
  return CheckedCall(std::move(call));
}

// A class name as a value: a reference to that class.
TExprPtr TScrCompiler::ClassReference(TClassSymbol* cls, const TScriptPos& pos) {
  return std::make_unique<TConstExpr>(pos, cls->ClassOfSymbol.get(), cls->RefValue);
}

// A member of an object (or of Self): a field is storage, a method is called, a property goes
// through its accessors.
TExprPtr TScrCompiler::ReadMember(TExprPtr object, TSymbol* member, const TScriptPos& pos, bool isInstruction,
                                  bool forceStatic) {
  if (auto* field = TryAs<TFieldSymbol>(member))
    return std::make_unique<TFieldExpr>(pos, field->Typ, std::move(object), field->Offset);
  if (auto* prop = TryAs<TPropertySymbol>(member))
    return ReadPropertyAccess(std::move(object), prop, pos, isInstruction);
  auto* method = TryAs<TMethodSymbol>(member);
  if (!method) Error(Format("There's no member with name \"%s\"!", member->Name.c_str()));
  return ReadMethodCall(method, std::move(object), pos, isInstruction, forceStatic);
}

// A member reached through a class reference: a constructor, a class method or a property.
TExprPtr TScrCompiler::ReadClassRefMember(TExprPtr classRef, TClassSymbol* cls, bool isInstruction) {
  TSymbol* member = cls->Members->Lookup(tok_->Current().Text);
  auto* method = TryAs<TMethodSymbol>(member);
  auto* prop = TryAs<TPropertySymbol>(member);
  if (!prop && (!method || (method->Kind != TFuncKind::Constructor && !method->IsClassMethod())))
    Error("Classmethod or constructor expected");
  TScriptPos pos = tok_->TestPos();
  tok_->Drop();
  Record(member, pos, UsageBit(suReference));
  if (prop) return ReadPropertyAccess(std::move(classRef), prop, pos, isInstruction);
  return ReadMethodCall(method, std::move(classRef), pos, isInstruction, false);
}

// TFoo(x) takes x as a TFoo; TFoo alone is a reference to the class.
TExprPtr TScrCompiler::ReadClassReference(TClassSymbol* cls, const TScriptPos& pos) {
  if (tok_->Accept(ttBLEFT)) {
    TExprPtr e = ReadExpr();
    Expect(ttBRIGHT, "\")\" expected.");
    if (!ClassOf(e->Typ) && !Is<TNilSymbol>(e->Typ)) ErrorAt(e->Pos, "Object expected");
    e->Typ = cls;
    return e;
  }
  return ClassReference(cls, pos);
}

// A bare member name inside a method: a member of Self. A class method has no Self: it reaches
// only constructors and class methods, statically on its own class.
TExprPtr TScrCompiler::ReadSelfMember(TSymbol* member, const TScriptPos& pos, bool isInstruction) {
  TMethodSymbol* current = scope_.Method;
  if (!current || (current->IsClassMethod() && Is<TFieldSymbol>(member)))
    ErrorAt(pos, "Object reference needed to read/write an object field");
  if (!current->IsClassMethod())
    return ReadMember(MakeVarExpr(pos, current->SelfSym, scope_.Level), member, pos, isInstruction, false);
  if (auto* prop = TryAs<TPropertySymbol>(member))
    return ReadPropertyAccess(ClassReference(current->ClassSymbol, pos), prop, pos, isInstruction);
  auto* method = TryAs<TMethodSymbol>(member);
  if (!method || (method->Kind != TFuncKind::Constructor && !method->IsClassMethod()))
    ErrorAt(pos, "Classmethod or constructor expected");
  return ReadMethodCall(method, ClassReference(current->ClassSymbol, pos), pos, isInstruction, true);
}

// inherited [Name[(args)]]: the ancestor's method, called statically on Self (on the ancestor
// class inside a class method).
TExprPtr TScrCompiler::ReadInherited(bool isInstruction) {
  TScriptPos pos = tok_->TestPos();
  TMethodSymbol* current = scope_.Method;
  if (!current) Error("Inherited only in methods allowed");
  TClassSymbol* ancestor = current->ClassSymbol->Parent;
  TSymbol* member = current->ParentMeth;
  if (CheckNameStart()) {
    std::string name = tok_->Current().Text;
    TScriptPos namePos = tok_->TestPos();
    tok_->Drop();
    member = ancestor ? ancestor->Members->Lookup(name) : nullptr;
    if (!member) ErrorAt(pos, Format("Method \"%s\" not found in ancestor class", name.c_str()));
    Record(member, namePos, UsageBit(suReference));
  } else if (!member) {
    Error("Name expected after INHERITED!");
  }
  auto* method = TryAs<TMethodSymbol>(member);
  auto* prop = TryAs<TPropertySymbol>(member);
  if (!method && !prop) Error("Name expected after INHERITED!");
  if (!current->IsClassMethod()) {
    TExprPtr self = MakeVarExpr(pos, current->SelfSym, scope_.Level);
    self->Typ = ancestor;
    return ReadMember(std::move(self), member, pos, isInstruction, true);
  }
  if (prop) return ReadPropertyAccess(ClassReference(ancestor, pos), prop, pos, isInstruction);
  if (method->Kind != TFuncKind::Constructor && !method->IsClassMethod())
    ErrorAt(pos, "Classmethod or constructor expected");
  return ReadMethodCall(method, ClassReference(ancestor, pos), pos, isInstruction, true);
}

TExprPtr TScrCompiler::MakeObjectCompare(TTokenType op, const TScriptPos& pos, TExprPtr left, TExprPtr right) {
  if (op != ttEQ && op != ttNOTEQ) ErrorAt(pos, "Invalid Operands");
  if (!ClassOf(right->Typ) && !Is<TNilSymbol>(right->Typ)) ErrorAt(right->Pos, "Object expected");
  return std::make_unique<TObjCmpExpr>(pos, prog_->TypBoolean, std::move(left), std::move(right), op == ttEQ);
}

}  // namespace kv

// Exception hierarchy of the runtime: every engine, script-engine and game failure is one of these.
#pragma once
#include <exception>
#include <string>

namespace kv {

// Root of all runtime exceptions; carries the message text shown to the user.
class Exception : public std::exception {
public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  const char* what() const noexcept override { return message_.c_str(); }
  // The class name as scripts and error boxes see it.
  virtual const char* ClassName() const { return "Exception"; }

private:
  std::string message_;
};

// Declares an exception class `Name` derived from `Parent` with the same constructors.
#define KV_EXCEPTION(Name, Parent)                                      \
  class Name : public Parent {                                          \
  public:                                                               \
    using Parent::Parent;                                               \
    const char* ClassName() const override { return #Name; }            \
  }

KV_EXCEPTION(EAssertionFailed, Exception);
KV_EXCEPTION(EAbort, Exception);
KV_EXCEPTION(EConvertError, Exception);
KV_EXCEPTION(EOSError, Exception);
KV_EXCEPTION(EListError, Exception);
KV_EXCEPTION(EInvalidOperation, Exception);
KV_EXCEPTION(EComponentError, Exception);
KV_EXCEPTION(EInvalidCast, Exception);  // "Invalid class typecast"
KV_EXCEPTION(EStreamError, Exception);
// Failures of reading or writing archives and component streams.
KV_EXCEPTION(EFilerError, EStreamError);
KV_EXCEPTION(EReadError, EFilerError);
KV_EXCEPTION(EWriteError, EFilerError);
KV_EXCEPTION(EClassNotFound, EFilerError);
KV_EXCEPTION(EFOpenError, EStreamError);
KV_EXCEPTION(EFCreateError, EStreamError);

}  // namespace kv

// The platform's exception classes: the archive engine's own tree derives from
// Exception, and ClassifyException tells the file and stream errors below apart,
// so each platform failure has a class of its own rather than a code.
#pragma once
#include <exception>
#include <string>

namespace runtime {

class Exception : public std::exception {
public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }
private:
  std::string FMessage;
};

// A caller broke the order of calls; never raised by any input.
class EAssertionFailed : public Exception {
public:
  using Exception::Exception;
};

// A run-time file operation failed; carries the operating system's error number.
class EInOutError : public Exception {
public:
  EInOutError(std::string message, int errorCode)
      : Exception(std::move(message)), ErrorCode(errorCode) {}
  int ErrorCode;
};

class EStreamError : public Exception {
public:
  using Exception::Exception;
};
class EFilerError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
// A stream delivered fewer bytes than a read-all asked for.
class EReadError : public EFilerError {
public:
  EReadError() : EFilerError("Stream read error") {}
  using EFilerError::EFilerError;
};
// A stream took fewer bytes than a write-all gave it.
class EWriteError : public EFilerError {
public:
  EWriteError() : EFilerError("Stream write error") {}
  using EFilerError::EFilerError;
};
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// Raises EAssertionFailed with the text when the condition does not hold.
inline void Assert(bool condition, const char* text) {
  if (!condition) throw EAssertionFailed(text);
}

}  // namespace runtime

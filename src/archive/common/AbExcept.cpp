// Constructors of the exception tree and the classification the item loop uses.
// Formatted messages take their row's "%d" and "%s" in order from typed arguments, so
// a table text can never read an argument of the wrong kind.
#include "AbExcept.h"

#include <variant>
#include <vector>

namespace {

using FormatArg = std::variant<int32_t, std::string>;

// Fills the row's conversions in order: "%d" takes an integer, "%s" a string, "%%"
// is a percent sign. A conversion without a matching argument is left as written.
std::string formatRow(int32_t code, const std::vector<FormatArg>& args) {
  const std::string text = MessageForCode(code);
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char kind = text[i + 1];
    if (kind == '%') {
      out += '%';
      ++i;
    } else if (kind == 'd' && next < args.size() && std::holds_alternative<int32_t>(args[next])) {
      out += std::to_string(std::get<int32_t>(args[next++]));
      ++i;
    } else if (kind == 's' && next < args.size() && std::holds_alternative<std::string>(args[next])) {
      out += std::get<std::string>(args[next++]);
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

EAbException::EAbException(int32_t code) : runtime::Exception(MessageForCode(code)), ErrorCode(code) {}

EAbException::EAbException(int32_t code, std::string message)
    : runtime::Exception(std::move(message)), ErrorCode(code) {}

EAbVMSInvalidOrigin::EAbVMSInvalidOrigin(int32_t origin)
    : EAbZipException(AbVMSInvalidOrigin, formatRow(AbVMSInvalidOrigin, {origin})) {}

EAbVMSErrorOpenSwap::EAbVMSErrorOpenSwap(const std::string& swapFileName)
    : EAbZipException(AbVMSErrorOpenSwap, formatRow(AbVMSErrorOpenSwap, {swapFileName})) {}

EAbVMSSeekFail::EAbVMSSeekFail(const std::string& swapFileName)
    : EAbZipException(AbVMSSeekFail, formatRow(AbVMSSeekFail, {swapFileName})) {}

EAbVMSReadFail::EAbVMSReadFail(int32_t count, const std::string& swapFileName)
    : EAbZipException(AbVMSReadFail, formatRow(AbVMSReadFail, {count, swapFileName})) {}

EAbVMSWriteFail::EAbVMSWriteFail(int32_t count, const std::string& swapFileName)
    : EAbZipException(AbVMSWriteFail, formatRow(AbVMSWriteFail, {count, swapFileName})) {}

EAbBBSReadTooManyBytes::EAbBBSReadTooManyBytes(int32_t count)
    : EAbZipException(AbBBSReadTooManyBytes, formatRow(AbBBSReadTooManyBytes, {count})) {}

EAbBBSWriteTooManyBytes::EAbBBSWriteTooManyBytes(int32_t count)
    : EAbZipException(AbBBSWriteTooManyBytes, formatRow(AbBBSWriteTooManyBytes, {count})) {}

TAbErrorInfo ClassifyException(const std::exception& exception) {
  if (const auto* archive = dynamic_cast<const EAbException*>(&exception))
    return {ecArchive, archive->ErrorCode};
  if (const auto* io = dynamic_cast<const runtime::EInOutError*>(&exception))
    return {ecInOutError, io->ErrorCode};
  if (dynamic_cast<const runtime::EFilerError*>(&exception)) return {ecFilerError, 0};
  if (dynamic_cast<const runtime::EFOpenError*>(&exception)) return {ecFileOpenError, 0};
  if (dynamic_cast<const runtime::EFCreateError*>(&exception)) return {ecFileCreateError, 0};
  return {ecOther, 0};
}

TAbErrorInfo ClassifyException(std::exception_ptr exception) {
  if (!exception) return {ecOther, 0};
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    return ClassifyException(e);
  } catch (...) {
    return {ecOther, 0};
  }
}

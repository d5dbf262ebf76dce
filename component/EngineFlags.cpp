#include "component/EngineFlags.h"

namespace RegexComponent {

// First cut: POSIX extended syntax with the flags Boost has for it; elements
// without a Boost setting in that syntax are not yet honoured.
EngineExpression TranslateSyntax(const std::string& expression, unsigned syntaxWord) {
  using boost::regbase;
  unsigned flags = regbase::no_perl_ex;
  if (syntaxWord & 0x1000) flags = regbase::literal;
  if (!(syntaxWord & 0x0001)) flags |= regbase::no_escape_in_lists;
  if (!(syntaxWord & 0x0100)) flags |= regbase::no_bk_refs;
  if (syntaxWord & 0x0010) flags |= regbase::newline_alt;
  if (syntaxWord & 0x2000) flags |= regbase::icase;
  if (!(syntaxWord & 0x4000)) flags |= regbase::collate;
  return {expression, flags};
}

boost::regex_constants::match_flag_type TranslateMatchFlags(unsigned matchWord) {
  namespace rc = boost::regex_constants;
  rc::match_flag_type flags = static_cast<rc::match_flag_type>(matchWord & 0xFF);
  if (matchWord & 0x0400) flags |= rc::match_any;
  if (matchWord & 0x0800) flags |= rc::match_not_null;
  if (matchWord & 0x1000) flags |= rc::match_continuous;
  return flags;
}

}  // namespace RegexComponent

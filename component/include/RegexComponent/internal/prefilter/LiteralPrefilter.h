#pragma once

// A literal that every match of an expression contains, read from the
// expression once, and the search for it in a text. The engine calls rebuilt
// around it are in PrefilteredCalls.h; the lines of a text that hold it, in
// StretchScan.h.
//
//   const auto filter = LiteralPrefilter::Analyse(engine, expression);  // null: none
//   if (filter && !filter->Occurs(text)) { /* the engine cannot match in text */ }
//
// Where the literal comes from (prefilter/Analysis.cpp): the expression text
// as Boost compiles it (the output of TranslateSyntax: Boost's perl syntax
// without its extensions, or a literal string), read conservatively. Anything
// the reader does not know for certain (a syntax flag it was not written for,
// a \x or \c escape, nesting deeper than it follows) gives no literal.
// Case-insensitive expressions get a literal that is searched for under the
// expression's own case folding.
//
// Stretches: a text is cut into the lines that hold the literal only when no
// match can contain a newline (no construct of the expression can consume
// one), no buffer anchor (\A \z \Z \` \' \G) makes a match depend on more
// than the bytes next to it, and MatchContinuous does not tie each match to
// the end of the one before. The engine then runs over each such line with
// the text before it as context, and a match found there is rebuilt with the
// prefix and suffix it has in the whole text.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <boost/regex.hpp>

#include <RegexComponent/internal/syntax/EngineFlags.h>

namespace RegexComponent::internal {

using MatchFlags = boost::regex_constants::match_flag_type;

class LiteralPrefilter {
 public:
  // Returns the prefilter of `expression`, which was compiled from `engine`
  // and succeeded, or null when no literal is certain.
  static std::shared_ptr<const LiteralPrefilter> Analyse(const internal::EngineExpression& engine,
                                                         const boost::regex& expression);

  // The literal, as written in the expression (before case folding).
  const std::string& Literal() const { return literal_; }
  bool CaseFolded() const { return folded_; }

  // Returns the first occurrence of the literal that starts in [from, end)
  // and ends by `end`, or `end` when there is none.
  const char* Find(const char* from, const char* end) const;
  // True when the literal occurs in `text`: only then may the engine match.
  bool Occurs(std::string_view text) const {
    return Find(text.data(), text.data() + text.size()) != text.data() + text.size();
  }

  // True when, under `flags`, only the lines that hold the literal need the
  // engine (see the header's comment).
  bool SkipsStretches(MatchFlags flags) const;

 private:
  LiteralPrefilter() = default;
  const char* FindFolded(const char* p, const char* stop, const char* end) const;
  // How common `c` is in ordinary text: Analyse picks the anchor and the
  // guard by it, the search runs on them.
  static unsigned Commonness(unsigned char c);

  std::string literal_;
  bool folded_ = false;
  // The byte of the literal that is searched for first: the rarest in
  // ordinary text, so that the search stops rarely.
  std::size_t anchor_ = 0;
  // The byte of the literal checked first at each candidate: the next rarest.
  std::size_t guard_ = 0;
  // Case folding as the expression's traits do it (only when folded_).
  unsigned char fold_[256] = {};
  // The bytes that fold to the anchor, at most three of them searched with
  // memchr; more are searched byte by byte.
  unsigned char anchorBytes_[3] = {};
  int anchorByteCount_ = 0;
  bool mayMatchNewline_ = true;  // some construct may consume a newline byte
  bool hasDot_ = false;          // '.' occurs; it consumes a newline unless told not to
  bool bufferAnchor_ = true;     // \A \z \Z \` \' or \G occurs
};

}  // namespace RegexComponent::internal

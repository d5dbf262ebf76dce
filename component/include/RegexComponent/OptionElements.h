#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include <RegexComponent/RegularExpressionCustom.h>

// The elements of the two option sets, one row each: the enumerator, the name
// that forms and the designer show, and the value the element adds to the
// set's flag word (the numbers GetFlagOptions and GetMatchFlags return).
// Everything else about the elements (the names of the published sets, the
// flag words, the consistency rules' groups) is read from these tables.
//
// The tables are constexpr rather than inline: an inline variable would be a
// unique symbol, and an exported one keeps dlclose from unloading the package.

namespace RegexComponent {

template <typename Enum>
struct OptionElement {
  Enum element;
  std::string_view name;
  unsigned flag;
};

// ExpressionOptions. A group element's value is the OR of its members'.
constexpr OptionElement<RegularExpressionCustom::Options> kOptionElements[] = {
    {RegularExpressionCustom::EscapeInCharacterSets, "EscapeInCharacterSets", 0x0001},
    {RegularExpressionCustom::CharacterClasses, "CharacterClasses", 0x0002},
    {RegularExpressionCustom::Intervals, "Intervals", 0x0004},
    {RegularExpressionCustom::LimitedOperations, "LimitedOperations", 0x0008},
    {RegularExpressionCustom::NewlineAsAlternationOperator, "NewlineAsAlternationOperator", 0x0010},
    {RegularExpressionCustom::QuestionmarkPlusNotOperators, "QuestionmarkPlusNotOperators", 0x0020},
    {RegularExpressionCustom::BracesNotOperators, "BracesNotOperators", 0x0040},
    {RegularExpressionCustom::ParenthesesNotOperators, "ParenthesesNotOperators", 0x0080},
    {RegularExpressionCustom::BackReferences, "BackReferences", 0x0100},
    {RegularExpressionCustom::VerticalbarNotOperator, "VerticalbarNotOperator", 0x0200},
    {RegularExpressionCustom::Literals, "Literals", 0x1000},
    {RegularExpressionCustom::CaseInsensitive, "CaseInsensitive", 0x2000},
    {RegularExpressionCustom::NoLocaleSpecificCollation, "NoLocaleSpecificCollation", 0x4000},
    {RegularExpressionCustom::Basic, "Basic", 0x01CE},
    {RegularExpressionCustom::Extended, "Extended", 0x0106},
    {RegularExpressionCustom::Normal, "Normal", 0x4107},
};

// MatchOptions. The word skips 0x0100 and 0x0200; MatchDefault adds nothing.
constexpr OptionElement<RegularExpressionCustom::Matches> kMatchElements[] = {
    {RegularExpressionCustom::MatchDefault, "MatchDefault", 0x0000},
    {RegularExpressionCustom::MatchNotBeginningOfLine, "MatchNotBeginningOfLine", 0x0001},
    {RegularExpressionCustom::MatchNotEndOfLine, "MatchNotEndOfLine", 0x0002},
    {RegularExpressionCustom::MatchNotBeginningOfBuffer, "MatchNotBeginningOfBuffer", 0x0004},
    {RegularExpressionCustom::MatchNotEndOfBuffer, "MatchNotEndOfBuffer", 0x0008},
    {RegularExpressionCustom::MatchNotBeginningOfWord, "MatchNotBeginningOfWord", 0x0010},
    {RegularExpressionCustom::MatchNotEndOfWord, "MatchNotEndOfWord", 0x0020},
    {RegularExpressionCustom::MatchNotDotNewline, "MatchNotDotNewline", 0x0040},
    {RegularExpressionCustom::MatchNotDotNullCharacter, "MatchNotDotNullCharacter", 0x0080},
    {RegularExpressionCustom::MatchShortest, "MatchShortest", 0x0400},
    {RegularExpressionCustom::MatchNotNullString, "MatchNotNullString", 0x0800},
    {RegularExpressionCustom::MatchContinuous, "MatchContinuous", 0x1000},
};

namespace detail {
// True when row n describes element n, for every row, and the rows cover the
// set's range from element 0 up to `last`.
template <typename Enum, std::size_t N>
constexpr bool RowsInOrdinalOrder(const OptionElement<Enum> (&rows)[N], Enum last) {
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(rows[i].element) != i) return false;
  }
  return N == static_cast<std::size_t>(last) + 1;
}
}  // namespace detail

static_assert(detail::RowsInOrdinalOrder(kOptionElements, RegularExpressionCustom::Normal),
              "kOptionElements: row n must describe Options element n, one row per element");
static_assert(detail::RowsInOrdinalOrder(kMatchElements, RegularExpressionCustom::MatchContinuous),
              "kMatchElements: row n must describe Matches element n, one row per element");

// Returns the value `element` adds to the syntax flag word.
constexpr unsigned OptionFlag(RegularExpressionCustom::Options element) {
  return kOptionElements[element].flag;
}
// Returns the value `element` adds to the match flag word.
constexpr unsigned MatchFlag(RegularExpressionCustom::Matches element) {
  return kMatchElements[element].flag;
}

// The bits of a set that name an element: the writers clear the others.
constexpr std::uint16_t kOptionElementBits =
    static_cast<std::uint16_t>((1u << std::size(kOptionElements)) - 1);
constexpr std::uint16_t kMatchElementBits =
    static_cast<std::uint16_t>((1u << std::size(kMatchElements)) - 1);

}  // namespace RegexComponent

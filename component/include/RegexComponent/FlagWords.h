#pragma once

#include <RegexComponent/OptionElements.h>

// The component's own flag words by name, for code that tests a word rather
// than a set. These are the numbers GetFlagOptions and GetMatchFlags return
// and callers may store; they are not Boost's values, which EngineFlags
// translates them into. Every value is read from the element tables, so a
// name here can only stand for its own element's value.
namespace RegexComponent::FlagWords {

using Custom = RegularExpressionCustom;

// Syntax flag word.
constexpr unsigned kEscapeInCharacterSets = OptionFlag(Custom::EscapeInCharacterSets);
constexpr unsigned kCharacterClasses = OptionFlag(Custom::CharacterClasses);
constexpr unsigned kIntervals = OptionFlag(Custom::Intervals);
constexpr unsigned kLimitedOperations = OptionFlag(Custom::LimitedOperations);
constexpr unsigned kNewlineAsAlternationOperator = OptionFlag(Custom::NewlineAsAlternationOperator);
constexpr unsigned kQuestionmarkPlusNotOperators = OptionFlag(Custom::QuestionmarkPlusNotOperators);
constexpr unsigned kBracesNotOperators = OptionFlag(Custom::BracesNotOperators);
constexpr unsigned kParenthesesNotOperators = OptionFlag(Custom::ParenthesesNotOperators);
constexpr unsigned kBackReferences = OptionFlag(Custom::BackReferences);
constexpr unsigned kVerticalbarNotOperator = OptionFlag(Custom::VerticalbarNotOperator);
constexpr unsigned kLiterals = OptionFlag(Custom::Literals);
constexpr unsigned kCaseInsensitive = OptionFlag(Custom::CaseInsensitive);
constexpr unsigned kNoLocaleSpecificCollation = OptionFlag(Custom::NoLocaleSpecificCollation);
constexpr unsigned kBasic = OptionFlag(Custom::Basic);
constexpr unsigned kExtended = OptionFlag(Custom::Extended);
constexpr unsigned kNormal = OptionFlag(Custom::Normal);

// Match flag word.
constexpr unsigned kMatchDefault = MatchFlag(Custom::MatchDefault);
constexpr unsigned kMatchNotBeginningOfLine = MatchFlag(Custom::MatchNotBeginningOfLine);
constexpr unsigned kMatchNotEndOfLine = MatchFlag(Custom::MatchNotEndOfLine);
constexpr unsigned kMatchNotBeginningOfBuffer = MatchFlag(Custom::MatchNotBeginningOfBuffer);
constexpr unsigned kMatchNotEndOfBuffer = MatchFlag(Custom::MatchNotEndOfBuffer);
constexpr unsigned kMatchNotBeginningOfWord = MatchFlag(Custom::MatchNotBeginningOfWord);
constexpr unsigned kMatchNotEndOfWord = MatchFlag(Custom::MatchNotEndOfWord);
constexpr unsigned kMatchNotDotNewline = MatchFlag(Custom::MatchNotDotNewline);
constexpr unsigned kMatchNotDotNullCharacter = MatchFlag(Custom::MatchNotDotNullCharacter);
constexpr unsigned kMatchShortest = MatchFlag(Custom::MatchShortest);
constexpr unsigned kMatchNotNullString = MatchFlag(Custom::MatchNotNullString);
constexpr unsigned kMatchContinuous = MatchFlag(Custom::MatchContinuous);

}  // namespace RegexComponent::FlagWords

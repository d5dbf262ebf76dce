#pragma once

// The component's own flag words. These are the numbers GetFlagOptions and
// GetMatchFlags return and callers may store; they are not Boost's values,
// which EngineFlags translates them into.
namespace RegexComponent::FlagWords {

// Syntax flag word, one value per Options element.
constexpr unsigned kEscapeInCharacterSets = 0x0001;
constexpr unsigned kCharacterClasses = 0x0002;
constexpr unsigned kIntervals = 0x0004;
constexpr unsigned kLimitedOperations = 0x0008;
constexpr unsigned kNewlineAsAlternationOperator = 0x0010;
constexpr unsigned kQuestionmarkPlusNotOperators = 0x0020;
constexpr unsigned kBracesNotOperators = 0x0040;
constexpr unsigned kParenthesesNotOperators = 0x0080;
constexpr unsigned kBackReferences = 0x0100;
constexpr unsigned kVerticalbarNotOperator = 0x0200;
constexpr unsigned kLiterals = 0x1000;
constexpr unsigned kCaseInsensitive = 0x2000;
constexpr unsigned kNoLocaleSpecificCollation = 0x4000;
// The group elements stand for the OR of their members.
constexpr unsigned kExtended = kCharacterClasses | kIntervals | kBackReferences;
constexpr unsigned kNormal = kExtended | kEscapeInCharacterSets | kNoLocaleSpecificCollation;
constexpr unsigned kBasic =
    kExtended | kLimitedOperations | kBracesNotOperators | kParenthesesNotOperators;

// Match flag word, one value per Matches element (MatchDefault adds nothing).
constexpr unsigned kMatchDefault = 0x0000;
constexpr unsigned kMatchNotBeginningOfLine = 0x0001;
constexpr unsigned kMatchNotEndOfLine = 0x0002;
constexpr unsigned kMatchNotBeginningOfBuffer = 0x0004;
constexpr unsigned kMatchNotEndOfBuffer = 0x0008;
constexpr unsigned kMatchNotBeginningOfWord = 0x0010;
constexpr unsigned kMatchNotEndOfWord = 0x0020;
constexpr unsigned kMatchNotDotNewline = 0x0040;
constexpr unsigned kMatchNotDotNullCharacter = 0x0080;
constexpr unsigned kMatchShortest = 0x0400;
constexpr unsigned kMatchNotNullString = 0x0800;
constexpr unsigned kMatchContinuous = 0x1000;

}  // namespace RegexComponent::FlagWords

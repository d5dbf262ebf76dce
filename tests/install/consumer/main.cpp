// Links the installed package and runs one search; exits 0 when it found
// the expected match.
#include <RegexComponent/RegularExpression.h>

int main() {
  RegexComponent::RegularExpression component(nullptr);
  component.SetExpression("w(or)ld");
  component.SetStringToMatch("hello world");
  return component.Search() && component.GetMatchingStrings()[1] == "or" ? 0 : 1;
}

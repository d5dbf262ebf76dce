/*
 * Describes the RegularExpression class to the component framework and registers it. ClassInfo
 * pairs the class name with a factory and with PublishedProperties, which lists the base
 * component's properties followed by this component's own, in a fixed order; Register then hands
 * that metaclass to the framework under "RegExp".
 */
#include <RegexComponent/RegularExpression.h>

#include <RegexComponent/framework/Registry.h>
#include <RegexComponent/internal/PublishedProperties.h>

namespace RegexComponent {
namespace {

// Factory stored in ClassInfo. The unnamed namespace keeps it local to this file, so other
// component files can define their own Create without a clash at link time.
TComponent* Create(TComponent* owner) { return new RegularExpression(owner); }

}  // namespace

const std::vector<Framework::PropertyInfo>& RegularExpression::PublishedProperties() {
  using namespace internal::published;
  // Built once, on the first call; later calls return the same vector, so the returned reference
  // stays valid for the rest of the program.
  static const std::vector<Framework::PropertyInfo> properties = internal::WithInheritedProperties({
      MatchOptionsProperty(),
      ExpressionOptionsProperty(),
      ExpressionProperty(),
      TextProperty<&Custom::GetFormatString, &Custom::SetFormatString>("FormatString"),
      BooleanProperty<&Custom::DirectoryRecursion, &Custom::SetDirectoryRecursion>(
          "DirectoryRecursion"),
      BooleanProperty<&Custom::MergeCopy, &Custom::SetMergeCopy>("MergeCopy"),
      TextProperty<&Custom::GetStringToMatch, &Custom::SetStringToMatch>("StringToMatch"),
      TextProperty<&Custom::GetFilesToMatch, &Custom::SetFilesToMatch>("FilesToMatch"),
      EventProperty<MatchingEvent, &Custom::OnMatching>("OnMatching", "MatchingEvent"),
      EventProperty<MatchingEvent, &Custom::OnSearching>("OnSearching", "MatchingEvent"),
      EventProperty<GreppingEvent, &Custom::OnGrepping>("OnGrepping", "GreppingEvent"),
      EventProperty<GreppingFilesEvent, &Custom::OnGreppingFiles>("OnGreppingFiles",
                                                                  "GreppingFilesEvent"),
      EventProperty<FindFilesEvent, &Custom::OnFindFiles>("OnFindFiles", "FindFilesEvent"),
      // Added after the classic properties, so forms written before stay
      // valid; left out of forms while False or unassigned.
      BooleanProperty<&Custom::PerlSyntax, &Custom::SetPerlSyntax>("PerlSyntax"),
      EventProperty<ReplacingEvent, &Custom::OnReplacing>("OnReplacing", "ReplacingEvent"),
      EventProperty<FileErrorEvent, &Custom::OnFileError>("OnFileError", "FileErrorEvent"),
  });
  return properties;
}

// Holds the function rather than the list itself, so the list is only built when the framework
// first asks for it.
const Framework::TMetaClass RegularExpression::ClassInfo = {
    "RegularExpression", "RegularExpression", &Create, &RegularExpression::PublishedProperties};

}  // namespace RegexComponent

void Regularexpression::Register() {
  const Framework::TComponentClass classes[] = {&RegexComponent::RegularExpression::ClassInfo};
  Framework::RegisterComponents("RegExp", classes, 0);
}

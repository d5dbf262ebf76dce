// The framework's resource loader handed a table other than the package's:
// it reads only the table it was handed. Needs the package, whose load hook
// hands over the package's table first.

#include <RegexComponent/framework/Resources.h>

#include <gtest/gtest.h>

#include <RegexComponent/internal/Resources.h>

namespace {

using Framework::ResourceType;

const Framework::ResourceTable& OtherTable() {
  static const Framework::ResourceTable table = {
      {ResourceType::RawData, "ONLYHERE", Framework::kLanguageNeutral, {1, 2, 3}}};
  return table;
}

// The loader knows no package: it reads whatever table it was handed, and
// nothing once the table is taken back.
TEST(ResourceLoader, ReadsOnlyTheTableItWasHanded) {
  ASSERT_FALSE(Framework::FindResource(ResourceType::RawData, "PACKAGEINFO").empty())
      << "the package's load hook handed over its table";
  Framework::RegisterResources(&OtherTable);
  EXPECT_EQ(Framework::FindResource(ResourceType::RawData, "onlyhere").size, 3u);
  EXPECT_TRUE(Framework::FindResource(ResourceType::RawData, "PACKAGEINFO").empty());
  EXPECT_EQ(Framework::ListResources().size(), 1u);
  Framework::UnregisterResources();
  EXPECT_TRUE(Framework::FindResource(ResourceType::RawData, "ONLYHERE").empty());
  EXPECT_TRUE(Framework::ListResources().empty());
  EXPECT_FALSE(Framework::ExportBitmap("REGULAREXPRESSION", "/nonexistent/x.bmp"));
  Framework::RegisterResources(&Regularexpressioncomponents::Resources);
  EXPECT_FALSE(Framework::FindResource(ResourceType::RawData, "PACKAGEINFO").empty());
}

}  // namespace

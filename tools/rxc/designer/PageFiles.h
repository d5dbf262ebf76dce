#pragma once

#include <string_view>
#include <vector>

namespace rxc::designer {

// One file of the designer's page, built into the binary from
// tools/rxc/designer/page/ so that the designer needs nothing at run time.
struct PageFile {
  std::string_view path;  // as requested, e.g. "/designer.js"
  std::string_view bytes;
};

// Returns the page's files; the index is served at "/".
const std::vector<PageFile>& PageFiles();

}  // namespace rxc::designer

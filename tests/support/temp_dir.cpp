/*
 * Makes a uniquely named directory under the system's temporary path and deletes the tree on
 * destruction; an empty path_ records that creation failed, and nothing is removed then.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <filesystem>

namespace testing_support {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "typelab-XXXXXX").string();
  // mkdtemp replaces the X's in place, so tmpl holds the real name afterwards.
  if (mkdtemp(tmpl.data())) path_ = tmpl;
}

std::string TempDir::preloadable(const std::string& library) const {
  const std::string link = file(std::filesystem::path(library).filename().string());
  std::error_code ec;
  std::filesystem::create_symlink(library, link, ec);
  // When the link cannot be made the library's own path is returned, not an error.
  return ec ? library : link;
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace testing_support

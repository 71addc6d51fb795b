#include "ImportedRows.h"

#include "bookmarks/MarkdownList.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {}
} // namespace quillory

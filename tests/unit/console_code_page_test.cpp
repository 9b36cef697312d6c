// ekdiag's console code page: UTF-8 for the run, the one found put back after it.
#include <gtest/gtest.h>

#include <vector>

#include "console_code_page.h"

namespace {
TEST(ConsoleCodePage, SetForTheRunAndRestored) {
  const struct {
    unsigned Found;
    std::vector<unsigned> Sets;
  } cases[] = {
      {857, {65001, 857}},  // a Turkish console in its OEM code page
      {65001, {}},          // already UTF-8: nothing to change
      {0, {}},              // no console (output to a file or a pipe)
  };
  for (const auto& c : cases) {
    std::vector<unsigned> sets;
    unsigned during = 0;
    unsigned current = c.Found;
    const ConsoleCodePage console{[&] { return current; }, [&](unsigned codePage) {
                                    sets.push_back(codePage);
                                    current = codePage;
                                  }};
    const int code = withConsoleOutputCodePage(console, 65001, [&] {
      during = current;
      return 1;
    });
    EXPECT_EQ(code, 1) << c.Found;
    EXPECT_EQ(sets, c.Sets) << c.Found;
    EXPECT_EQ(current, c.Found) << "the console keeps the code page it had";
    if (c.Found != 0) {
      EXPECT_EQ(during, 65001u) << c.Found;
    }
  }
}
}  // namespace

// lookupPairedHost over a scripted resolver: which names are looked up, in which order, and which
// answers become addresses; and a lookup whose thread cannot be made.
#include <gtest/gtest.h>

#include <map>
#include <system_error>

#include "discovery/search.h"
#include "os/resolver.h"
#include "test_helpers.h"

namespace {
// Runs lookupPairedHost with a resolver that answers from the row's map and notes each name it is
// asked for. The row then fixes both the returned address texts and the exact list of names asked.
// The last test goes below that, to resolveHost itself, with a thread starter that throws.
const IpAddress kIpv6Loopback{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};

struct LookupCase {
  const char* Name;
  std::string Machine;
  // Sorted by name, so the order written in a row says nothing about the order of asking.
  std::map<std::string, std::vector<IpAddress>> Answers;
  // Empty means the resolver must not be called at all.
  std::vector<std::string> Asked;
  std::vector<std::string> Addresses;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.Name; }

class LookupTable : public testing::TestWithParam<LookupCase> {};

TEST_P(LookupTable, ResolvesThePlainNameThenDotLocal) {
  const auto& c = GetParam();
  std::vector<std::string> asked;
  const auto resolver = [&](const Context&, const std::string& name) {
    asked.push_back(name);
    const auto answer = c.Answers.find(name);
    // A name without a scripted answer gives an empty list, as a failed resolveHost does.
    return answer == c.Answers.end() ? std::vector<IpAddress>{} : answer->second;
  };
  EXPECT_EQ(lookupPairedHost(backgroundContext(), c.Machine, resolver), c.Addresses);
  EXPECT_EQ(asked, c.Asked);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LookupTable,
    testing::Values(
        LookupCase{"underscore_is_no_host_label", "KASA_1", {{"KASA_1", {v4(192, 168, 1, 20)}}}, {}, {}},
        LookupCase{"dotted_name_is_no_host_label", "kasa.local", {{"kasa.local", {v4(192, 168, 1, 20)}}}, {}, {}},
        LookupCase{"plain_name_before_local",
                   "KASA",
                   {{"KASA.local", {v4(192, 168, 1, 30)}}, {"KASA", {v4(192, 168, 1, 20)}}},
                   {"KASA", "KASA.local"},
                   {"192.168.1.20", "192.168.1.30"}},
        LookupCase{"public_and_ipv6_answers_dropped",
                   "KASA",
                   {{"KASA", {v4(8, 8, 8, 8), kIpv6Loopback, v4(10, 0, 0, 5), v4(127, 0, 0, 2)}}},
                   {"KASA", "KASA.local"},
                   {"10.0.0.5"}},
        LookupCase{"duplicates_kept",
                   "KASA",
                   {{"KASA", {v4(192, 168, 1, 20)}}, {"KASA.local", {v4(192, 168, 1, 20)}}},
                   {"KASA", "KASA.local"},
                   {"192.168.1.20", "192.168.1.20"}},
        LookupCase{"mapped_answer_in_canonical_form",
                   "KASA",
                   {{"KASA", {mapped(192, 168, 1, 20)}}},
                   {"KASA", "KASA.local"},
                   {"192.168.1.20"}}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST(ResolveHost, NoThreadForTheLookupFailsTheLookup) {
  // Throws what std::thread throws when the system cannot start one; resolveHost must turn it into
  // an empty answer, not let it escape.
  const ThreadStarter failing = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  EXPECT_TRUE(resolveHost(backgroundContext(), "localhost", failing).empty());
}
}  // namespace

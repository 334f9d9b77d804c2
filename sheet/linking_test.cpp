// The name registries are filled by static initialisers in files that no
// code here refers to. The objects of every subsystem are linked whole, so
// those registrars run; a linker that dropped unreferenced objects would
// leave the registries empty.
#include <gtest/gtest.h>

#include "calendar/calendar.h"

namespace {

TEST(Linking, RegistrarsOfUnreferencedFilesHaveRun) {
    EXPECT_EQ(CalendarRegistry::RegisteredCodes(), (std::vector<std::string>{"C", "CSOL", "EAST", "G", "J", "JSOL", "K", "RD", "X"}));
}

// Every registry of the add-in is linked here: a name registered twice by
// two method files is refused the second time and named below.
TEST(Linking, NoNameIsRegisteredTwice) {
    EXPECT_TRUE(RegistryClashes().empty()) << DescribeRegistryClashes();
}

}  // namespace

// Placeholder until the host's own tests land.
#include <gtest/gtest.h>

#include "simhost/host.h"

TEST(SimhostSkeleton, OneHostIsCurrent) {
    simhost::Host host;
    EXPECT_EQ(simhost::Host::Current(), &host);
}

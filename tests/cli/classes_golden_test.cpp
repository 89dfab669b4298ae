// The full listing of what a host receives from the shipped plug-in, kept as reviewed expected
// outputs for three hosts: the last one with direct extensions and SDK 10 (2012.99), the last one
// without the dateTime overload and with the old target fold (2019.01), and a current one
// (2023.03). Any change to the registered surface shows up here as a diff to review.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "simhost/model/host.h"
#include "simhost/render/listing.h"
#include "tests/support/case_table.h"
#include "tests/support/golden.h"
#include "tests/support/host_settings.h"
#include "tests/support/scenario.h"

namespace {

using zrk::testing::DebugLog;

struct GoldenHost {
    const char* label;
    double version;
    const char* golden;
};

void PrintTo(const GoldenHost& c, std::ostream* out) {
    *out << c.label;
}

const GoldenHost kGoldenHosts[] = {
    {"V2012_99", 2012.99, "classes_2012.99.txt"},
    {"V2019_01", 2019.01, "classes_2019.01.txt"},
    {"V2023_03", 2023.03, "classes_2023.03.txt"},
};

class ClassesGoldenTest : public ::testing::TestWithParam<GoldenHost> {};

TEST_P(ClassesGoldenTest, ListingMatchesTheReviewedOne) {
    zrkhost::load::Scenario scenario = zrk::testing::StartScenario(
        ZRK_PLUGIN_PATH, zrk::testing::HostAt(GetParam().version, DebugLog::kOff));
    zrkhost::model::Host& host = scenario.host();

    // Captured while the image is resident; the plug-in's own file name differs by platform.
    zrkhost::render::Listing listing = zrkhost::render::CaptureListing(host, "NSApplication");
    listing.faults = host.EndScenario();
    zrk::testing::ExpectMatchesGolden(GetParam().golden, zrkhost::render::RenderListing(listing));
}

INSTANTIATE_TEST_SUITE_P(Hosts, ClassesGoldenTest, ::testing::ValuesIn(kGoldenHosts),
                         zrk::testing::LabelName<GoldenHost>);

}  // namespace

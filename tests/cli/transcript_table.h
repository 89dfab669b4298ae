// The table of zrkhost's golden transcripts (tests/simhost/golden/transcripts.txt), which the
// Windows runs read too (scripts/cross/golden-transcripts.sh): both readers refuse the same rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zrk::testing {

struct TranscriptRow {
    int line = 0;
    std::string golden;  // the golden file's name in tests/simhost/golden
    int exitCode = 0;
    std::vector<std::string> args;
    bool operator==(const TranscriptRow&) const = default;
};

struct TranscriptFault {
    int line = 0;
    std::string reason;
    bool operator==(const TranscriptFault&) const = default;
};

struct TranscriptTable {
    std::vector<TranscriptRow> rows;
    std::vector<TranscriptFault> faults;  // one for each row refused
};

// One row a line: golden file, exit code (0 to 255), then the arguments, separated by single tabs,
// no field empty and no golden named twice. '#' lines and blank lines are skipped; a carriage
// return ending a line (a CRLF checkout) is not part of it.
TranscriptTable ParseTranscriptTable(std::string_view text);

}  // namespace zrk::testing

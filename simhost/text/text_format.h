// Stable texts for the host's records: escaped bytes, encodings in hex, numbers as user code
// would write them. Call texts and goldens compare these byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_types.h"

namespace zrkhost::text {

// In double quotes; printable ASCII as is, \" \\ \n \r \t, every other byte as \xHH.
std::string QuoteBytes(std::string_view bytes);

// `text` with every byte that could end a line or move the cursor, and every byte that is not
// UTF-8, written as \xNN: a name printed so cannot make a line of its own.
std::string Printable(std::string_view text);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(std::string_view text);

// "0x0600", "0x08000100": four hex digits, or eight above 0xFFFF; upper case.
std::string HexEncoding(zrk::Encoding encoding);
std::string HexEncoding(std::optional<zrk::Encoding> encoding);  // "no encoding" when absent

// "0x200": a flag word in hex, no padding.
std::string HexFlags(uint32_t flags);

// The shortest text that reads back as the same double, always with a decimal point ("0.0",
// "2023.03").
std::string FormatDouble(double value);

// A Currency of ten-thousandths with its four decimals: "1.2500", "-0.0001".
std::string FormatCurrency(int64_t tenThousandths);
// The ten-thousandths of a Currency of `units`, rounded to the nearest; none for a value a
// Currency cannot hold.
std::optional<int64_t> CurrencyOfUnits(double units);

// ASCII letters in lower case, the form identifiers are compared and keyed in.
std::string Lower(std::string_view text);

// Case-insensitive ASCII comparison, as the host language compares identifiers.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace zrkhost::text

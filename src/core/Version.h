// Version words of stages and characters: a version packed as major << 24 |
// tenths digit << 16 | first two decimals << 8 ("1.0" is 0x01000000, "1.1"
// 0x01010A00); a date (month,day,year) packed as year * 10000 + month * 100 +
// day minus 0x1000000, which lies below 1.0.
#pragma once

enum { VERSION_1_0 = 0x01000000 };

// 1 when text is non-empty and holds only digits and dots.
int VersionIsNumeric(const char *text);
// The version word of a "versiondate" value: a date packed minus 0x1000000
// when above it, else 0; a numeric text with a major below 128 its word (read
// from the digits); 0 otherwise.
int VersionParseDate(const char *text);
// The version word of a product version ("tovakversion"): a date whose packed
// form is at most 20,090,900, or a number below 100; 0 otherwise.
int VersionParseProduct(const char *text);

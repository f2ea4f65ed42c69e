// Numbers on the command line, read whole: a parameter is a number of its
// kind from its first character to its last, or it is refused.
#pragma once

/// A decimal integer with an optional sign and nothing else. False for
/// anything else (also "1e1", " 5", "5 ", "") and for values past long long.
bool whole_int(const char* text, long long& out);

/// A decimal floating-point number (digits, point, exponent; "inf" and
/// "nan" spelled out) with an optional sign and nothing else, within the
/// range of float. False otherwise.
bool whole_float(const char* text, float& out);

/// One warning line on standard error when argv holds more than `used`
/// arguments (the program name counted): they are ignored.
void warn_extra_arguments(const char* program, int argc, char** argv, int used);

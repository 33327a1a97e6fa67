// Version order: versions are split into runs of digits and runs of letters
// and compared run by run; every other byte only separates runs. No version
// string is ever rejected, and digit runs of any length compare exactly.
#pragma once

#include "package.h"

// Negative when a is older than b, zero when they count as equal, positive
// when a is newer. Only the sign is meaningful.
int compare_versions(const char* a, const char* b);

// Whether a found version a stands in the given relation to a wanted version
// b. b is not looked at for CMP_ANY and may then be null.
bool version_test(Comparison comparison, const char* a, const char* b);

// The operator's text: "<", ">", "<=", ">=", "=", "!=" or "(any)".
const char* comparison_to_str(Comparison comparison);

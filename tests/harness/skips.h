// The skips a passing run allows: every other skipped test fails the run.
#pragma once

// The reason a test may be skipped, or null when it may not.
const char* ListedSkipReason(const char* fullName);

// Archives ("QZBK" buckets).
#pragma once

// Called by the file layer for every file it opens.
void bucket_OpenHook(const char* name);

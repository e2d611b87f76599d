// Writer of archives ("QZBK") with the run-length packer of their members.
#pragma once

#include "support/bytes.h"

#include <string>
#include <vector>

// The packed stream: runs of 2 to 128 equal bytes as (0x80 | n - 1, byte),
// other bytes in literal blocks of up to 128 as (n - 1, bytes...).
Bytes RlePack(const Bytes& data);
// "RLCP", unpacked size, two kept values, then the stream.
Bytes PackedMember(const Bytes& data, uint32_t kept1 = 0, uint32_t kept2 = 0);

struct ArchiveMember {
    std::string name;
    Bytes data;  // stored as given (pack it first for a packed member)
};

// Magic, count, 264-byte directory entries, then the members in order.
Bytes WriteArchive(const std::vector<ArchiveMember>& members);

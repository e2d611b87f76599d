// Sprite layout files (.vrm) of the front end: a record block of L bytes, a
// spare word and the block's repeat count.
#pragma once

#include "support/bytes.h"

#include <vector>

struct SpriteLayoutRecord {
    uint16_t baseline;
    uint8_t v, u, height, width;
};

// L is 8 x the record count unless `length` gives another value to store.
Bytes WriteSpriteLayout(const std::vector<SpriteLayoutRecord>& records, uint32_t repeat, int64_t length = -1);

// `count` records laid over a page of 256 x 256 console texels in square
// cells of `cell` texels, row by row; baselines at the cell's bottom.
std::vector<SpriteLayoutRecord> SpriteLayoutGrid(int count, int cell);

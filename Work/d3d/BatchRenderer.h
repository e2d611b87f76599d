// The renderer of translucent primitives (additive and alpha-blended
// lists), created by the device initialisation.
#pragma once

struct DeviceRecord;

class BatchRenderer {
public:
    explicit BatchRenderer(DeviceRecord* device);
    ~BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    DeviceRecord* deviceRecord = nullptr;
};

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

    // This frame's lists: copied to the GPU, then drawn and emptied.
    void Upload();
    void Draw();

    DeviceRecord* deviceRecord = nullptr;
};

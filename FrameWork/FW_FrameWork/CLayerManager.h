#pragma once
// The seven display layers of the scene (ids 0 to 6, drawn in id order), created on first use.

namespace engine {
class Node;
class Scene;
}
class CTouchLayer;

class CLayerManager {
public:
    static constexpr int LAYER_COUNT = 7;

    static CLayerManager* instance();
    static CLayerManager* getInstance() { return instance(); }

    // Remembers the scene (not retained) and forgets every layer without releasing it.
    void Init(engine::Scene* scene);
    // Layer `id`, created, retained and added to the scene on first use; layer 0 receives the
    // application's touches. Null for an id outside 0 to 6.
    CTouchLayer* GetLayer(int id);
    void AddToLayer(int id, engine::Node* node, int z);
    // Removes the node with clean-up (its actions and schedules stop).
    void RemoveFromLayer(int id, engine::Node* node);
    // Empties and releases every created layer.
    void Destroy();

private:
    CLayerManager() = default;
    static bool validId(int id) { return id >= 0 && id < LAYER_COUNT; }

    engine::Scene* _scene = nullptr;
    CTouchLayer* _layers[LAYER_COUNT] = {};
    int _zOrders[LAYER_COUNT] = {};
};
